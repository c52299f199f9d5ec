#pragma once

#include <QString>

#include <optional>

// Where an attachment's text came from; stored by its name.
enum class AttachmentTextSource { imageOcr, pdfTextLayer, pdfOcr, pdfMixed, xlsx, docx };

QString nameOf(AttachmentTextSource source);
// Absent for a text that names no source.
std::optional<AttachmentTextSource> textSourceNamed(const QString &name);
