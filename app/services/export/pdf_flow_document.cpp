/*
 * Lays out titled, paged text and pictures on a paged device. Adding a block records its height;
 * paginate() turns those heights, with the header and footer heights fixed in the constructor,
 * into pages and tops, and paint() draws them in that order. Text is laid out by document() both
 * when measured and when painted, with the same style and width, so the recorded heights still
 * hold at painting. Blocks have to be added before paint(), which paginates once at its start.
 */
#include "services/export/pdf_flow_document.h"

#include "services/export/pdf_export_helpers.h"
#include "services/platform/picture_decoding.h"

#include <QAbstractTextDocumentLayout>
#include <QDebug>
#include <QFontMetricsF>
#include <QPagedPaintDevice>
#include <QPainter>
#include <QTextCursor>
#include <QTextDocument>

namespace {

using Helpers = PdfExportHelpers;

constexpr double kContentWidth = Helpers::kPageWidth - 2 * Helpers::kMargin;
// These gaps count both in the header heights summed by the constructor and in the painting, so
// changing one moves the body along with the header.
constexpr double kTitleGap = 8;
constexpr double kMetadataPadding = 8;
constexpr double kMetadataRadius = 4;
constexpr double kDividerGap = 4;
constexpr double kDividerHeight = 1;
constexpr double kLaterHeaderGap = 8;
constexpr double kRuleWidth = 0.5;

const QColor kMetadataFill = QColor::fromRgbF(0.961, 0.961, 0.961);
const QColor kDividerColour = QColor::fromRgbF(0.620, 0.620, 0.620);
const QColor kRuleColour = QColor::fromRgbF(0.878, 0.878, 0.878);

double heightOf(const QTextDocument &document)
{
    return document.documentLayout()->documentSize().height();
}

// drawContents() paints from the origin, so the painter is moved there and restored for the next
// caller.
void drawDocument(QPainter &painter, QTextDocument &document, double x, double y)
{
    painter.save();
    painter.translate(x, y);
    document.drawContents(&painter);
    painter.restore();
}

} // namespace

struct PdfFlowDocument::Block {
    enum class Kind { text, picture, space };
    Kind kind = Kind::text;
    QString text{}; // the words, or a picture's placeholder
    // Not owned: a format passed to addText() must outlive the last paint(). Null for spaces,
    // which draw no text.
    const QTextCharFormat *style = nullptr;
    QString picturePath{};
    QSizeF pictureSize{};
    PdfBox box{};
    double contentHeight = 0;

    // Leaves marginTop out, so the fill and the rule do not cover it; paginate() adds it
    // separately.
    double outerHeight() const { return box.padding.top() + contentHeight + box.padding.bottom(); }
};

PdfFlowDocument::PdfFlowDocument(QPagedPaintDevice *device, const PdfStyles &styles, PdfEmojiPictures emoji,
                                 QString title, QString metadata)
    : device_(device), styles_(styles), emoji_(std::move(emoji)), title_(std::move(title)),
      metadata_(std::move(metadata))
{
    // Has to add up the same parts as paintFirstHeader() draws. The fixed ones come to 8 + 16 + 4
    // + 1 + 4 = 33; the last 4 is not painted but keeps the first block off the divider.
    firstHeaderHeight_ =
        heightOf(*document(title_, styles_.title, kContentWidth)) + kTitleGap +
        heightOf(*document(metadata_, styles_.metadata, kContentWidth - 2 * kMetadataPadding)) +
        2 * kMetadataPadding + kDividerGap + kDividerHeight + kDividerGap;
    const double labelHeight = QFontMetricsF(styles_.laterHeader.font(), device_).height();
    // The page count is not known yet, so room is reserved for "Page 10000 of 9999". Shorter
    // labels leave the painted title more width, so it should need no more lines than were
    // measured here.
    const double titleWidth =
        kContentWidth -
        QFontMetricsF(styles_.laterHeader.font(), device_).horizontalAdvance(pageLabel(9999, 9999));
    laterHeaderHeight_ =
        std::max(labelHeight, heightOf(*document(title_, styles_.laterHeader, titleWidth))) + kLaterHeaderGap;
    footerHeight_ = QFontMetricsF(styles_.footer.font(), device_).height();
}

// Defined here because Block is complete here, while the header has just its declaration, too
// little to destroy the vector.
PdfFlowDocument::~PdfFlowDocument() = default;

qsizetype PdfFlowDocument::blockCount() const
{
    return qsizetype(blocks_.size());
}

