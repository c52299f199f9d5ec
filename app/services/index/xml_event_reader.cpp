/*
 * Walks an XML document in memory once, front to back, and reports start tags, text and end tags
 * to a handler as it meets them. Pass does the work: run() alternates between text() and markup(),
 * which move one shared reading point, while a stack holds the elements still open. Text is handed
 * on as a view of the input unless line ends or references have to be resolved first. The first
 * failure is noted and unwinds through false returns. Events delivered before it are not taken
 * back, so what a handler has gathered counts only when read() answers true.
 */
#include "services/index/xml_event_reader.h"

#include <array>
#include <cstring>

namespace {

using Byte = unsigned char;

bool isBlank(Byte c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

// Bytes from 0x80 up are accepted without asking which character they belong to; the callers'
// scanning checks that they form valid UTF-8.
bool isNameStart(Byte c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_' || c == ':' || c >= 0x80;
}

bool isNameChar(Byte c)
{
    return isNameStart(c) || (c >= '0' && c <= '9') || c == '-' || c == '.';
}

// Bytes that end a plain stretch of text: markup, references, line ends to turn into
// "\n", NUL, and the lead bytes of sequences to validate.
constexpr std::array<bool, 256> kTextStops = [] {
    std::array<bool, 256> stops{};
    for (const Byte c : {Byte('<'), Byte('&'), Byte('\r'), Byte('\0')})
        stops[c] = true;
    for (int c = 0x80; c < 256; ++c)
        stops[size_t(c)] = true;
    return stops;
}();

// The length of the well-formed UTF-8 sequence at p (whose first byte is not ASCII);
// 0 when it is malformed, overlong, a surrogate or past U+10FFFF.
size_t utf8Length(const char *p, const char *end)
{
    const auto at = [p](size_t i) { return Byte(p[i]); };
    const auto continues = [&at](size_t i) { return (at(i) & 0xC0) == 0x80; };
    const size_t left = size_t(end - p);
    const Byte lead = at(0);
    // Below 0xC2 lie stray continuation bytes and the leads 0xC0 and 0xC1, which could only begin
    // overlong forms; above 0xF4 the character would be past U+10FFFF.
    if (lead < 0xC2 || lead > 0xF4)
        return 0;
    if (lead < 0xE0)
        return left >= 2 && continues(1) ? 2 : 0;
    if (lead < 0xF0) {
        if (left < 3 || !continues(1) || !continues(2))
            return 0;
        // E0 80 80 would be an overlong form, and ED A0 80 would be U+D800, the first surrogate.
        if ((lead == 0xE0 && at(1) < 0xA0) || (lead == 0xED && at(1) >= 0xA0))
            return 0;
        return 3;
    }
    if (left < 4 || !continues(1) || !continues(2) || !continues(3))
        return 0;
    // F0 followed by less than 0x90 is overlong, and F4 90 80 80 would be U+110000.
    if ((lead == 0xF0 && at(1) < 0x90) || (lead == 0xF4 && at(1) >= 0x90))
        return 0;
    return 4;
}

void appendUtf8(std::string &out, char32_t c)
{
    // The caller has ruled out surrogates and values past U+10FFFF. U+00E9 takes the two-byte
    // branch: 0xC0 | 3 and 0x80 | 0x29 give C3 A9.
    if (c < 0x80) {
        out += char(c);
    } else if (c < 0x800) {
        out += char(0xC0 | (c >> 6));
        out += char(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += char(0xE0 | (c >> 12));
        out += char(0x80 | ((c >> 6) & 0x3F));
        out += char(0x80 | (c & 0x3F));
    } else {
        out += char(0xF0 | (c >> 18));
        out += char(0x80 | ((c >> 12) & 0x3F));
        out += char(0x80 | ((c >> 6) & 0x3F));
        out += char(0x80 | (c & 0x3F));
    }
}

// A character reference's text ("&#38;", "&#x26;"); 0 when it is not one of a
// character that can be written.
size_t characterReference(std::string_view at, std::string &out)
{
    const bool hex = at.size() > 2 && at[2] == 'x';
    size_t i = hex ? 3 : 2;
    const size_t digitsFrom = i;
    char32_t code = 0;
    // Eight digits at most keep the code within 32 bits, as FFFFFFFF still fits. With a ninth
    // digit the loop stops on it, the test for ';' fails and the reference is refused, leading
    // zeros included.
    for (; i < at.size() && i - digitsFrom < 8; ++i) {
        const Byte c = Byte(at[i]);
        int digit = -1;
        if (c >= '0' && c <= '9')
            digit = c - '0';
        else if (hex && (c | 0x20) >= 'a' && (c | 0x20) <= 'f')
            digit = (c | 0x20) - 'a' + 10;
        if (digit < 0)
            break;
        code = code * (hex ? 16 : 10) + char32_t(digit);
    }
    if (i == digitsFrom || i >= at.size() || at[i] != ';')
        return 0;
    if (code == 0 || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF))
        return 0;
    appendUtf8(out, code);
    // In "&#x26;" the ';' is at index 5, so 6 bytes are used up.
    return i + 1;
}

// Resolves the reference at the start of `at` (which begins with '&') onto out and
// answers its length; 0 when it is not one, and the '&' stands for itself.
size_t reference(std::string_view at, std::string &out)
{
    static constexpr std::pair<std::string_view, char> named[] = {
        {"&amp;", '&'}, {"&lt;", '<'}, {"&gt;", '>'}, {"&quot;", '"'}, {"&apos;", '\''}};
    if (at.size() > 1 && at[1] == '#')
        return characterReference(at, out);
    // Names are compared with their semicolon and by exact case, so "&amp" without one, or
    // "&nbsp;", stays in the text as written.
    for (const auto &[entity, character] : named) {
        if (at.substr(0, entity.size()) == entity) {
            out += character;
            return entity.size();
        }
    }
    return 0;
}

enum class RawKind { text, cdata, attribute };

// Line ends as "\n" (as spaces in attribute values, with tabs), and references
// resolved outside CDATA.
void resolve(std::string_view raw, std::string &out, RawKind kind)
{
    // What a reference resolves to is not scanned again: "&amp;lt;" becomes "&lt;" and not "<",
    // and "&#13;" keeps its carriage return.
    for (size_t i = 0; i < raw.size();) {
        const char c = raw[i];
        if (c == '&' && kind != RawKind::cdata) {
            const size_t used = reference(raw.substr(i), out);
            if (used > 0) {
                i += used;
                continue;
            }
            out += c;
        } else if (c == '\r') {
            out += kind == RawKind::attribute ? ' ' : '\n';
            // "\r\n" is a single line end, so its second byte is passed over.
            if (i + 1 < raw.size() && raw[i + 1] == '\n')
                ++i;
        } else if (kind == RawKind::attribute && (c == '\n' || c == '\t')) {
            out += ' ';
        } else {
            out += c;
        }
        ++i;
    }
}

} // namespace

std::string XmlAttributes::value(std::string_view name) const
{
    // Values are resolved when asked for, so attributes nobody reads cost no copying. The first of
    // several equal names wins, and an absent attribute looks the same as an empty one.
    for (const Raw &attribute : raw_) {
        if (attribute.name != name)
            continue;
        std::string text;
        resolve(attribute.value, text, RawKind::attribute);
        return text;
    }
    return {};
}

class XmlEventReader::Pass {
public:
    Pass(std::string_view xml, XmlEventHandler &handler)
        : p_(xml.data()), end_(xml.data() + xml.size()), handler_(handler)
    {
    }

