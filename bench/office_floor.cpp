#include "office_floor.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string_view>
#include <vector>

namespace {

uint32_t le(const char *p, int bytes)
{
    uint32_t value = 0;
    for (int i = bytes - 1; i >= 0; --i)
        value = (value << 8) | uint8_t(p[i]);
    return value;
}

struct Entry {
    std::string_view name;
    uint32_t method = 0;
    uint32_t compressed = 0;
    uint32_t size = 0;
    uint32_t localHeader = 0;
};

bool readFile(const char *path, std::string &out)
{
    const int fd = ::open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    struct stat info {};
    bool ok = ::fstat(fd, &info) == 0;
    out.resize(ok ? size_t(info.st_size) : 0);
    size_t done = 0;
    while (ok && done < out.size()) {
        const ssize_t got = ::read(fd, out.data() + done, out.size() - done);
        ok = got > 0;
        done += ok ? size_t(got) : 0;
    }
    ::close(fd);
    return ok;
}

bool centralDirectory(std::string_view zip, std::vector<Entry> &entries)
{
    entries.clear();
    if (zip.size() < 22)
        return false;
    size_t end = zip.size() - 22;
    while (le(zip.data() + end, 4) != 0x06054b50) {
        if (end == 0 || zip.size() - end > 65557)
            return false;
        --end;
    }
    const uint32_t count = le(zip.data() + end + 10, 2);
    size_t at = le(zip.data() + end + 16, 4);
    for (uint32_t i = 0; i < count; ++i) {
        if (at + 46 > zip.size() || le(zip.data() + at, 4) != 0x02014b50)
            return false;
        const char *h = zip.data() + at;
        const uint32_t nameLength = le(h + 28, 2);
        entries.push_back({zip.substr(at + 46, nameLength), le(h + 10, 2), le(h + 20, 4), le(h + 24, 4), le(h + 42, 4)});
        at += 46 + nameLength + le(h + 30, 2) + le(h + 32, 2);
    }
    return true;
}

// Resolves the five entities and character references below 0x80, all the generated
// documents use.
void appendText(std::string &out, std::string_view raw)
{
    for (size_t i = 0; i < raw.size(); ++i) {
        if (raw[i] != '&') {
            out += raw[i];
            continue;
        }
        const size_t semicolon = raw.find(';', i);
        const std::string_view entity = raw.substr(i + 1, semicolon - i - 1);
        if (entity == "amp")
            out += '&';
        else if (entity == "lt")
            out += '<';
        else if (entity == "gt")
            out += '>';
        else if (entity == "quot")
            out += '"';
        else if (entity == "apos")
            out += '\'';
        i = semicolon;
    }
}

// Calls visit(tagName, tagText, followingText) for every tag.
template <typename Visit> void eachTag(std::string_view xml, Visit visit)
{
    size_t at = xml.find('<');
    while (at != std::string_view::npos) {
        const size_t close = xml.find('>', at);
        const size_t next = xml.find('<', close);
        const std::string_view tag = xml.substr(at + 1, close - at - 1);
        const std::string_view name = tag.substr(0, tag.find_first_of(" />", 1));
        visit(name, tag, xml.substr(close + 1, next - close - 1));
        at = next;
    }
}

std::string_view afterColon(std::string_view name)
{
    const size_t colon = name.find(':');
    return colon == std::string_view::npos ? name : name.substr(colon + 1);
}

void appendLine(std::string &out, std::string_view line)
{
    if (line.empty())
        return;
    if (!out.empty())
        out += '\n';
    out.append(line);
}

} // namespace

struct OfficeFloor::State {
    z_stream inflater{};
    std::string file;
    std::vector<Entry> entries;
    std::string xml;
    std::string strings;
    std::vector<std::pair<size_t, size_t>> stringRanges;

    bool inflateEntry(const Entry &entry)
    {
        const char *local = file.data() + entry.localHeader;
        const size_t data = entry.localHeader + 30 + le(local + 26, 2) + le(local + 28, 2);
        xml.resize(entry.size);
        if (entry.method == 0) {
            std::memcpy(xml.data(), file.data() + data, entry.size);
            return true;
        }
        inflateReset(&inflater);
        inflater.next_in = reinterpret_cast<Bytef *>(file.data() + data);
        inflater.avail_in = entry.compressed;
        inflater.next_out = reinterpret_cast<Bytef *>(xml.data());
        inflater.avail_out = entry.size;
        return inflate(&inflater, Z_FINISH) == Z_STREAM_END;
    }

    const Entry *find(std::string_view name) const
    {
        for (const Entry &entry : entries) {
            if (entry.name == name)
                return &entry;
        }
        return nullptr;
    }

    std::optional<std::string> document()
    {
        const Entry *part = find("word/document.xml");
        if (!part || !inflateEntry(*part))
            return std::nullopt;
        std::string out;
        std::string paragraph;
        eachTag(xml, [&](std::string_view name, std::string_view tag, std::string_view text) {
            if (name == "w:t" && tag.back() != '/')
                appendText(paragraph, text);
            else if (name == "/w:p" || (name == "w:p" && tag.back() == '/')) {
                appendLine(out, paragraph);
                paragraph.clear();
            }
        });
        return out;
    }

    std::optional<std::string> workbook()
    {
        strings.clear();
        stringRanges.clear();
        if (const Entry *part = find("xl/sharedStrings.xml")) {
            if (!inflateEntry(*part))
                return std::nullopt;
            eachTag(xml, [&](std::string_view name, std::string_view tag, std::string_view text) {
                if (name == "si")
                    stringRanges.emplace_back(strings.size(), strings.size());
                else if (name == "t" && tag.back() != '/')
                    appendText(strings, text);
                else if (name == "/si")
                    stringRanges.back().second = strings.size();
            });
        }
        std::vector<const Entry *> sheets;
        for (const Entry &entry : entries) {
            if (entry.name.starts_with("xl/worksheets/") && entry.name.ends_with(".xml"))
                sheets.push_back(&entry);
        }
        std::sort(sheets.begin(), sheets.end(), [](const Entry *a, const Entry *b) { return a->name < b->name; });
        std::string out;
        std::string line;
        std::string cell;
        bool shared = false;
        for (const Entry *sheet : sheets) {
            if (!inflateEntry(*sheet))
                return std::nullopt;
            eachTag(xml, [&](std::string_view name, std::string_view tag, std::string_view text) {
                name = afterColon(name);
                if (name == "c") {
                    shared = tag.find(" t=\"s\"") != std::string_view::npos;
                    cell.clear();
                } else if ((name == "v" || name == "t") && tag.back() != '/') {
                    if (!shared) {
                        appendText(cell, text);
                        return;
                    }
                    const auto [begin, end] = stringRanges[size_t(std::atoi(std::string(text).c_str()))];
                    cell.append(strings, begin, end - begin);
                } else if (name == "/c" && !cell.empty()) {
                    if (!line.empty())
                        line += '\t';
                    line += cell;
                } else if (name == "/row" || (name == "row" && tag.back() == '/')) {
                    appendLine(out, line);
                    line.clear();
                }
            });
        }
        return out;
    }
};

OfficeFloor::OfficeFloor() : state_(new State)
{
    inflateInit2(&state_->inflater, -MAX_WBITS);
}

OfficeFloor::~OfficeFloor()
{
    inflateEnd(&state_->inflater);
    delete state_;
}

std::optional<std::string> OfficeFloor::text(const char *path, bool workbook)
{
    if (!readFile(path, state_->file) || !centralDirectory(state_->file, state_->entries))
        return std::nullopt;
    return workbook ? state_->workbook() : state_->document();
}
