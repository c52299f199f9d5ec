// Text of Word and Excel documents: ZIP archives of XML parts, each read in one pass.
#include "services/index/attachment_text_extractor.h"

#include "services/index/xml_event_reader.h"
#include "services/index/zip_archive.h"

#include <QDebug>

#include <algorithm>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

// Strips the namespace prefix, which a document may choose freely: "w:p" becomes "p", and a name
// without a colon is returned whole. The result is a view into the argument and lasts no longer
// than it.
std::string_view localName(std::string_view name)
{
    const size_t colon = name.rfind(':');
    return colon == std::string_view::npos ? name : name.substr(colon + 1);
}

// Text met inside elements of one name. Elements that enclose others take part in
// the same text, so each is a range of one buffer: an element's range holds the text
// of every such element below it, as a DOM's inner text would.
class CollectedText {
public:
    // Offsets rather than views, because the buffer may move in memory as it grows.
    struct Range {
        size_t begin = 0;
        size_t end = 0;
    };

    // A count rather than a flag, so that leaving a nested element does not end the collecting for
    // the one around it.
    void enter() { ++depth_; }
    void leave() { --depth_; }
    void add(std::string_view text)
    {
        if (depth_ > 0)
            text_.append(text);
    }
    size_t position() const { return text_.size(); }
    // The view holds only until more text is added, so it should be taken after the range is
    // complete and used before the next add().
    std::string_view of(Range range) const { return std::string_view(text_).substr(range.begin, range.end - range.begin); }

private:
    std::string text_;
    int depth_ = 0;
};

// Each element named `container` (in document order of their starts) with the text
// of the "t" elements below it: Word's paragraphs, Excel's shared strings.
class ContainerTexts : public XmlEventHandler {
public:
    // The name is kept as a view, so it must outlive the handler; the callers pass literals.
    explicit ContainerTexts(std::string_view container) : container_(container) {}

    void startElement(std::string_view name, const XmlAttributes &) override
    {
        const std::string_view local = localName(name);
        if (local == container_) {
            // open_ is a stack of indexes into ranges_, needed because containers can nest. With
            // "a" and "c" in an outer paragraph and "b" in one between them, the buffer is "abc",
            // the outer range is 0 to 3 and the inner 1 to 2. The outer one comes first because
            // its slot was taken at its start.
            open_.push_back(ranges_.size());
            ranges_.push_back({texts_.position(), texts_.position()});
        } else if (local == "t") {
            texts_.enter();
        }
    }

    void endElement(std::string_view name) override
    {
        const std::string_view local = localName(name);
        if (local == container_) {
            // Closes the innermost open container. It relies on the reader reporting a start for
            // every end.
            ranges_[open_.back()].end = texts_.position();
            open_.pop_back();
        } else if (local == "t") {
            texts_.leave();
        }
    }

    void text(std::string_view text) override { texts_.add(text); }

    // The views point into this handler's buffer, so the handler must stay alive, and read nothing
    // more, while they are in use.
    std::vector<std::string_view> texts() const
    {
        std::vector<std::string_view> texts;
        texts.reserve(ranges_.size());
        for (const CollectedText::Range &range : ranges_)
            texts.push_back(texts_.of(range));
        return texts;
    }

private:
    std::string_view container_;
    CollectedText texts_;
    std::vector<CollectedText::Range> ranges_;
    std::vector<size_t> open_;
};

// Turns the reader's false into an exception, so that a broken part and a broken archive end up in
// the same catch of the callers.
void readXml(const QByteArray &xml, XmlEventHandler &handler)
{
    std::string error;
    if (!XmlEventReader::read(std::string_view(xml.constData(), size_t(xml.size())), handler, error))
        throw std::runtime_error("XML: " + error);
}

// A worksheet's rows, one line each: the texts of its cells, tab-separated. A cell's
// text is its inline string, its shared string, or its value as written.
class SheetRows : public XmlEventHandler {
public:
    // Both arguments are kept by reference and must outlive the handler. The lines are added to,
    // not replaced, so several sheets can share one list.
    SheetRows(const std::vector<std::string_view> &sharedStrings, std::vector<std::string> &lines)
        : sharedStrings_(sharedStrings), lines_(lines)
    {
    }

    void startElement(std::string_view name, const XmlAttributes &attributes) override
    {
        const std::string_view local = localName(name);
        // The kind of the directly enclosing element. A "c" counts only right under a row and a
        // "v" only right under a cell; the same names elsewhere are treated as other elements.
        const Kind parent = kinds_.empty() ? Kind::other : kinds_.back();
        Kind kind = Kind::other;
        if (local == "row") {
            kind = Kind::row;
            // The line is reserved when the row starts and filled when it ends, which keeps the
            // lines in the order of the rows' starts.
            rows_.push_back({lines_.size(), {}});
            lines_.emplace_back();
        } else if (local == "c" && parent == Kind::row) {
            kind = Kind::cell;
            // The attribute "t" is the cell's type and has nothing to do with the element "t"
            // below. The end of the inline range is set when the cell closes.
            cells_.push_back({attributes.value("t"), {inlineTexts_.position(), 0}, {}, false});
        } else if (local == "v" && parent == Kind::cell && !cells_.back().hasValue) {
            // Only the first value of a cell is taken. A second one gets the kind "other", so its
            // text is not collected.
            kind = Kind::value;
            cells_.back().hasValue = true;
            cells_.back().value.begin = values_.position();
            values_.enter();
        }
        // Tested apart from the chain above, because inline text may lie several levels below its
        // cell. Text outside a cell is collected as well but falls in no cell's range.
        if (local == "t")
            inlineTexts_.enter();
        // Every element is pushed, even one of no interest, because endElement() pops one entry
        // for each end.
        kinds_.push_back(kind);
    }