    bool run(std::string &error)
    {
        if (end_ - p_ >= 3 && std::memcmp(p_, "\xEF\xBB\xBF", 3) == 0)
            p_ += 3;
        while (p_ < end_) {
            if (!text())
                break;
            if (p_ == end_)
                break;
            if (*p_ == '\0') {
                // What follows is not read, but it must still be UTF-8.
                validateRest();
                break;
            }
            // text() stops only at '<', a NUL or the end, and the last two are dealt with above,
            // so the reading point is at '<', as markup() takes for granted.
            if (!markup())
                break;
        }
        // Checked only when nothing failed earlier, so the first cause is the one reported. A NUL
        // inside an open element ends up here as well.
        if (!error_ && !open_.empty())
            error_ = "an element is not closed";
        if (!error_ && !sawElement_)
            error_ = "no document element";
        // The caller's string is written on failure only; after a success it holds what it held
        // before.
        if (error_)
            error = error_;
        return error_ == nullptr;
    }

private:
    // An element whose end tag has yet to come. The name is a view of the input, and hasChild
    // turns true once the element has held text or another element, which decides whether a later
    // blank run is kept.
    struct Open {
        std::string_view name;
        bool hasChild = false;
    };

    // Only the pointer is kept, so the message must outlive the pass, as string literals do. The
    // false result lets a step report and end in one statement.
    bool fail(const char *what)
    {
        error_ = what;
        return false;
    }

    // Moves past the multi-byte UTF-8 character at the reading point; false (and the
    // failure noted) when it is malformed.
    bool stepOverMultibyte()
    {
        const size_t length = utf8Length(p_, end_);
        if (length == 0)
            return fail("malformed UTF-8");
        p_ += length;
        return true;
    }

