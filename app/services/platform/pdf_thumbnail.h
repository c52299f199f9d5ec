#pragma once

#include <QFuture>
#include <QString>

#include <optional>

namespace embedding {
class BinaryMessenger;
}

// The first page of a PDF as a picture for the preview panel, drawn by the host over
// the vision channel (Poppler lives there) and written into a new "lvt_ql_" folder of
// the temporary folder, where it stays until the system cleans it.
class PdfThumbnail {
public:
    static constexpr int kMaxSide = 1400;

    explicit PdfThumbnail(embedding::BinaryMessenger *messenger) : messenger_(messenger) {}

    // The picture's file URL; none for a file that is not a PDF, a locked or broken
    // one, or no answer. Never fails.
    QFuture<std::optional<QString>> make(const QString &path) const;

private:
    embedding::BinaryMessenger *messenger_;
};
