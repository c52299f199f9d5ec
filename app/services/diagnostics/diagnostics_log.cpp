#include "services/diagnostics/diagnostics_log.h"

#include "app_folders.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <charconv>
#include <chrono>
#include <cmath>
#include <cxxabi.h>
#include <cstdlib>
#include <deque>
#include <memory>
#include <typeinfo>

namespace {

struct LogState {
    std::optional<QString> directory = embedding::AppFolders::logDir();
    std::function<QDateTime()> clock;
    std::deque<QString> entries;
};

LogState &state()
{
    static LogState s;
    return s;
}

QDateTime now()
{
    return state().clock ? state().clock() : QDateTime::currentDateTime();
}

QString fileName()
{
    return *state().directory + QStringLiteral("/diagnostics.log");
}

bool isToken(const QString &text)
{
    static const QRegularExpression token(QStringLiteral("^[A-Za-z0-9_.:\\-]{1,48}$"));
    return token.match(text).hasMatch();
}

QString safeToken(const QString &text)
{
    const QString trimmed = text.trimmed();
    return isToken(trimmed) ? trimmed : QStringLiteral("<redacted>");
}

// The shortest form that reads back as the same value, with ".0" for whole values.
template <typename Real> QString shortestDecimal(Real value)
{
    char text[64];
    const auto end = std::to_chars(text, text + sizeof text, value).ptr;
    QString result = QString::fromLatin1(text, end - text);
    if (std::isfinite(value) && !result.contains(QLatin1Char('.')) && !result.contains(QLatin1Char('e')))
        result += QStringLiteral(".0");
    return result;
}

QString safeValue(const QVariant &value)
{
    if (!value.isValid() || value.isNull())
        return QStringLiteral("null");
    if (value.metaType() == QMetaType::fromType<std::chrono::microseconds>())
        return QString::number(value.value<std::chrono::microseconds>().count() / 1000) + QStringLiteral("ms");
    switch (value.metaType().id()) {
    case QMetaType::Bool:
        return value.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::Long:
    case QMetaType::LongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::SChar:
    case QMetaType::UChar:
        return QString::number(value.toLongLong());
    case QMetaType::ULong: // std::uint64_t
    case QMetaType::ULongLong:
        return QString::number(value.toULongLong());
    case QMetaType::Double:
        return shortestDecimal(value.toDouble());
    case QMetaType::Float:
        return shortestDecimal(value.toFloat());
    case QMetaType::QString:
        return safeToken(value.toString());
    default:
        return QStringLiteral("<redacted>");
    }
}

void writeToFile(const QString &line)
{
    if (!state().directory)
        return;
    if (!QDir().mkpath(*state().directory))
        return;
    QFile file(fileName());
    const bool tooLarge = file.exists() && file.size() > DiagnosticsLog::kMaxFileBytes;
    if (!file.open(tooLarge ? (QIODevice::WriteOnly | QIODevice::Truncate) : QIODevice::Append))
        return;
    file.write(line.toUtf8() + '\n');
}

void append(const QString &line)
{
    auto &entries = state().entries;
    entries.push_back(line);
    while (entries.size() > static_cast<size_t>(DiagnosticsLog::kMaxEntries))
        entries.pop_front();
    writeToFile(line);
}

} // namespace

LoggedError LoggedError::from(const std::exception &error)
{
    return {readableTypeName(typeid(error).name()), QString::fromUtf8(error.what())};
}

QString LoggedError::readableTypeName(const char *mangledName)
{
    int status = 0;
    const std::unique_ptr<char, decltype(&std::free)> readable(
        abi::__cxa_demangle(mangledName, nullptr, nullptr, &status), &std::free);
    return QString::fromUtf8(status == 0 && readable ? readable.get() : mangledName);
}

void DiagnosticsLog::event(const QString &name, const LogFields &fields)
{
    QString line = now().toString(QStringLiteral("HH:mm:ss")) + QStringLiteral("  ") + safeToken(name);
    for (const auto &[key, value] : fields) {
        const QString trimmedKey = key.trimmed();
        line += QLatin1Char(' ') + (isToken(trimmedKey) ? trimmedKey : QStringLiteral("<redacted>"))
            + QLatin1Char('=') + safeValue(value);
    }
    append(line);
}

void DiagnosticsLog::failure(const QString &name, const LoggedError &error, const LogFields &fields,
                             const std::optional<QString> &stack)
{
    LogFields all = fields;
    const auto existing = std::find_if(all.begin(), all.end(),
                                       [](const auto &field) { return field.first == QLatin1String("error"); });
    if (existing != all.end())
        existing->second = error.typeName;
    else
        all.append({QStringLiteral("error"), error.typeName});
    event(name, all);
    append(QStringLiteral("    ") + scrubMessage(error.text));
    if (!stack)
        return;
    const QStringList pieces = stack->split(QLatin1Char('\n'));
    for (qsizetype i = 0; i < std::min<qsizetype>(pieces.size(), 6); ++i) {
        const QString piece = pieces[i].trimmed();
        if (!piece.isEmpty())
            append(QStringLiteral("    ") + scrubPaths(piece));
    }
}

QString DiagnosticsLog::scrubPaths(const QString &text)
{
    // The user's name is the folder under /Users (macOS libraries) or /home.
    static const QRegularExpression homes(QStringLiteral("/(?:Users|home)/[^/\\s]+"));
    QString scrubbed = text;
    return scrubbed.replace(homes, QStringLiteral("~"));
}

QString DiagnosticsLog::scrubMessage(const QString &text)
{
    static const QRegularExpression whitespace(QStringLiteral("\\s+"));
    QString flat = scrubPaths(text).replace(whitespace, QStringLiteral(" ")).trimmed();
    if (flat.size() <= 200)
        return flat;
    return flat.left(200) + QChar(0x2026);
}

void DiagnosticsLog::loadPreviousSession()
{
    if (!state().directory)
        return;
    QFile file(fileName());
    if (!file.open(QIODevice::ReadOnly))
        return;
    QStringList lines;
    for (const QString &line : QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'))) {
        if (!line.trimmed().isEmpty())
            lines.append(line);
    }
    if (lines.isEmpty())
        return;
    for (const QString &line : lines.mid(std::max<qsizetype>(0, lines.size() - 80)))
        state().entries.push_back(line);
    state().entries.push_back(QString::fromLatin1(kSessionSeparator));
    while (state().entries.size() > static_cast<size_t>(kMaxEntries))
        state().entries.pop_front();
}

QStringList DiagnosticsLog::entries()
{
    return QStringList(state().entries.begin(), state().entries.end());
}

std::optional<QString> DiagnosticsLog::logDirectory()
{
    return state().directory;
}

void DiagnosticsLog::setLogDirectory(const std::optional<QString> &directory)
{
    state().directory = directory;
}

void DiagnosticsLog::setClock(std::function<QDateTime()> clock)
{
    state().clock = std::move(clock);
}

void DiagnosticsLog::reset()
{
    state() = LogState();
}
