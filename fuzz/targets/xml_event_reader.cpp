// The XML parts of Word and Excel documents, read in one forward pass.
#include "fuzz_check.h"
#include "services/index/xml_event_reader.h"

#include <QUtf8StringView>

#include <cstdint>
#include <string>
#include <vector>

namespace {

// Checks that what the reader reports is a well-formed document: ends match their
// starts, and every name, value and text it hands over is UTF-8.
class NestingCheck : public XmlEventHandler {
public:
    void startElement(std::string_view name, const XmlAttributes &attributes) override
    {
        checkUtf8(name);
        checkUtf8(attributes.value("t"));
        open_.emplace_back(name);
    }
    void endElement(std::string_view name) override
    {
        fuzzCheck(!open_.empty() && open_.back() == name, "an end tag closes the element open last");
        open_.pop_back();
    }
    void text(std::string_view text) override { checkUtf8(text); }

    bool allClosed() const { return open_.empty(); }

private:
    static void checkUtf8(std::string_view text)
    {
        fuzzCheck(QUtf8StringView(text.data(), qsizetype(text.size())).isValidUtf8(), "text is UTF-8");
    }
    std::vector<std::string> open_;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    NestingCheck handler;
    std::string error;
    if (XmlEventReader::read(std::string_view(reinterpret_cast<const char *>(data), size), handler, error))
        fuzzCheck(handler.allClosed(), "a document read whole closes every element");
    return 0;
}
