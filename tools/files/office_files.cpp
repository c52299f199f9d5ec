#include "files/office_files.h"

#include "files/zip_archive.h"

#include <QHash>

namespace files {

namespace {

constexpr auto kXmlHead = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n";
constexpr auto kMainNs = "http://schemas.openxmlformats.org/spreadsheetml/2006/main";
constexpr auto kRelNs = "http://schemas.openxmlformats.org/officeDocument/2006/relationships";
constexpr auto kPackageRelNs = "http://schemas.openxmlformats.org/package/2006/relationships";

QString escaped(const QString &text)
{
    return text.toHtmlEscaped();
}

QByteArray xml(const QString &body)
{
    return (QString::fromLatin1(kXmlHead) + body).toUtf8();
}

QByteArray packageRels(const QString &target)
{
    return xml(
        QStringLiteral("<Relationships xmlns=\"%1\"><Relationship Id=\"rId1\" Type=\"%2/officeDocument\" "
                       "Target=\"%3\"/></Relationships>")
            .arg(QLatin1String(kPackageRelNs), QLatin1String(kRelNs), target));
}

QString columnName(int column)
{
    QString name;
    for (int n = column + 1; n > 0; n = (n - 1) / 26)
        name.prepend(QChar(u'A' + (n - 1) % 26));
    return name;
}

QString textElement(const QString &text)
{
    return QStringLiteral("<t xml:space=\"preserve\">") + escaped(text) + QStringLiteral("</t>");
}

// The shared-string table, filled while the sheets are written.
class SharedStrings {
public:
    int indexOf(const QString &key, const QString &itemXml)
    {
        const auto found = index_.constFind(key);
        if (found != index_.constEnd())
            return *found;
        items_.append(itemXml);
        index_.insert(key, int(items_.size() - 1));
        return int(items_.size() - 1);
    }

