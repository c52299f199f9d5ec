#pragma once

#include "models/attachment_read_outcome.h"
#include "services/index/vision_ocr.h"

#include <QByteArray>
#include <QFuture>
#include <QString>
#include <QStringList>

#include <map>
#include <optional>

namespace embedding {
class BinaryMessenger;
}

// Reads the text out of one attachment file, chosen by its extension alone: photos
// and PDF pages without a text layer through the host's recognition, PDF text
// layers through the host, Word and Excel documents from their XML.
class AttachmentTextExtractor {
public:
    static constexpr int kPdfDpi = 200;
    // Recognition takes seconds a page: a document's pages past this keep only their text layer.
    static constexpr int kRecognisedPageLimit = 50;

    explicit AttachmentTextExtractor(embedding::BinaryMessenger *messenger) : messenger_(messenger), ocr_(messenger) {}

    static bool isSupported(const QString &path);

    // Never fails: every problem becomes an outcome. Does not block the calling
    // thread; file access and parsing run on workers, host calls on the channel.
    QFuture<AttachmentReadOutcome> read(const QString &path) const;

    // A PDF's text: each page's own text, or else its recognised text, one per line.
    static QString mergePageTexts(const QStringList &pageTexts, const std::map<int, QString> &recognised);

    // Absent when the bytes are not a readable document of that kind.
    static std::optional<QString> docxText(const QByteArray &bytes);
    static std::optional<QString> xlsxText(const QByteArray &bytes);
    // What read() does on a worker for a Word or Excel document, on the calling thread.
    static AttachmentReadOutcome readOfficeDocument(const QString &path);

private:
    QFuture<AttachmentReadOutcome> readPhoto(const QString &path) const;
    QFuture<AttachmentReadOutcome> readPdf(const QString &path) const;

    embedding::BinaryMessenger *messenger_;
    VisionOcr ocr_;
};