    void endElement(std::string_view name) override
    {
        const Kind kind = kinds_.back();
        kinds_.pop_back();
        if (localName(name) == "t")
            inlineTexts_.leave();
        if (kind == Kind::value) {
            values_.leave();
            cells_.back().value.end = values_.position();
        } else if (kind == Kind::cell) {
            Cell &cell = cells_.back();
            // The range has to be closed before appendCell() reads it.
            cell.inlineText.end = inlineTexts_.position();
            appendCell(cell);
            cells_.pop_back();
        } else if (kind == Kind::row) {
            lines_[rows_.back().line] = std::move(rows_.back().text);
            rows_.pop_back();
        }
    }

    void text(std::string_view text) override
    {
        // Each buffer keeps the text only while an element of its own is open.
        inlineTexts_.add(text);
        values_.add(text);
    }

private:
    enum class Kind { other, row, cell, value };
    struct Row {
        size_t line;
        std::string text;
    };
    struct Cell {
        std::string type;
        CollectedText::Range inlineText;
        CollectedText::Range value;
        bool hasValue;
    };

    // A cell of type "s" holds an index from 0 into the shared strings, so "2" means the third
    // one. An index that is no number, is negative or lies past the end gives an empty text, and
    // appendCell() then leaves the cell out.
    std::string_view textOf(const Cell &cell) const
    {
        if (cell.type == "inlineStr")
            return inlineTexts_.of(cell.inlineText);
        const std::string_view value = values_.of(cell.value);
        if (cell.type != "s" || value.empty())
            return value;
        bool ok = false;
        const int index = QString::fromUtf8(value.data(), qsizetype(value.size())).trimmed().toInt(&ok);
        if (!ok || index < 0 || size_t(index) >= sharedStrings_.size())
            return {};
        return sharedStrings_[size_t(index)];
    }

    void appendCell(const Cell &cell)
    {
        const std::string_view text = textOf(cell);
        // An empty cell leaves no tab behind: "a", an empty cell and "c" become "a" and "c" with
        // one tab between them. Columns therefore do not line up from row to row.
        if (text.empty())
            return;
        std::string &line = rows_.back().text;
        if (!line.empty())
            line += '\t';
        line.append(text);
    }

    const std::vector<std::string_view> &sharedStrings_;
    std::vector<std::string> &lines_;
    std::vector<Kind> kinds_;
    std::vector<Row> rows_;
    std::vector<Cell> cells_;
    CollectedText inlineTexts_;
    CollectedText values_;
};

// The non-empty texts, one per line.
QString joinedLines(const std::vector<std::string_view> &texts)
{
    std::string joined;
    for (const std::string_view text : texts) {
        // Skipped texts leave no blank line: "a", "" and "b" give two lines.
        if (text.empty())
            continue;
        if (!joined.empty())
            joined += '\n';
        joined.append(text);
    }
    return QString::fromUtf8(joined.data(), qsizetype(joined.size()));
}

} // namespace

// No value means that the archive or its main part is absent or cannot be read. A readable
// document without text gives an empty string instead.
std::optional<QString> AttachmentTextExtractor::docxText(const QByteArray &bytes)
{
    try {
        const ZipArchive archive(bytes);
        const auto part = archive.entry(QStringLiteral("word/document.xml"));
        if (!part)
            return std::nullopt;
        ContainerTexts paragraphs("p");
        readXml(*part, paragraphs);
        return joinedLines(paragraphs.texts());
    } catch (const std::exception &error) {
        qWarning().noquote() << "AttachmentTextExtractor.docxText: unreadable document:" << error.what();
        return std::nullopt;
    }
}

std::optional<QString> AttachmentTextExtractor::xlsxText(const QByteArray &bytes)
{
    try {
        const ZipArchive archive(bytes);
        QStringList sheets;
        for (const QString &name : archive.entryNames()) {
            if (name.startsWith(QLatin1String("xl/worksheets/")) && name.endsWith(QLatin1String(".xml")))
                sheets.append(name);
        }
        if (sheets.isEmpty())
            return std::nullopt;
        // The names are sorted as text, so the order does not depend on the archive, but
        // sheet10.xml comes before sheet2.xml.
        std::sort(sheets.begin(), sheets.end());

        ContainerTexts sharedStrings("si");
        // The part is optional: without it the list stays empty and cells that refer to it give no
        // text.
        if (const auto part = archive.entry(QStringLiteral("xl/sharedStrings.xml")))
            readXml(*part, sharedStrings);
        // These are views into sharedStrings, which must therefore stay in scope until the last
        // sheet is read.
        const std::vector<std::string_view> strings = sharedStrings.texts();
        std::vector<std::string> lines;
        for (const QString &sheet : sheets) {
            SheetRows rows(strings, lines);
            // If the entry cannot be had, value() throws, and the catch below gives up the whole
            // workbook, including sheets already read.
            readXml(archive.entry(sheet).value(), rows);
        }
        return joinedLines(std::vector<std::string_view>(lines.begin(), lines.end()));
    } catch (const std::exception &error) {
        qWarning().noquote() << "AttachmentTextExtractor.xlsxText: unreadable workbook:" << error.what();
        return std::nullopt;
    }
}
