// message.message_summary_info of an edited message: a property list whose versions are
// archived attributed strings.
#include "services/library/edit_history_parser.h"
#include "fuzz_check.h"

#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    for (const EditHistoryEntry &entry : EditHistoryParser::parse(QByteArrayView(data, qsizetype(size))))
        fuzzCheck(!entry.text.isEmpty(), "a version without text is left out");
    return 0;
}
