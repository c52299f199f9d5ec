// Text of Word and Excel documents: ZIP archives of XML parts.
#include "services/index/attachment_text_extractor.h"

#include "services/index/xml_walk.h"
#include "services/index/zip_archive.h"

#include <QDebug>
#include <QStringDecoder>

#include <algorithm>
#include <cstring>
#include <stdexcept>
#include <string>

namespace {

bool hasLocalName(const pugi::xml_node &node, const char *localName)
{
    const char *name = node.name();
    const char *colon = std::strrchr(name, ':');
    return std::strcmp(colon ? colon + 1 : name, localName) == 0;
}

// Malformed UTF-8 is an error, not something to repair.
void parseUtf8(pugi::xml_document &document, const QByteArray &bytes)
{
    QStringDecoder decoder(QStringDecoder::Utf8);
    const QString decoded = decoder.decode(bytes);
    if (decoder.hasError())
        throw std::runtime_error("malformed UTF-8");
    QString error;
    if (!XmlWalk::parse(document, bytes, error))
        throw std::runtime_error("XML: " + error.toStdString());
}

// Every element below root with that local name (any namespace), in document order.
template <typename Visit> void forEachElement(pugi::xml_node root, const char *localName, Visit visit)
{
    struct Walker : pugi::xml_tree_walker {
        Walker(const char *name, Visit &visit) : name(name), visit(visit) {}
        bool for_each(pugi::xml_node &node) override
        {
            if (node.type() == pugi::node_element && hasLocalName(node, name))
                visit(node);
            return true;
        }
        const char *name;
        Visit &visit;
    } walker(localName, visit);
    root.traverse(walker);
}

QString concatenatedTexts(const pugi::xml_node &root)
{
    QString text;
    forEachElement(root, "t", [&text](const pugi::xml_node &t) { text += XmlWalk::innerText(t); });
    return text;
}

std::optional<QString> cellText(const pugi::xml_node &cell, const QStringList &sharedStrings)
{
    const QString type = QString::fromUtf8(cell.attribute("t").value());
    if (type == QLatin1String("inlineStr"))
        return concatenatedTexts(cell);
    pugi::xml_node value;
    for (pugi::xml_node child = cell.first_child(); child && !value; child = child.next_sibling()) {
        if (child.type() == pugi::node_element && hasLocalName(child, "v"))
            value = child;
    }
    if (!value)
        return std::nullopt;
    const QString text = XmlWalk::innerText(value);
    if (text.isEmpty())
        return std::nullopt;
    if (type == QLatin1String("s")) {
        bool ok = false;
        const int index = text.trimmed().toInt(&ok);
        if (!ok || index < 0 || index >= sharedStrings.size())
            return std::nullopt;
        return sharedStrings[index];
    }
    return text;
}

QStringList sharedStringsOf(const ZipArchive &archive)
{
    QStringList strings;
    const auto part = archive.entry(QStringLiteral("xl/sharedStrings.xml"));
    if (!part)
        return strings;
    pugi::xml_document document;
    parseUtf8(document, *part);
    forEachElement(document, "si", [&strings](const pugi::xml_node &si) { strings.append(concatenatedTexts(si)); });
    return strings;
}

} // namespace

std::optional<QString> AttachmentTextExtractor::docxText(const QByteArray &bytes)
{
    try {
        const ZipArchive archive(bytes);
        const auto part = archive.entry(QStringLiteral("word/document.xml"));
        if (!part)
            return std::nullopt;
        pugi::xml_document document;
        parseUtf8(document, *part);
        QStringList paragraphs;
        forEachElement(document, "p", [&paragraphs](const pugi::xml_node &p) {
            const QString text = concatenatedTexts(p);
            if (!text.isEmpty())
                paragraphs.append(text);
        });
        return paragraphs.join(QLatin1Char('\n'));
    } catch (const std::exception &error) {
        qWarning().noquote() << "AttachmentTextExtractor.docxText: unreadable document:" << error.what();
        return std::nullopt;
    }
}

std::optional<QString> AttachmentTextExtractor::xlsxText(const QByteArray &bytes)
{
    try {
        const ZipArchive archive(bytes);
        const QStringList sharedStrings = sharedStringsOf(archive);
        QStringList sheets;
        for (const QString &name : archive.entryNames()) {
            if (name.startsWith(QLatin1String("xl/worksheets/")) && name.endsWith(QLatin1String(".xml")))
                sheets.append(name);
        }
        if (sheets.isEmpty())
            return std::nullopt;
        std::sort(sheets.begin(), sheets.end());

        QStringList lines;
        for (const QString &sheet : sheets) {
            pugi::xml_document document;
            parseUtf8(document, archive.entry(sheet).value());
            forEachElement(document, "row", [&](const pugi::xml_node &row) {
                QStringList cells;
                for (pugi::xml_node c = row.first_child(); c; c = c.next_sibling()) {
                    if (c.type() != pugi::node_element || !hasLocalName(c, "c"))
                        continue;
                    const auto text = cellText(c, sharedStrings);
                    if (text && !text->isEmpty())
                        cells.append(*text);
                }
                if (!cells.isEmpty())
                    lines.append(cells.join(QLatin1Char('\t')));
            });
        }
        return lines.join(QLatin1Char('\n'));
    } catch (const std::exception &error) {
        qWarning().noquote() << "AttachmentTextExtractor.xlsxText: unreadable workbook:" << error.what();
        return std::nullopt;
    }
}
