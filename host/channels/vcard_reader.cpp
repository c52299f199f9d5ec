#include "vcard_reader.h"

#include <QByteArrayList>
#include <QStringDecoder>

#include <optional>

namespace {

struct ContentLine {
    QByteArray name; // upper case, group removed
    QByteArrayList parameters;
    QByteArray value;
};

bool isQuotedPrintable(const QByteArray &nameAndParameters)
{
    return nameAndParameters.toUpper().contains("QUOTED-PRINTABLE");
}

// Joins folded lines. Quoted-printable values of version 2.1 continue after a
// line that ends with "=" instead.
QByteArrayList unfold(const QByteArray &data)
{
    QByteArrayList logical;
    // The current line's first colon and whether its value is quoted-printable, looked
    // for once per logical line: a line folded a million times is still read in one pass.
    qsizetype colon = -1;
    bool quotedPrintable = false;
    const auto findColon = [&](qsizetype from) {
        colon = logical.last().indexOf(':', from);
        quotedPrintable = colon > 0 && isQuotedPrintable(logical.last().left(colon));
    };
    for (QByteArray line : data.split('\n')) {
        if (line.endsWith('\r'))
            line.chop(1);
        if (!logical.isEmpty()) {
            QByteArray &current = logical.last();
            if (quotedPrintable && current.endsWith('=')) {
                current.chop(1);
                current += line;
                continue;
            }
            if (line.startsWith(' ') || line.startsWith('\t')) {
                const qsizetype end = current.size();
                current += line.mid(1);
                if (colon < 0)
                    findColon(end);
                continue;
            }
        }
        logical.append(line);
        findColon(0);
    }
    return logical;
}

// Splits at separators outside double quotes.
QByteArrayList splitOutsideQuotes(const QByteArray &text, char separator)
{
    QByteArrayList parts{QByteArray()};
    bool quoted = false;
    for (const char c : text) {
        if (c == '"')
            quoted = !quoted;
        if (c == separator && !quoted)
            parts.append(QByteArray());
        else
            parts.last().append(c);
    }
    return parts;
}

std::optional<ContentLine> parseLine(const QByteArray &line)
{
    QByteArrayList head = splitOutsideQuotes(line, ':');
    if (head.size() < 2)
        return std::nullopt;
    const QByteArray nameAndParameters = head.takeFirst();
    ContentLine parsed;
    parsed.value = head.join(':');
    parsed.parameters = splitOutsideQuotes(nameAndParameters, ';');
    QByteArray name = parsed.parameters.takeFirst().trimmed().toUpper();
    parsed.name = name.mid(name.lastIndexOf('.') + 1);
    return parsed;
}

QByteArray decodeQuotedPrintable(const QByteArray &value)
{
    QByteArray bytes;
    for (qsizetype i = 0; i < value.size(); ++i) {
        bool ok = false;
        const int byte = i + 2 < value.size() && value[i] == '=' ? value.mid(i + 1, 2).toInt(&ok, 16) : 0;
        if (ok) {
            bytes.append(char(byte));
            i += 2;
        } else {
            bytes.append(value[i]);
        }
    }
    return bytes;
}

// The value as text before vCard unescaping: quoted-printable decoded, in the
// named character set (UTF-8 unless told otherwise).
QString rawText(const ContentLine &line)
{
    QByteArray charset = "UTF-8";
    bool quotedPrintable = false;
    for (const QByteArray &parameter : line.parameters) {
        const QByteArray upper = parameter.trimmed().toUpper();
        if (upper.startsWith("CHARSET="))
            charset = upper.mid(8);
        else if (upper == "QUOTED-PRINTABLE" || upper == "ENCODING=QUOTED-PRINTABLE")
            quotedPrintable = true;
    }
    const QByteArray bytes = quotedPrintable ? decodeQuotedPrintable(line.value) : line.value;
    QStringDecoder decoder(charset.constData());
    return decoder.isValid() ? decoder.decode(bytes) : QString::fromUtf8(bytes);
}

// Splits a structured value at unescaped semicolons and unescapes each part.
QStringList components(const QString &value)
{
    QStringList parts{QString()};
    for (qsizetype i = 0; i < value.size(); ++i) {
        const QChar c = value[i];
        if (c == QLatin1Char('\\') && i + 1 < value.size()) {
            const QChar next = value[++i];
            parts.last().append(next == QLatin1Char('n') || next == QLatin1Char('N')
                                    ? QChar(QLatin1Char('\n'))
                                    : next);
        } else if (c == QLatin1Char(';')) {
            parts.append(QString());
        } else {
            parts.last().append(c);
        }
    }
    return parts;
}

QString component(const QStringList &parts, qsizetype index)
{
    return index < parts.size() ? parts[index].trimmed() : QString();
}

class CardBuilder {
public:
    void add(const ContentLine &line)
    {
        const QStringList parts = components(rawText(line));
        if (line.name == "N") {
            hasStructuredName_ = true;
            contact_.last = component(parts, 0);
            contact_.first = component(parts, 1);
        } else if (line.name == "FN") {
            formattedName_ = parts.join(QLatin1Char(';')).trimmed();
        } else if (line.name == "ORG") {
            contact_.org = component(parts, 0);
        } else if (line.name == "TEL") {
            QString number = parts.join(QLatin1Char(';')).trimmed();
            if (number.startsWith(QLatin1String("tel:"), Qt::CaseInsensitive))
                number = number.mid(4);
            if (!number.isEmpty())
                contact_.phones.append(number);
        } else if (line.name == "EMAIL") {
            const QString address = parts.join(QLatin1Char(';')).trimmed();
            if (!address.isEmpty())
                contact_.emails.append(address);
        }
    }

    VCardContact finish()
    {
        if (!hasStructuredName_)
            contact_.first = formattedName_;
        return contact_;
    }

private:
    VCardContact contact_;
    bool hasStructuredName_ = false;
    QString formattedName_;
};

} // namespace

QList<VCardContact> readVCards(const QByteArray &data)
{
    QList<VCardContact> contacts;
    std::optional<CardBuilder> card;
    int nested = 0; // cards inside a card (2.1 agents) are not contacts of their own
    for (const QByteArray &text : unfold(data)) {
        const auto line = parseLine(text);
        if (!line)
            continue;
        const bool isVCard = line->value.trimmed().toUpper() == "VCARD";
        if (line->name == "BEGIN" && isVCard) {
            if (card)
                ++nested;
            else
                card.emplace();
        } else if (line->name == "END" && isVCard) {
            if (nested > 0) {
                --nested;
            } else if (card) {
                contacts.append(card->finish());
                card.reset();
            }
        } else if (card && nested == 0) {
            card->add(*line);
        }
    }
    return contacts;
}
