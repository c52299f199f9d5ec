#pragma once

#include "services/export/pdf_emoji_text.h"
#include "services/export/pdf_styles.h"

#include <QColor>
#include <QList>
#include <QMarginsF>
#include <QSizeF>
#include <QString>

#include <memory>
#include <vector>

class QPainter;
class QPagedPaintDevice;
class QTextDocument;

// A block's frame: fill, padding, space above and the rule along its bottom edge.
struct PdfBox {
    QColor fill{};
    QMarginsF padding{};
    double marginTop = 0;
    bool bottomRule = false;
};

// Blocks flowing down A4 pages under a header (the title and the metadata box on the
// first page, the title and "Page N of M" on later ones) and above a footer. A block
// is never split; one that does not fit the rest of a page starts the next. Blocks
// are measured when added and laid out again when painted, so no page's text is
// kept in memory. Lives on one thread.
class PdfFlowDocument {
public:
    PdfFlowDocument(QPagedPaintDevice *device, const PdfStyles &styles, PdfEmojiPictures emoji, QString title,
                    QString metadata);
    ~PdfFlowDocument();

    void addText(const QString &text, const QTextCharFormat &style, const PdfBox &box);
    // The picture is read when painted; when it cannot be, the placeholder text
    // takes its place.
    void addPicture(const QString &path, const QSizeF &drawSize, const QString &placeholder,
                    const PdfBox &box);
    void addSpace(double height, const PdfBox &box);

    qsizetype blockCount() const;

    // Paints every page; false with the reason when the device cannot be painted on.
    bool paint(QString *error);

private:
    struct Block;
    struct Placed {
        qsizetype block;
        double top;
    };

    std::unique_ptr<QTextDocument> document(const QString &text, const QTextCharFormat &style,
                                            double width) const;
    double innerWidth(const PdfBox &box) const;
    QList<QList<Placed>> paginate() const;
    void paintFirstHeader(QPainter &painter) const;
    void paintLaterHeader(QPainter &painter, int page, int pages) const;
    void paintFooter(QPainter &painter, int page, int pages) const;
    void paintBlock(QPainter &painter, const Block &block, double top) const;
    QString pageLabel(int page, int pages) const;

    QPagedPaintDevice *device_;
    PdfStyles styles_;
    PdfEmojiPictures emoji_;
    QString title_;
    QString metadata_;
    std::vector<Block> blocks_;
    double firstHeaderHeight_ = 0;
    double laterHeaderHeight_ = 0;
    double footerHeight_ = 0;
};
