#include "export_prompt.h"

#include "models/locale_dates.h"

#include <QDateTime>
#include <QTime>

namespace {

const QString kLongWarning = QStringLiteral(
    "A large export can take several minutes, and longer again when it carries big attachments.");

QString mediumDate(const QDate &date, const QString &localeName)
{
    return LocaleDates::formatSkeleton(QDateTime(date, QTime(0, 0)), QStringLiteral("yMMMd"), localeName);
}

} // namespace

std::optional<ExportPrompt> ExportPrompt::forExport(const QString &formatLabel, qint64 messages,
                                                    qint64 images, const std::optional<QDate> &from,
                                                    const std::optional<QDate> &to)
{
    const bool hasRange = from || to;
    if (!hasRange && messages < kLargeMessageCount && images < kLargeImageCount)
        return std::nullopt;
    ExportPrompt prompt;
    prompt.title = hasRange
                       ? QStringLiteral("Export ") + rangeText(from, to, LocaleDates::localeName()) +
                             QStringLiteral(" only?")
                       : QStringLiteral("This ") + formatLabel + QStringLiteral(" export may take a while");
    prompt.body = QStringLiteral("%1 messages, %2 with images.\n\n").arg(messages).arg(images) + kLongWarning;
    if (!hasRange)
        prompt.body +=
            QStringLiteral(" To narrow it, add a Date range filter in the sidebar and export again.");
    prompt.offersWhole = hasRange;
    prompt.proceedLabel = hasRange ? QStringLiteral("Export the range") : QStringLiteral("Export anyway");
    return prompt;
}

QString ExportPrompt::rangeText(const std::optional<QDate> &start, const std::optional<QDate> &end,
                                const QString &localeName)
{
    if (start && end)
        return mediumDate(*start, localeName) + QStringLiteral(" to ") + mediumDate(*end, localeName);
    if (start)
        return QStringLiteral("from ") + mediumDate(*start, localeName);
    if (end)
        return QStringLiteral("up to ") + mediumDate(*end, localeName);
    return QStringLiteral("this range");
}

QVariantMap ExportPrompt::toMap() const
{
    return {{QStringLiteral("title"), title},
            {QStringLiteral("body"), body},
            {QStringLiteral("offersWhole"), offersWhole},
            {QStringLiteral("proceedLabel"), proceedLabel},
            {QStringLiteral("cancelLabel"), QStringLiteral("Cancel")},
            {QStringLiteral("wholeLabel"), QStringLiteral("Export the whole conversation")}};
}
