// A .docx or .xlsx attachment as the attachment index reads it: ZIP, then XML parts.
// Input that is not a ZIP archive becomes the XML of every part, packed into a stored
// archive with good checksums, so that mutated XML reaches the text collectors.
#include "services/index/attachment_text_extractor.h"

#include <QtEndian>

#include <zlib.h>

#include <cstdint>

namespace {

template <typename Number> void append(QByteArray &out, Number value)
{
    char bytes[sizeof(Number)];
    qToLittleEndian(value, bytes);
    out.append(bytes, sizeof bytes);
}

QByteArray storedZip(const QList<QByteArray> &names, const QByteArray &content)
{
    const auto crc = quint32(crc32_z(0, reinterpret_cast<const Bytef *>(content.constData()), size_t(content.size())));
    QByteArray archive;
    QByteArray directory;
    for (const QByteArray &name : names) {
        const auto offset = quint32(archive.size());
        append(archive, quint32(0x04034b50));
        for (const quint16 field : {20, 0, 0, 0, 0})
            append(archive, field);
        append(archive, crc);
        append(archive, quint32(content.size()));
        append(archive, quint32(content.size()));
        append(archive, quint16(name.size()));
        append(archive, quint16(0));
        archive += name + content;

        append(directory, quint32(0x02014b50));
        for (const quint16 field : {20, 20, 0, 0, 0, 0})
            append(directory, field);
        append(directory, crc);
        append(directory, quint32(content.size()));
        append(directory, quint32(content.size()));
        for (const quint16 field : {quint16(name.size()), quint16(0), quint16(0), quint16(0), quint16(0)})
            append(directory, field);
        append(directory, quint32(0));
        append(directory, offset);
        directory += name;
    }
    const auto directoryAt = quint32(archive.size());
    archive += directory;
    append(archive, quint32(0x06054b50));
    for (const quint16 field : {quint16(0), quint16(0), quint16(names.size()), quint16(names.size())})
        append(archive, field);
    append(archive, quint32(directory.size()));
    append(archive, directoryAt);
    append(archive, quint16(0));
    return archive;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    if (bytes.startsWith("PK")) {
        AttachmentTextExtractor::docxText(bytes);
        AttachmentTextExtractor::xlsxText(bytes);
    } else {
        AttachmentTextExtractor::docxText(storedZip({"word/document.xml"}, bytes));
        AttachmentTextExtractor::xlsxText(storedZip({"xl/sharedStrings.xml", "xl/worksheets/sheet1.xml"}, bytes));
    }
    return 0;
}
