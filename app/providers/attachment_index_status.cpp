#include "attachment_index_status.h"

#include "models/locale_dates.h"

#include <QStringList>

#include <algorithm>

QString nameOf(AttachmentIndexLine line)
{
    switch (line) {
    case AttachmentIndexLine::hidden:
        return QStringLiteral("hidden");
    case AttachmentIndexLine::firstRead:
        return QStringLiteral("firstRead");
    case AttachmentIndexLine::reading:
        return QStringLiteral("reading");
    case AttachmentIndexLine::finished:
        return QStringLiteral("finished");
    case AttachmentIndexLine::failures:
        return QStringLiteral("failures");
    case AttachmentIndexLine::error:
        return QStringLiteral("error");
    }
    return {};
}

QString AttachmentIndexTexts::readingNotice(int done, int toRead)
{
    return QStringLiteral("Reading attachments: ") + LocaleDates::formatCount(done) + QStringLiteral(" of ") +
           LocaleDates::formatCount(toRead) +
           QStringLiteral(" \u2014 search inside attachments starts when this finishes");
}

QString AttachmentIndexTexts::aboutHowLong(std::chrono::milliseconds estimate)
{
    const qint64 seconds = (std::max<qint64>(estimate.count(), 0) + 999) / 1000;
    const qint64 roundedToFive = (seconds + 4) / 5 * 5;
    if (roundedToFive < 60)
        return QStringLiteral("about %1 seconds").arg(std::max<qint64>(roundedToFive, 5));
    const qint64 minutes = (seconds + 59) / 60;
    return QStringLiteral("about %1 minute%2").arg(minutes).arg(minutes == 1 ? "" : "s");
}

QString AttachmentIndexTexts::lineText(const AttachmentIndexStatus &status)
{
    switch (status.line) {
    case AttachmentIndexLine::hidden:
        return {};
    case AttachmentIndexLine::firstRead:
        return readingNotice(status.done, status.toRead);
    case AttachmentIndexLine::reading: {
        QString text = QStringLiteral("Reading ") + LocaleDates::formatCount(status.remaining) +
                       QStringLiteral(" attachment") + (status.remaining == 1 ? "" : "s");
        if (status.estimate)
            text += QStringLiteral(", ") +
                    aboutHowLong(std::chrono::duration_cast<std::chrono::milliseconds>(*status.estimate));
        return text;
    }
    case AttachmentIndexLine::finished:
        return QStringLiteral("Attachments read: ") + LocaleDates::formatCount(status.toRead);
    case AttachmentIndexLine::failures: {
        QStringList parts;
        const auto add = [&parts](int count, const char *what) {
            if (count != 0)
                parts.append(LocaleDates::formatCount(count) + QLatin1String(what));
        };
        add(status.couldNotOpen, " couldn't be opened");
        add(status.passwordProtected, " password-protected");
        add(status.missing, " not on this computer");
        add(status.partlyRead, " partly read");
        return parts.join(QStringLiteral(" \u00b7 "));
    }
    case AttachmentIndexLine::error:
        return QStringLiteral("Attachments couldn't be read");
    }
    return {};
}
