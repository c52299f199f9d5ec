#pragma once

#include <QList>
#include <QString>

#include <functional>
#include <optional>

namespace mklibrary {

// One distinct attachment file: how to write it and what reading it should give.
struct AttachmentAsset {
    QString transferName;
    std::optional<QString> mimeType;
    QString uti;
    QString expectedRead;   // read, passwordProtected or unsupported, when present on disk
    QString expectedSource; // imageOcr, pdfTextLayer, pdfOcr, pdfMixed, docx, xlsx; empty otherwise
    QString expectedText;
    std::optional<QString> sharedLinkUrl; // the address a link preview resolves to
    QByteArray payload;                   // link previews: the archive, also kept in the message
    bool audioMessage = false;
    // False when the file could not be written; a writer that knows why throws
    // std::runtime_error saying it instead.
    std::function<bool(const QString &path)> write;
};

// Asset makers, each deterministic for its number n.
AttachmentAsset photoWithText(int n);    // JPEG of a sign or note
AttachmentAsset photoWithoutText(int n); // JPEG scene
AttachmentAsset screenshot(int n);       // PNG
AttachmentAsset heicPhoto(int n);
AttachmentAsset webpPicture(int n);
AttachmentAsset textPdf(int n);
AttachmentAsset scannedPdf(int n);
AttachmentAsset mixedPdf(int n);
AttachmentAsset lockedPdf(int n);
AttachmentAsset wordDocument(int n);
AttachmentAsset spreadsheet(int n);
AttachmentAsset movie(int n);
AttachmentAsset voiceNote(int n);
AttachmentAsset contactCard(int n);
AttachmentAsset linkPreview(int n, const QString &guid);
AttachmentAsset sticker(int n); // a small PNG, as kept in the sticker cache

// "photo", "pdf", "word", "excel" by the file name's extension, or empty.
QString attachmentKindOf(const QString &fileName);

} // namespace mklibrary
