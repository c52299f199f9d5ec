#include "date_field.h"

#include <QStringList>

#include <array>

namespace {

constexpr int kFirstYear = 2000;

struct Parts {
    int day = 0;
    int month = 0;
    int year = 0;
};

QString digitsOf(const QString &text)
{
    QString digits;
    for (const QChar c : text) {
        if (c.isDigit())
            digits.append(c);
    }
    return digits;
}

// The text cut at every separator, each piece reduced to its digits.
QStringList piecesOf(const QString &text)
{
    QStringList pieces{QString()};
    for (const QChar c : text) {
        if (DateField::isSeparator(c))
            pieces.append(QString());
        else if (c.isDigit())
            pieces.last().append(c);
    }
    return pieces;
}

std::optional<Parts> partsOf(const QString &text)
{
    const QStringList pieces = piecesOf(text);
    Parts parts;
    if (pieces.size() == 3) {
        const QString &year = pieces.at(2);
        if (pieces.at(0).isEmpty() || pieces.at(1).isEmpty() || (year.size() != 2 && year.size() != 4))
            return std::nullopt;
        parts = {pieces.at(0).toInt(), pieces.at(1).toInt(),
                 year.toInt() + (year.size() == 2 ? kFirstYear : 0)};
    } else {
        const QString digits = digitsOf(text);
        if (digits.size() != 8)
            return std::nullopt;
        parts = {digits.left(2).toInt(), digits.mid(2, 2).toInt(), digits.mid(4).toInt()};
    }
    // A month that does not exist leaves nothing to check against.
    if (parts.month < 1 || parts.month > 12)
        return std::nullopt;
    return parts;
}

int daysIn(int month, int year)
{
    return QDate(year, month, 1).daysInMonth();
}

bool dayExists(const Parts &parts)
{
    return parts.day >= 1 && parts.day <= daysIn(parts.month, parts.year);
}

QString monthName(int month)
{
    static const std::array<const char *, 12> names{"January",   "February", "March",    "April",
                                                    "May",       "June",     "July",     "August",
                                                    "September", "October",  "November", "December"};
    return QString::fromLatin1(names.at(month - 1));
}

// A day or month piece while typing: accepted once it is a whole valid value.
struct CompletedPart {
    QString text;
    bool accepted = false;
};

CompletedPart completePart(const QString &piece, bool ended, int largest, bool pad)
{
    QString part = piece.left(2);
    if (!ended && part.size() != 2)
        return {part, false};
    if (part.isEmpty())
        return {QString(), false};
    const int value = part.toInt();
    if (value < 1 || value > largest) {
        part.chop(1);
        return {part, false};
    }
    return {pad ? part.rightJustified(2, QLatin1Char('0')) : part, true};
}

QString formatPieces(const QStringList &pieces, int separatorsBeforeCursor)
{
    const CompletedPart day = completePart(pieces.at(0), pieces.size() >= 2, 31, separatorsBeforeCursor != 0);
    if (!day.accepted)
        return day.text;
    QString text = day.text + QLatin1Char('/');
    if (pieces.size() < 2)
        return text;
    const CompletedPart month =
        completePart(pieces.at(1), pieces.size() >= 3, 12, separatorsBeforeCursor != 1);
    if (!month.accepted)
        return text + month.text;
    text += month.text + QLatin1Char('/');
    if (pieces.size() < 3)
        return text;
    return text + pieces.at(2).left(4);
}

bool isDayValue(QStringView digits)
{
    const int value = digits.toInt();
    return value >= 1 && value <= 31;
}

bool isMonthValue(QStringView digits)
{
    const int value = digits.toInt();
    return value >= 1 && value <= 12;
}

// Digits alone: a digit that would complete an impossible day or month is dropped, and
// the slashes come as soon as the day and the month are complete.
QString formatDigits(const QString &text)
{
    QString buffer;
    for (const QChar c : text) {
        if (!c.isDigit() || buffer.size() == 8)
            continue;
        const QString next = buffer + c;
        if (next.size() == 2 && !isDayValue(QStringView(next).left(2)))
            continue;
        if (next.size() == 4 && !isMonthValue(QStringView(next).mid(2, 2)))
            continue;
        buffer = next;
    }
    QString formatted;
    for (qsizetype i = 0; i < buffer.size(); ++i) {
        formatted.append(buffer.at(i));
        if (i == 1 || i == 3)
            formatted.append(QLatin1Char('/'));
    }
    return formatted;
}

} // namespace

namespace DateField {

bool isSeparator(QChar c)
{
    return c == QLatin1Char('/') || c == QLatin1Char('-') || c == QLatin1Char('.') || c == QLatin1Char(' ');
}

std::optional<QDate> parse(const QString &text, const QDate &today)
{
    const std::optional<Parts> parts = partsOf(text);
    if (!parts || parts->year < kFirstYear || !dayExists(*parts))
        return std::nullopt;
    const QDate day(parts->year, parts->month, parts->day);
    if (day > today)
        return std::nullopt;
    return day;
}

std::optional<Problem> problem(const QString &text, const QDate &today)
{
    const std::optional<Parts> parts = partsOf(text);
    if (!parts || parse(text, today))
        return std::nullopt;
    const int length = int(text.size());
    const int yearStart = std::min(6, length);
    if (parts->year < kFirstYear)
        return Problem{QStringLiteral("Dates start at 2000"), yearStart, length};
    if (dayExists(*parts))
        return Problem{QStringLiteral("That day has not happened yet"), yearStart, length};
    QString month = monthName(parts->month);
    if (parts->month == 2)
        month += QLatin1Char(' ') + QString::number(parts->year);
    return Problem{month + QStringLiteral(" has %1 days").arg(daysIn(parts->month, parts->year)), 0,
                   std::min(2, length)};
}

QString normalise(const QString &text, const QDate &today)
{
    const std::optional<QDate> day = parse(text, today);
    return day ? asField(day) : text;
}

QString asField(const std::optional<QDate> &day)
{
    return day ? day->toString(QStringLiteral("dd/MM/yyyy")) : QString();
}

QString format(const QString &text, int separatorsBeforeCursor)
{
    if (std::any_of(text.cbegin(), text.cend(), isSeparator))
        return formatPieces(piecesOf(text), separatorsBeforeCursor);
    return formatDigits(text);
}

} // namespace DateField
