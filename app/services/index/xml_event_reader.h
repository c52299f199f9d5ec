#pragma once

#include <string>
#include <string_view>
#include <vector>

// The attributes of one start tag, as written; values are resolved when asked for.
class XmlAttributes {
public:
    // The first attribute of that name with entities resolved and tabs and line ends
    // as spaces; empty when there is none.
    std::string value(std::string_view name) const;

private:
    friend class XmlEventReader;
    struct Raw {
        std::string_view name;
        std::string_view value;
    };
    std::vector<Raw> raw_;
};

// Told of the document's elements and text in document order.
class XmlEventHandler {
public:
    virtual ~XmlEventHandler() = default;
    virtual void startElement(std::string_view name, const XmlAttributes &attributes) = 0;
    virtual void endElement(std::string_view name) = 0;
    // May come in several pieces for one run of text; CDATA sections come as text too.
    virtual void text(std::string_view text) = 0;
};

// One forward pass over UTF-8 XML that tells a handler what it meets and keeps no tree:
// for taking the text out of documents. The text is what pugixml's default parse gives:
// the five named entities and character references resolved, line ends as "\n", and a
// run of only blanks kept only when it is all its element holds. Comments, processing
// instructions and the document type are passed over; nothing else is expanded.
// Malformed UTF-8 and markup that is not well formed are errors; a NUL byte in text
// ends the document, as it does for pugixml.
class XmlEventReader {
public:
    // False, with what was wrong in error, when the bytes are not readable XML; the
    // handler may have been told of part of the document by then.
    static bool read(std::string_view xml, XmlEventHandler &handler, std::string &error);

private:
    class Pass;
};