std::unique_ptr<QTextDocument> PdfFlowDocument::document(const QString &text, const QTextCharFormat &style,
                                                         double width) const
{
    auto document = std::make_unique<QTextDocument>();
    // Measured in the writer's own units, or text comes out at the screen's scale.
    document->documentLayout()->setPaintDevice(device_);
    // Qt's default margin would add to the measured height and shift the text away from its
    // padding.
    document->setDocumentMargin(0);
    document->setDefaultFont(style.font());
    document->setTextWidth(width);
    QTextCursor cursor(document.get());
    PdfEmojiText::build(cursor, text, emoji_, style);
    return document;
}

double PdfFlowDocument::innerWidth(const PdfBox &box) const
{
    return kContentWidth - box.padding.left() - box.padding.right();
}

void PdfFlowDocument::addText(const QString &text, const QTextCharFormat &style, const PdfBox &box)
{
    Block block{.kind = Block::Kind::text, .text = text, .style = &style, .box = box};
    // The layout is discarded once its height is known; paintBlock() builds it again at the same
    // width.
    block.contentHeight = heightOf(*document(text, style, innerWidth(box)));
    blocks_.push_back(std::move(block));
}

void PdfFlowDocument::addPicture(const QString &path, const QSizeF &drawSize, const QString &placeholder,
                                 const PdfBox &box)
{
    // The height comes from drawSize, so the file is not touched here and page breaks do not
    // depend on whether it can be decoded.
    blocks_.push_back({.kind = Block::Kind::picture,
                       .text = placeholder,
                       .style = &styles_.placeholder,
                       .picturePath = path,
                       .pictureSize = drawSize,
                       .box = box,
                       .contentHeight = drawSize.height()});
}

void PdfFlowDocument::addSpace(double height, const PdfBox &box)
{
    // A space still gets its box's fill and rule when painted.
    blocks_.push_back({.kind = Block::Kind::space, .box = box, .contentHeight = height});
}

QList<QList<PdfFlowDocument::Placed>> PdfFlowDocument::paginate() const
{
    // The lower limit of the body, which is also the top of the footer line in paintFooter().
    const double bottom = Helpers::kPageHeight - Helpers::kMargin - footerHeight_;
    const auto bodyTop = [this](qsizetype page) {
        return Helpers::kMargin + (page == 0 ? firstHeaderHeight_ : laterHeaderHeight_);
    };
    // Starting with one page means a document without blocks still gets its header and footer.
    QList<QList<Placed>> pages(1);
    double y = bodyTop(0);
    for (qsizetype i = 0; i < qsizetype(blocks_.size()); ++i) {
        const Block &block = blocks_[size_t(i)];
        // The top margin counts towards the fit. With bottom at 700 and y at 650, a block needing
        // 50 stays and one needing 51 moves on.
        const double needed = block.box.marginTop + block.outerHeight();
        // A block taller than a whole page is placed on a page of its own.
        if (y + needed > bottom && !pages.last().isEmpty()) {
            pages.append(QList<Placed>());
            y = bodyTop(pages.size() - 1);
        }
        // The margin is kept even at the top of a page. With y at 100, a margin of 4 and an outer
        // height of 20, the frame starts at 104 and y becomes 124.
        pages.last().append({i, y + block.box.marginTop});
        y += needed;
    }
    return pages;
}

// error is written on failure alone and must not be null.
bool PdfFlowDocument::paint(QString *error)
{
    // Paginating first makes the total known for the "of M" on page one.
    const QList<QList<Placed>> pages = paginate();
    QPainter painter;
    if (!painter.begin(device_)) {
        *error = QStringLiteral("the PDF writer could not start");
        return false;
    }
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    const int pageCount = int(pages.size());
    for (int page = 0; page < pageCount; ++page) {
        // begin() has already opened the first page.
        if (page > 0)
            device_->newPage();
        if (page == 0)
            paintFirstHeader(painter);
        else
            paintLaterHeader(painter, page, pageCount);
        for (const Placed &placed : pages.at(page))
            paintBlock(painter, blocks_[size_t(placed.block)], placed.top);
        paintFooter(painter, page, pageCount);
    }
    // end() completes the output, so a failure at that point is reported too.
    if (!painter.end()) {
        *error = QStringLiteral("the PDF writer could not finish");
        return false;
    }
    return true;
}

