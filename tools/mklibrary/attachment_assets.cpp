#include "mklibrary/attachment_assets.h"

#include "chatdb/plist_builder.h"
#include "files/image_files.h"
#include "files/media_files.h"
#include "files/office_files.h"
#include "files/pdf_files.h"
#include "files/text_picture.h"

#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QPainter>

#include <array>

#include <stdexcept>

namespace mklibrary {

namespace {

using Lines = QStringList;

const QList<Lines> &signTexts()
{
    static const QList<Lines> texts{
        {QStringLiteral("FARMERS MARKET"), QStringLiteral("Saturday 8am - 1pm"),
         QStringLiteral("Fresh bread and honey")},
        {QStringLiteral("WiFi: HarborGuest"), QStringLiteral("Password: sunny-otter-42")},
        {QStringLiteral("Receipt"), QStringLiteral("Coffee 4.50"), QStringLiteral("Croissant 3.25"),
         QStringLiteral("Total 7.75")},
        {QStringLiteral("Meeting notes"), QStringLiteral("Ship beta on Friday"),
         QStringLiteral("Review the budget")},
        {QStringLiteral("PLATFORM 4"), QStringLiteral("Departures to Riverside")},
        {QStringLiteral("Please do not feed the ducks")},
        {QStringLiteral("Parking permit 2023"), QStringLiteral("Zone B only")},
        {QStringLiteral("Recipe: lemon tart"), QStringLiteral("3 eggs, 2 lemons"),
         QStringLiteral("Bake 25 minutes")},
        {QStringLiteral("Gate B12"), QStringLiteral("Boarding 14:35")},
        {QStringLiteral("Happy Birthday Sam!")},
        {QStringLiteral("Library hours"), QStringLiteral("Mon-Fri 9-18"), QStringLiteral("Sat 10-14")},
        {QStringLiteral("CAUTION"), QStringLiteral("Wet floor")},
        {QStringLiteral("Room 4 whiteboard"), QStringLiteral("Q3 goals"),
         QStringLiteral("Hire two engineers")},
        {QStringLiteral("Menu of the day"), QStringLiteral("Tomato soup"), QStringLiteral("Grilled fish")},
        {QStringLiteral("Bus 42 to Harbor Street"), QStringLiteral("Every 15 minutes")},
        {QStringLiteral("Garage sale"), QStringLiteral("Sunday 9am"), QStringLiteral("12 Elm Street")},
        {QStringLiteral("Lost cat: Miso"), QStringLiteral("Call 555-0147")},
        {QStringLiteral("Concert tickets"), QStringLiteral("Row F Seat 12")},
        {QStringLiteral("Welcome to Springfield"), QStringLiteral("Population 30720")},
        {QStringLiteral("Locker code 4471")},
    };
    return texts;
}

const QList<Lines> &screenTexts()
{
    static const QList<Lines> texts{
        {QStringLiteral("Order confirmed"), QStringLiteral("Order number 88231"),
         QStringLiteral("Arrives Tuesday")},
        {QStringLiteral("Boarding pass"), QStringLiteral("Seat 14C"), QStringLiteral("Flight LV 204")},
        {QStringLiteral("Shopping list"), QStringLiteral("Oat milk"), QStringLiteral("Basil"),
         QStringLiteral("Batteries")},
        {QStringLiteral("Step count today"), QStringLiteral("12408 steps")},
        {QStringLiteral("Error 502"), QStringLiteral("Bad gateway"), QStringLiteral("Try again later")},
    };
    return texts;
}

const QList<QList<Lines>> &documentPages()
{
    static const QList<QList<Lines>> pages{
        {{QStringLiteral("Flight itinerary"), QStringLiteral("Booking reference QX7P2L"),
          QStringLiteral("Depart 09:15 Boston"), QStringLiteral("Arrive 12:40 Chicago")}},
        {{QStringLiteral("Quarterly report"), QStringLiteral("Revenue grew 12 percent")},
         {QStringLiteral("Outlook"), QStringLiteral("Hiring continues in the autumn")}},
        {{QStringLiteral("Wedding invitation"), QStringLiteral("Saturday 14 September"),
          QStringLiteral("Harbor Hall, 4pm")}},
        {{QStringLiteral("Lease renewal"), QStringLiteral("Monthly rent 1450 USD")},
         {QStringLiteral("Signatures"), QStringLiteral("Tenant and landlord")},
         {QStringLiteral("Appendix"), QStringLiteral("Inventory of furniture")}},
        {{QStringLiteral("Concert programme"), QStringLiteral("Part one: overture"),
          QStringLiteral("Part two: symphony")}},
    };
    return pages;
}

const QList<QList<Lines>> &scanPages()
{
    static const QList<QList<Lines>> pages{
        {{QStringLiteral("Rental agreement"), QStringLiteral("Tenant: Jordan Avery"),
          QStringLiteral("Monthly rent: 1450 USD")}},
        {{QStringLiteral("Invoice 2023-118"), QStringLiteral("Consulting services"),
          QStringLiteral("Amount due: 2300.00")},
         {QStringLiteral("Payment terms"), QStringLiteral("Due within 30 days")}},
        {{QStringLiteral("Vaccination record"), QStringLiteral("Dose 2 given on 14 May 2021")}},
        {{QStringLiteral("Tax statement 2022"), QStringLiteral("Total income 58200")}},
    };
    return pages;
}

const QList<QList<QStringList>> &wordParagraphs()
{
    static const QList<QList<QStringList>> documents{
        {{QStringLiteral("Meeting "), QStringLiteral("minutes")},
         {QStringLiteral("Attendees: "), QStringLiteral("Priya, "), QStringLiteral("Jordan")},
         {},
         {QStringLiteral("Next steps: ship the beta")}},
        {{QStringLiteral("Café menu")},
         {QStringLiteral("Crème brûlée – 6 €")},
         {QStringLiteral("Thé glacé – 3 €")}},
        {{QStringLiteral("Packing list for the hike")},
         {QStringLiteral("Water, "), QStringLiteral("map, "), QStringLiteral("snacks")}},
        {{QStringLiteral("Cover letter")},
         {QStringLiteral("Dear hiring team,")},
         {QStringLiteral("I am writing to apply.")}},
    };
    return documents;
}

struct LinkCase {
    std::optional<QString> originalUrl;
    std::optional<QString> url;
    QString title;
    int hops;
    bool urlFirst;
};

const QList<LinkCase> &linkCases()
{
    static const QList<LinkCase> cases{
        {QStringLiteral("https://exmpl.example/r/7Hq2"),
         QStringLiteral("https://www.example.org/recipes/lemon-tart"), QStringLiteral("Lemon tart"), 0, true},
        {QStringLiteral("https://video.example.com/watch?v=dQ9x&t=42s"),
         QStringLiteral("https://video.example.com/watch?v=dQ9x"), QStringLiteral("Sunset timelapse"), 2,
         false},
        {std::nullopt, QStringLiteral("https://example.net/maps/place/harbor-street"),
         QStringLiteral("Harbor Street"), 0, false},
        {QStringLiteral("https://example.com/articles/2024/spring-garden-guide"),
         QStringLiteral("https://example.com/articles/2024/spring-garden-guide"),
         QStringLiteral("Spring garden guide"), 0, false},
        {QStringLiteral("http://legacy.example.org/news?id=1234"),
         QStringLiteral("http://legacy.example.org/news?id=1234"), QStringLiteral("Old news"), 1, false},
        {QStringLiteral("https://example.com/t/caf%C3%A9-menu"),
         QStringLiteral("https://example.com/t/caf%C3%A9-menu"), QStringLiteral("Café menu"), 0, false},
        {QStringLiteral("https://shop.example.net/cart?item=42&size=M"),
         QStringLiteral("https://shop.example.net/cart?item=42&size=M"), QStringLiteral("Cart"), 0, true},
        {QStringLiteral("https://news.example.org/2023/05/city-marathon"),
         QStringLiteral("https://news.example.org/2023/05/city-marathon"), QStringLiteral("City marathon"), 3,
         false},
    };
    return cases;
}

QString joinedPages(const QList<Lines> &pages)
{
    QStringList lines;
    for (const Lines &page : pages)
        lines += page;
    return lines.join(u'\n');
}

bool writeBytes(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

AttachmentAsset picture(QString name, QString mime, QString uti, Lines lines,
                        std::function<bool(const QString &)> write)
{
    const QString text = lines.join(u'\n');
    return {std::move(name),
            std::move(mime),
            std::move(uti),
            QStringLiteral("read"),
            QStringLiteral("imageOcr"),
            text,
            std::nullopt,
            {},
            false,
            std::move(write)};
}

AttachmentAsset pdf(QString name, QString source, QString text, std::function<bool(const QString &)> write)
{
    return {std::move(name),
            QStringLiteral("application/pdf"),
            QStringLiteral("com.adobe.pdf"),
            QStringLiteral("read"),
            std::move(source),
            std::move(text),
            std::nullopt,
            {},
            false,
            std::move(write)};
}

AttachmentAsset unreadable(QString name, std::optional<QString> mime, QString uti,
                           std::function<bool(const QString &)> write)
{
    return {std::move(name), std::move(mime), std::move(uti), QStringLiteral("unsupported"),
            QString(),       QString(),       std::nullopt,   {},
            false,           std::move(write)};
}

// The text of a spreadsheet as rows of non-empty cells, worksheets in file-name order.
QString sheetText(const QList<files::Sheet> &sheets)
{
    QList<QPair<QString, int>> order;
    for (qsizetype i = 0; i < sheets.size(); ++i)
        order.append({QStringLiteral("sheet%1.xml").arg(i + 1), int(i)});
    std::sort(order.begin(), order.end());
    QStringList lines;
    for (const auto &entry : order) {
        for (const QList<files::SheetCell> &row : sheets.at(entry.second).rows) {
            QStringList cells;
            for (const files::SheetCell &cell : row)
                if (!cell.text.isEmpty())
                    cells.append(QString(cell.text).remove(u'|'));
            if (!cells.isEmpty())
                lines.append(cells.join(u'\t'));
        }
    }
    return lines.join(u'\n');
}

QList<files::Sheet> workbook(int n)
{
    using K = files::SheetCell::Kind;
    switch (n % 3) {
    case 0:
        return {{QStringLiteral("Budget"),
                 {{{K::Shared, QStringLiteral("Item")}, {K::Shared, QStringLiteral("Cost")}},
                  {{K::Shared, QStringLiteral("Rent")}, {K::Value, QStringLiteral("1450")}},
                  {{K::Inline, QStringLiteral("Groceries (inline)")}, {K::Value, QStringLiteral("412.5")}},
                  {},
                  {{K::Shared, QStringLiteral("Rent")}, {K::Value, QStringLiteral("1450")}}}},
                {QStringLiteral("Notes"), {{{K::RichShared, QStringLiteral("Paid |on time")}}}}};
    case 1: {
        QList<files::Sheet> sheets;
        for (int i = 1; i <= 11; ++i)
            sheets.append(
                {QStringLiteral("Month %1").arg(i),
                 {{{K::Shared, QStringLiteral("Month %1").arg(i)}, {K::Value, QString::number(100 * i)}}}});
        return sheets;
    }
    default:
        return {{QStringLiteral("Guests"),
                 {{{K::Shared, QStringLiteral("Name")}, {K::Shared, QStringLiteral("Coming")}},
                  {{K::Inline, QStringLiteral("Zoë")}, {K::Value, QStringLiteral("1")}},
                  {{K::Inline, QStringLiteral("Jürgen")}, {K::Value, QStringLiteral("0")}}}},
                {QStringLiteral("Empty"), {{}, {}}},
                {QStringLiteral("Menu"),
                 {{{K::Shared, QStringLiteral("Soup")}, {K::Shared, QStringLiteral("Bread")}}}}};
    }
}

} // namespace

AttachmentAsset photoWithText(int n)
{
    const Lines lines = signTexts().at(n % signTexts().size());
    return picture(QStringLiteral("IMG_%1.jpeg").arg(1000 + 37 * n), QStringLiteral("image/jpeg"),
                   QStringLiteral("public.jpeg"), lines, [lines, n](const QString &path) {
                       return files::writeImage(files::renderPhoto(lines, quint64(n) * 7 + 1), path, "jpeg");
                   });
}

AttachmentAsset photoWithoutText(int n)
{
    return picture(QStringLiteral("IMG_%1.jpeg").arg(3000 + 41 * n), QStringLiteral("image/jpeg"),
                   QStringLiteral("public.jpeg"), {}, [n](const QString &path) {
                       return files::writeImage(files::renderPhoto({}, quint64(n) * 13 + 5), path, "jpeg");
                   });
}

AttachmentAsset screenshot(int n)
{
    const Lines lines = screenTexts().at(n % screenTexts().size());
    return picture(QStringLiteral("Screenshot 2023-04-%1 at 10.15.%2.png").arg(10 + n % 18).arg(10 + n % 50),
                   QStringLiteral("image/png"), QStringLiteral("public.png"), lines,
                   [lines, n](const QString &path) {
                       return files::writeImage(files::renderScreenshot(lines, quint64(n) + 11), path, "png");
                   });
}

AttachmentAsset heicPhoto(int n)
{
    const Lines lines = signTexts().at((n * 3 + 4) % signTexts().size());
    return picture(QStringLiteral("IMG_%1.HEIC").arg(5000 + 17 * n), QStringLiteral("image/heic"),
                   QStringLiteral("public.heic"), lines, [lines, n](const QString &path) {
                       return files::writeHeic(files::renderPhoto(lines, quint64(n) * 19 + 3), path);
                   });
}

AttachmentAsset webpPicture(int n)
{
    const Lines lines = signTexts().at((n * 5 + 9) % signTexts().size());
    return picture(QStringLiteral("image_%1.webp").arg(n + 1), QStringLiteral("image/webp"),
                   QStringLiteral("org.webmproject.webp"), lines, [lines, n](const QString &path) {
                       return files::writeImage(files::renderPhoto(lines, quint64(n) * 23 + 9), path, "webp",
                                                80);
                   });
}

AttachmentAsset textPdf(int n)
{
    const QList<Lines> pages = documentPages().at(n % documentPages().size());
    QList<files::PdfPage> layout;
    for (const Lines &page : pages)
        layout.append({page, false});
    const QString name =
        pages.first().first() + (n >= documentPages().size() ? QStringLiteral(" (%1)").arg(n) : QString());
    return pdf(name + QStringLiteral(".pdf"), QStringLiteral("pdfTextLayer"), joinedPages(pages),
               [layout, name](const QString &path) { return files::writePdf(path, layout, name); });
}

AttachmentAsset scannedPdf(int n)
{
    const QList<Lines> pages = scanPages().at(n % scanPages().size());
    QList<files::PdfPage> layout;
    for (const Lines &page : pages)
        layout.append({page, true});
    const QString name = QStringLiteral("Scan 2021-05-%1").arg(10 + n, 2, 10, QLatin1Char('0'));
    return pdf(name + QStringLiteral(".pdf"), QStringLiteral("pdfOcr"), joinedPages(pages),
               [layout, name](const QString &path) { return files::writePdf(path, layout, name); });
}

AttachmentAsset mixedPdf(int n)
{
    const QList<Lines> pages{{QStringLiteral("Application form"), QStringLiteral("Part A: personal details")},
                             {QStringLiteral("Signed copy"), QStringLiteral("Reference %1").arg(4400 + n)},
                             {QStringLiteral("Part C: declarations"), QStringLiteral("Thank you")}};
    const QList<files::PdfPage> layout{{pages.at(0), false}, {pages.at(1), true}, {pages.at(2), false}};
    const QString name = QStringLiteral("Application %1").arg(n + 1);
    return pdf(name + QStringLiteral(".pdf"), QStringLiteral("pdfMixed"), joinedPages(pages),
               [layout, name](const QString &path) { return files::writePdf(path, layout, name); });
}

AttachmentAsset lockedPdf(int n)
{
    const QString name = QStringLiteral("Payslip %1").arg(n + 1);
    AttachmentAsset asset =
        pdf(name + QStringLiteral(".pdf"), QString(), QString(), [name](const QString &path) {
            const QString plain = path + QStringLiteral(".unlocked");
            if (!files::writePdf(
                    plain, {{{QStringLiteral("Payslip"), QStringLiteral("Net pay 3120.00")}, false}}, name))
                return false;
            const QString failure = files::lockPdf(plain, path, QStringLiteral("larkvault"));
            QFile::remove(plain);
            if (!failure.isEmpty())
                throw std::runtime_error(failure.toStdString());
            return true;
        });
    asset.expectedRead = QStringLiteral("passwordProtected");
    return asset;
}

AttachmentAsset wordDocument(int n)
{
    const QList<QStringList> paragraphs = wordParagraphs().at(n % wordParagraphs().size());
    QStringList lines;
    for (const QStringList &runs : paragraphs)
        if (!runs.join(QString()).isEmpty())
            lines.append(runs.join(QString()));
    return {lines.first() + (n >= wordParagraphs().size() ? QStringLiteral(" %1").arg(n) : QString()) +
                QStringLiteral(".docx"),
            QStringLiteral("application/vnd.openxmlformats-officedocument.wordprocessingml.document"),
            QStringLiteral("org.openxmlformats.wordprocessingml.document"),
            QStringLiteral("read"),
            QStringLiteral("docx"),
            lines.join(u'\n'),
            std::nullopt,
            {},
            false,
            [paragraphs](const QString &path) { return files::writeDocx(path, paragraphs); }};
}

AttachmentAsset spreadsheet(int n)
{
    const QList<files::Sheet> sheets = workbook(n);
    return {QStringLiteral("%1 %2.xlsx").arg(sheets.first().name).arg(2021 + n),
            QStringLiteral("application/vnd.openxmlformats-officedocument.spreadsheetml.sheet"),
            QStringLiteral("org.openxmlformats.spreadsheetml.sheet"),
            QStringLiteral("read"),
            QStringLiteral("xlsx"),
            sheetText(sheets),
            std::nullopt,
            {},
            false,
            [sheets](const QString &path) { return files::writeXlsx(path, sheets); }};
}

AttachmentAsset movie(int n)
{
    const QString caption = QStringLiteral("Clip %1").arg(n + 1);
    return unreadable(QStringLiteral("IMG_%1.MOV").arg(7000 + 29 * n), QStringLiteral("video/quicktime"),
                      QStringLiteral("com.apple.quicktime-movie"), [caption](const QString &path) {
                          QList<QImage> frames;
                          for (int i = 0; i < 8; ++i)
                              frames.append(files::renderVideoFrame(caption, i, 8));
                          return files::writeQuickTimeMovie(path, frames, 4);
                      });
}

AttachmentAsset voiceNote(int n)
{
    AttachmentAsset asset =
        unreadable(QStringLiteral("Audio Message.caf"), QStringLiteral("audio/x-caf"),
                   QStringLiteral("com.apple.coreaudio-format"), [n](const QString &path) {
                       return files::writeCafAudio(path, 1.5 + 0.5 * (n % 3), 220 + 40 * (n % 5));
                   });
    asset.audioMessage = true;
    return asset;
}

AttachmentAsset contactCard(int n)
{
    const QString name = n % 2 ? QStringLiteral("Lucas Martin") : QStringLiteral("Chris Park");
    const QByteArray card =
        QStringLiteral(
            "BEGIN:VCARD\r\nVERSION:3.0\r\nFN:%1\r\nTEL;TYPE=CELL:+1 415 555 0131\r\nEND:VCARD\r\n")
            .arg(name)
            .toUtf8();
    return unreadable(name + QStringLiteral(".vcf"), QStringLiteral("text/vcard"),
                      QStringLiteral("public.vcard"),
                      [card](const QString &path) { return writeBytes(path, card); });
}

AttachmentAsset linkPreview(int n, const QString &guid)
{
    const LinkCase &link = linkCases().at(n % linkCases().size());
    chatdb::LinkPreview preview{link.originalUrl,          link.url,  link.title,
                                QStringLiteral("example"), link.hops, link.urlFirst};
    const QByteArray archive = chatdb::sharedLinkArchive(preview);
    AttachmentAsset asset = unreadable(guid + QStringLiteral(".pluginPayloadAttachment"), std::nullopt,
                                       QStringLiteral("com.apple.messages.MSMessageExtensionBalloonPlugin"),
                                       [archive](const QString &path) { return writeBytes(path, archive); });
    asset.sharedLinkUrl = link.originalUrl ? link.originalUrl : link.url;
    asset.payload = archive;
    return asset;
}

AttachmentAsset sticker(int n)
{
    static const std::array<QColor, 4> colours{QColor(0xF2, 0x9E, 0x4C), QColor(0x5B, 0xB3, 0x8A),
                                               QColor(0x6C, 0x8E, 0xEF), QColor(0xE0, 0x5A, 0x8A)};
    const QColor colour = colours.at(size_t(n) % colours.size());
    return unreadable(QStringLiteral("sticker-%1.png").arg(n + 1), QStringLiteral("image/png"),
                      QStringLiteral("public.png"), [colour](const QString &path) {
                          QImage image(96, 96, QImage::Format_ARGB32);
                          image.fill(Qt::transparent);
                          QPainter painter(&image);
                          painter.setRenderHint(QPainter::Antialiasing);
                          painter.setBrush(colour);
                          painter.setPen(QPen(Qt::white, 6));
                          painter.drawEllipse(image.rect().adjusted(6, 6, -6, -6));
                          painter.end();
                          return files::writeImage(image, path, "png");
                      });
}

QString attachmentKindOf(const QString &fileName)
{
    const QString name = fileName.section(u'/', -1);
    const QString extension = name.contains(u'.') ? name.section(u'.', -1).toLower() : QString();
    static const QStringList photos{QStringLiteral("png"),  QStringLiteral("jpg"),  QStringLiteral("jpeg"),
                                    QStringLiteral("heic"), QStringLiteral("heif"), QStringLiteral("gif"),
                                    QStringLiteral("tif"),  QStringLiteral("tiff"), QStringLiteral("webp")};
    if (photos.contains(extension))
        return QStringLiteral("photo");
    if (extension == u"pdf")
        return QStringLiteral("pdf");
    if (extension == u"docx")
        return QStringLiteral("word");
    if (extension == u"xlsx")
        return QStringLiteral("excel");
    return {};
}

} // namespace mklibrary