    void validateRest()
    {
        for (; p_ < end_; ++p_) {
            if (Byte(*p_) < 0x80)
                continue;
            const size_t length = utf8Length(p_, end_);
            if (length == 0) {
                fail("malformed UTF-8");
                return;
            }
            // One less than the length, because the loop's own increment takes the last byte.
            p_ += length - 1;
        }
    }

    // A run of text up to the next markup, the end, or a NUL.
    bool text()
    {
        const char *start = p_;
        bool plain = true;
        while (p_ < end_) {
            const Byte c = Byte(*p_);
            if (!kTextStops[c]) {
                ++p_;
            } else if (c >= 0x80) {
                if (!stepOverMultibyte())
                    return false;
            } else if (c == '&' || c == '\r') {
                // The run continues over these; it is only marked as needing resolve() before it
                // is handed on.
                plain = false;
                ++p_;
            } else {
                break;
            }
        }
        const std::string_view run(start, size_t(p_ - start));
        // Text outside any element is dropped, but by now its UTF-8 has been checked.
        if (run.empty() || open_.empty())
            return true;
        // As pugixml keeps blanks: only when they are all an element holds.
        bool blank = true;
        for (const char c : run) {
            if (!isBlank(Byte(c))) {
                blank = false;
                break;
            }
        }
        // In "<t> </t>" the space is kept. In "<r> <t/> </r>" both are dropped: no end tag follows
        // the first, and r already has a child at the second. The test sees raw bytes, so "&#32;"
        // does not count as blank.
        const bool endTagNext = end_ - p_ >= 2 && p_[0] == '<' && p_[1] == '/';
        if (blank && (!endTagNext || open_.back().hasChild))
            return true;
        emit(run, plain, RawKind::text);
        return true;
    }

    // The handler gets a view of the input or of scratch_, which the next resolved run overwrites,
    // so it must copy text it wants beyond the call. One element's text can arrive in several
    // calls, split by comments, CDATA sections or child elements.
    void emit(std::string_view run, bool plain, RawKind kind)
    {
        open_.back().hasChild = true;
        if (plain) {
            handler_.text(run);
            return;
        }
        scratch_.clear();
        resolve(run, scratch_, kind);
        handler_.text(scratch_);
    }

    bool markup()
    {
        ++p_; // '<'
        if (p_ == end_)
            return fail("unclosed markup");
        switch (*p_) {
        case '/':
            return endTag();
        case '?':
            return instruction();
        case '!':
            return declaration();
        default:
            return startTag();
        }
    }

    // A colon is an ordinary name character here, so a prefixed name such as "w:t" is reported
    // whole.
    bool name(std::string_view &out)
    {
        const char *start = p_;
        if (p_ == end_ || !isNameStart(Byte(*p_)))
            return fail("bad name");
        while (p_ < end_ && isNameChar(Byte(*p_))) {
            if (Byte(*p_) < 0x80) {
                ++p_;
                continue;
            }
            if (!stepOverMultibyte())
                return false;
        }
        out = std::string_view(start, size_t(p_ - start));
        return true;
    }

    bool skipBlanks()
    {
        const char *start = p_;
        while (p_ < end_ && isBlank(Byte(*p_)))
            ++p_;
        return p_ != start;
    }

    // Moves past the next occurrence of the terminator, checking the UTF-8 before it;
    // returns what came before it in skipped.
    bool skipPast(std::string_view terminator, std::string_view *skipped = nullptr)
    {
        const char *start = p_;
        while (p_ < end_) {
            const Byte c = Byte(*p_);
            if (c >= 0x80) {
                if (!stepOverMultibyte())
                    return false;
                continue;
            }
            // A NUL inside markup leaves the terminator unfound and is a failure, unlike one
            // between elements, which ends the reading.
            if (c == '\0')
                break;
            if (c == Byte(terminator[0]) && size_t(end_ - p_) >= terminator.size()
                && std::memcmp(p_, terminator.data(), terminator.size()) == 0) {
                if (skipped)
                    *skipped = std::string_view(start, size_t(p_ - start));
                p_ += terminator.size();
                return true;
            }
            ++p_;
        }
        return fail("unclosed markup");
    }

    // Only its target is looked at: it must begin as a name.
    bool instruction()
    {
        ++p_; // '?'
        if (p_ == end_ || !isNameStart(Byte(*p_)))
            return fail("bad processing instruction");
        // The "<?xml ...?>" line passes this way too, so an encoding named there has no effect:
        // the input is read as UTF-8.
        return skipPast("?>");
    }

    bool startsWith(std::string_view prefix) const
    {
        return size_t(end_ - p_) >= prefix.size() && std::memcmp(p_, prefix.data(), prefix.size()) == 0;
    }