void PdfFlowDocument::paintFirstHeader(QPainter &painter) const
{
    double y = Helpers::kMargin;
    const auto title = document(title_, styles_.title, kContentWidth);
    drawDocument(painter, *title, Helpers::kMargin, y);
    y += heightOf(*title) + kTitleGap;

    const auto metadata = document(metadata_, styles_.metadata, kContentWidth - 2 * kMetadataPadding);
    const double boxHeight = heightOf(*metadata) + 2 * kMetadataPadding;
    // The pen stays off after this method. paintFooter() sets its own, without which drawText()
    // would draw nothing.
    painter.setPen(Qt::NoPen);
    painter.setBrush(kMetadataFill);
    // Drawn before the metadata text so that the fill lies beneath it.
    painter.drawRoundedRect(QRectF(Helpers::kMargin, y, kContentWidth, boxHeight), kMetadataRadius,
                            kMetadataRadius);
    drawDocument(painter, *metadata, Helpers::kMargin + kMetadataPadding, y + kMetadataPadding);
    y += boxHeight + kDividerGap;

    painter.fillRect(QRectF(Helpers::kMargin, y, kContentWidth, kDividerHeight), kDividerColour);
}

void PdfFlowDocument::paintLaterHeader(QPainter &painter, int page, int pages) const
{
    const QString label = pageLabel(page, pages);
    const QFontMetricsF metrics(styles_.laterHeader.font(), device_);
    const double labelWidth = metrics.horizontalAdvance(label);
    // Wraps beside the actual label, not the wide one reserved in the constructor.
    const auto title = document(title_, styles_.laterHeader, kContentWidth - labelWidth);
    drawDocument(painter, *title, Helpers::kMargin, Helpers::kMargin);
    painter.setFont(styles_.laterHeader.font());
    painter.setPen(styles_.laterHeader.foreground().color());
    // drawText() takes the baseline, hence the ascent; it puts the label's top level with the
    // title's.
    painter.drawText(
        QPointF(Helpers::kMargin + kContentWidth - labelWidth, Helpers::kMargin + metrics.ascent()), label);
}

void PdfFlowDocument::paintFooter(QPainter &painter, int page, int pages) const
{
    const QString text = pageLabel(page, pages) + QStringLiteral("  |  Exported by Larkvault");
    const QFontMetricsF metrics(styles_.footer.font(), device_);
    painter.setFont(styles_.footer.font());
    painter.setPen(styles_.footer.foreground().color());
    const double top = Helpers::kPageHeight - Helpers::kMargin - footerHeight_;
    painter.drawText(
        QPointF(Helpers::kMargin + kContentWidth - metrics.horizontalAdvance(text), top + metrics.ascent()),
        text);
}

// top is the frame's top as paginate() placed it, below the margin.
void PdfFlowDocument::paintBlock(QPainter &painter, const Block &block, double top) const
{
    const QRectF frame(Helpers::kMargin, top, kContentWidth, block.outerHeight());
    if (block.box.fill.isValid())
        painter.fillRect(frame, block.box.fill);
    // Lies inside the frame's last 0.5 units, over the fill, so it adds no height.
    if (block.box.bottomRule)
        painter.fillRect(QRectF(frame.left(), frame.bottom() - kRuleWidth, frame.width(), kRuleWidth),
                         kRuleColour);
    const double x = frame.left() + block.box.padding.left();
    const double y = top + block.box.padding.top();
    const double width = innerWidth(block.box);
    switch (block.kind) {
    case Block::Kind::text:
        drawDocument(painter, *document(block.text, *block.style, width), x, y);
        break;
    case Block::Kind::picture: {
        QString reason;
        // Decoded while its page is painted and released at the end of this case, so the pictures
        // are not all held at once.
        const QImage picture =
            PictureDecoding::decode(block.picturePath, Helpers::kAttachmentResamplePixels, &reason);
        // An unreadable picture does not fail the export: the placeholder is drawn from the top of
        // the space reserved for it.
        if (picture.isNull()) {
            qDebug().noquote() << "PDF: image decode failed for " + block.picturePath + ": " + reason;
            drawDocument(painter, *document(block.text, *block.style, width), x, y);
            break;
        }
        const QSizeF size = block.pictureSize;
        // The picture as documents keep it, JPEG at quality 85. Qt's writer takes pixels
        // only and compresses them again itself.
        const QImage stored = QImage::fromData(Helpers::documentJpeg(picture), "JPEG");
        // Centred across the inner width: a picture 300 wide in 400 starts 50 in. If the JPEG
        // cannot be read back, the flattened pixels are drawn instead.
        painter.drawImage(QRectF(x + (width - size.width()) / 2, y, size.width(), size.height()),
                          stored.isNull() ? PictureDecoding::flattened(picture) : stored);
        break;
    }
    case Block::Kind::space:
        break;
    }
}

// page counts from zero: 0 of 3 gives "Page 1 of 3".
QString PdfFlowDocument::pageLabel(int page, int pages) const
{
    return QStringLiteral("Page ") + QString::number(page + 1) + QStringLiteral(" of ") +
           QString::number(pages);
}