    QByteArray toXml(int references) const
    {
        return xml(QStringLiteral("<sst xmlns=\"%1\" count=\"%2\" uniqueCount=\"%3\">%4</sst>")
                       .arg(QLatin1String(kMainNs))
                       .arg(references)
                       .arg(items_.size())
                       .arg(items_.join(QString())));
    }

private:
    QHash<QString, int> index_;
    QStringList items_;
};

QString cellXml(const SheetCell &cell, const QString &ref, SharedStrings &strings)
{
    switch (cell.kind) {
    case SheetCell::Kind::Shared: {
        const int index = strings.indexOf(cell.text, QStringLiteral("<si>") + textElement(cell.text) +
                                                         QStringLiteral("</si>"));
        return QStringLiteral("<c r=\"%1\" t=\"s\"><v>%2</v></c>").arg(ref).arg(index);
    }
    case SheetCell::Kind::RichShared: {
        QString runs;
        for (const QString &run : cell.text.split(u'|'))
            runs += QStringLiteral("<r><rPr><b/></rPr>") + textElement(run) + QStringLiteral("</r>");
        const int index = strings.indexOf(QStringLiteral("rich:") + cell.text,
                                          QStringLiteral("<si>") + runs + QStringLiteral("</si>"));
        return QStringLiteral("<c r=\"%1\" t=\"s\"><v>%2</v></c>").arg(ref).arg(index);
    }
    case SheetCell::Kind::Inline:
        return QStringLiteral("<c r=\"%1\" t=\"inlineStr\"><is>%2</is></c>").arg(ref, textElement(cell.text));
    case SheetCell::Kind::Value:
        break;
    }
    return QStringLiteral("<c r=\"%1\"><v>%2</v></c>").arg(ref, escaped(cell.text));
}

} // namespace

bool writeDocx(const QString &path, const QList<QStringList> &paragraphs)
{
    QString body;
    for (const QStringList &runs : paragraphs) {
        body += QStringLiteral("<w:p>");
        for (const QString &run : runs)
            body += QStringLiteral("<w:r><w:t xml:space=\"preserve\">") + escaped(run) +
                    QStringLiteral("</w:t></w:r>");
        body += QStringLiteral("</w:p>");
    }
    const QString document =
        QStringLiteral("<w:document xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\">"
                       "<w:body>%1<w:sectPr/></w:body></w:document>")
            .arg(body);
    const QString types =
        QStringLiteral("<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
                       "<Default Extension=\"rels\" "
                       "ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/>"
                       "<Default Extension=\"xml\" ContentType=\"application/xml\"/>"
                       "<Override PartName=\"/word/document.xml\" ContentType=\"application/"
                       "vnd.openxmlformats-officedocument.wordprocessingml.document.main+xml\"/></Types>");
    return writeZip(path, {{QStringLiteral("[Content_Types].xml"), xml(types)},
                           {QStringLiteral("_rels/.rels"), packageRels(QStringLiteral("word/document.xml"))},
                           {QStringLiteral("word/document.xml"), xml(document)}});
}

bool writeXlsx(const QString &path, const QList<Sheet> &sheets)
{
    SharedStrings strings;
    int references = 0;
    QList<ZipEntry> sheetEntries;
    QString sheetList;
    QString relations;
    QString overrides;
    for (qsizetype s = 0; s < sheets.size(); ++s) {
        QString rows;
        for (qsizetype r = 0; r < sheets.at(s).rows.size(); ++r) {
            rows += QStringLiteral("<row r=\"%1\">").arg(r + 1);
            const QList<SheetCell> &cells = sheets.at(s).rows.at(r);
            for (qsizetype c = 0; c < cells.size(); ++c) {
                if (cells.at(c).text.isEmpty())
                    continue;
                references += cells.at(c).kind == SheetCell::Kind::Shared ||
                              cells.at(c).kind == SheetCell::Kind::RichShared;
                rows += cellXml(cells.at(c), columnName(int(c)) + QString::number(r + 1), strings);
            }
            rows += QStringLiteral("</row>");
        }
        const QString file = QStringLiteral("sheet%1.xml").arg(s + 1);
        sheetEntries.append(
            {QStringLiteral("xl/worksheets/") + file,
             xml(QStringLiteral("<worksheet xmlns=\"%1\"><sheetData>%2</sheetData></worksheet>")
                     .arg(QLatin1String(kMainNs), rows))});
        sheetList += QStringLiteral("<sheet name=\"%1\" sheetId=\"%2\" r:id=\"rId%2\"/>")
                         .arg(escaped(sheets.at(s).name), QString::number(s + 1));
        relations +=
            QStringLiteral("<Relationship Id=\"rId%1\" Type=\"%2/worksheet\" Target=\"worksheets/%3\"/>")
                .arg(s + 1)
                .arg(QLatin1String(kRelNs), file);
        overrides += QStringLiteral("<Override PartName=\"/xl/worksheets/%1\" ContentType=\"application/"
                                    "vnd.openxmlformats-officedocument.spreadsheetml.worksheet+xml\"/>")
                         .arg(file);
    }
    relations +=
        QStringLiteral("<Relationship Id=\"rId%1\" Type=\"%2/sharedStrings\" Target=\"sharedStrings.xml\"/>")
            .arg(sheets.size() + 1)
            .arg(QLatin1String(kRelNs));
    const QString types =
        QStringLiteral("<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
                       "<Default Extension=\"rels\" "
                       "ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/>"
                       "<Default Extension=\"xml\" ContentType=\"application/xml\"/>"
                       "<Override PartName=\"/xl/workbook.xml\" ContentType=\"application/"
                       "vnd.openxmlformats-officedocument.spreadsheetml.sheet.main+xml\"/>"
                       "<Override PartName=\"/xl/sharedStrings.xml\" ContentType=\"application/"
                       "vnd.openxmlformats-officedocument.spreadsheetml.sharedStrings+xml\"/>%1</Types>")
            .arg(overrides);

    QList<ZipEntry> entries{
        {QStringLiteral("[Content_Types].xml"), xml(types)},
        {QStringLiteral("_rels/.rels"), packageRels(QStringLiteral("xl/workbook.xml"))},
        {QStringLiteral("xl/workbook.xml"),
         xml(QStringLiteral("<workbook xmlns=\"%1\" xmlns:r=\"%2\"><sheets>%3</sheets></workbook>")
                 .arg(QLatin1String(kMainNs), QLatin1String(kRelNs), sheetList))},
        {QStringLiteral("xl/_rels/workbook.xml.rels"),
         xml(QStringLiteral("<Relationships xmlns=\"%1\">%2</Relationships>")
                 .arg(QLatin1String(kPackageRelNs), relations))},
        {QStringLiteral("xl/sharedStrings.xml"), strings.toXml(references)},
    };
    entries.append(sheetEntries);
    return writeZip(path, entries);
}

} // namespace files
