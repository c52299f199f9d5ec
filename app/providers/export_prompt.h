#pragma once

#include <QDate>
#include <QString>
#include <QVariantMap>

#include <optional>

// The question asked before a large or range-limited export.
struct ExportPrompt {
    static constexpr qint64 kLargeMessageCount = 1500;
    static constexpr qint64 kLargeImageCount = 100;

    QString title;
    QString body;
    bool offersWhole = false; // "Export the whole conversation" is offered
    QString proceedLabel;     // the emphasised button

    // Absent when the export runs without asking: no range, fewer than 1,500
    // messages and fewer than 100 with images. formatLabel is "TXT", "CSV", "HTML" or "PDF".
    static std::optional<ExportPrompt> forExport(const QString &formatLabel, qint64 messages, qint64 images,
                                                 const std::optional<QDate> &from,
                                                 const std::optional<QDate> &to);
    // The range in words with "yMMMd" dates: "<from> to <to>", "from <from>",
    // "up to <to>" or "this range".
    static QString rangeText(const std::optional<QDate> &start, const std::optional<QDate> &end,
                             const QString &localeName);

    // title, body, offersWhole, proceedLabel, cancelLabel, wholeLabel.
    QVariantMap toMap() const;
};
