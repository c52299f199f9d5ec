// A .docx or .xlsx attachment as the attachment index reads it: ZIP, then XML parts.
#include "services/index/attachment_text_extractor.h"

#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    AttachmentTextExtractor::docxText(bytes);
    AttachmentTextExtractor::xlsxText(bytes);
    return 0;
}