    bool declaration()
    {
        if (startsWith("!--")) {
            p_ += 3;
            return skipPast("-->");
        }
        if (startsWith("![CDATA[")) {
            p_ += 8;
            std::string_view content;
            if (!skipPast("]]>", &content))
                return false;
            // References are not resolved in CDATA, so only a carriage return calls for a copy.
            // The blank test in text() is bypassed, and a section of mere spaces is reported.
            if (!open_.empty())
                emit(content, content.find('\r') == std::string_view::npos, RawKind::cdata);
            return true;
        }
        if (startsWith("!DOCTYPE"))
            return documentType();
        return fail("unrecognised markup");
    }

    // Passed over whole, its internal subset included.
    bool documentType()
    {
        // Counts open square brackets, so that a '>' inside the internal subset does not end the
        // declaration. In "<!DOCTYPE a [<!ENTITY b "c">]>" the first '>' is met at depth 1 and the
        // last at 0. Entities declared there are not stored, so "&b;" stays as written.
        int depth = 0;
        while (p_ < end_) {
            if (startsWith("<!--")) {
                p_ += 4;
                if (!skipPast("-->"))
                    return false;
                continue;
            }
            const Byte c = Byte(*p_);
            // Quoted literals are skipped whole, since a bracket or '>' within one must not count.
            if (c == '"' || c == '\'') {
                ++p_;
                if (!skipPast(std::string_view(reinterpret_cast<const char *>(&c), 1)))
                    return false;
                continue;
            }
            if (c >= 0x80) {
                if (!stepOverMultibyte())
                    return false;
                continue;
            }
            if (c == '\0')
                break;
            ++p_;
            if (c == '[')
                ++depth;
            else if (c == ']')
                --depth;
            else if (c == '>' && depth <= 0)
                return true;
        }
        return fail("unclosed document type");
    }

    bool startTag()
    {
        std::string_view tag;
        if (!name(tag))
            return false;
        // One list serves all tags, so the attributes given to startElement() are replaced at the
        // next start tag; a handler must take the values it needs during the call.
        attributes_.raw_.clear();
        for (;;) {
            const bool spaced = skipBlanks();
            if (p_ == end_)
                return fail("unclosed tag");
            if (*p_ == '>') {
                ++p_;
                open(tag);
                return true;
            }
            if (*p_ == '/') {
                if (end_ - p_ < 2 || p_[1] != '>')
                    return fail("bad empty element");
                p_ += 2;
                // An empty element gives the same two events as a start tag with its end tag
                // directly after it.
                open(tag);
                close();
                return true;
            }
            // Attributes need a blank before them: a="1"b="2" fails at b.
            if (!spaced)
                return fail("bad attribute");
            if (!attribute())
                return false;
        }
    }

    bool attribute()
    {
        XmlAttributes::Raw raw;
        if (!name(raw.name))
            return false;
        skipBlanks();
        if (p_ == end_ || *p_ != '=')
            return fail("bad attribute");
        ++p_;
        skipBlanks();
        if (p_ == end_ || (*p_ != '"' && *p_ != '\''))
            return fail("bad attribute");
        // The value ends at the same kind of quote that began it, so the other kind may stand
        // inside. It is stored unresolved.
        const char quote = *p_++;
        if (!skipPast(std::string_view(&quote, 1), &raw.value))
            return false;
        attributes_.raw_.push_back(raw);
        return true;
    }

    bool endTag()
    {
        ++p_; // '/'
        std::string_view tag;
        if (!name(tag))
            return false;
        skipBlanks();
        if (p_ == end_ || *p_ != '>')
            return fail("unclosed end tag");
        ++p_;
        // Only the innermost open element may be closed, which rules out overlapping elements and
        // end tags with nothing open.
        if (open_.empty() || open_.back().name != tag)
            return fail("end tag does not match");
        close();
        return true;
    }

    void open(std::string_view tag)
    {
        // The parent has to be marked before the push, after which back() is the new element.
        if (!open_.empty())
            open_.back().hasChild = true;
        open_.push_back({tag});
        sawElement_ = true;
        handler_.startElement(tag, attributes_);
    }

    void close()
    {
        // The name is taken out first because popping destroys the entry that holds it.
        const std::string_view tag = open_.back().name;
        open_.pop_back();
        handler_.endElement(tag);
    }

    // The input need not end with a NUL, so each step compares this with end_ before reading the
    // byte it points at.
    const char *p_;
    const char *end_;
    XmlEventHandler &handler_;
    std::vector<Open> open_;
    XmlAttributes attributes_;
    std::string scratch_;
    bool sawElement_ = false;
    const char *error_ = nullptr;
};

bool XmlEventReader::read(std::string_view xml, XmlEventHandler &handler, std::string &error)
{
    // Each call gets a fresh Pass, so nothing carries over from one document to the next.
    return Pass(xml, handler).run(error);
}
