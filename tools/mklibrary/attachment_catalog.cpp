/*
 * Builds the list of attachment rows and the assets they point to by index, so several rows can
 * share one file. A builder first takes a fixed opening sequence, then whole rounds of common
 * kinds until enough rows exist. The list is then cut to the requested length or, if still too
 * short, filled by cycling through files already in it. Numbers come from running counters, so the
 * order of the add calls decides which asset each row gets.
 */
#include "mklibrary/attachment_catalog.h"

#include <QHash>

namespace mklibrary {

namespace {

using Shape = AttachmentSlot::Shape;

// How the catalog grows: each step adds one row, usually with a new asset.
class CatalogBuilder {
public:
    explicit CatalogBuilder(const std::function<QString(int)> &linkGuid) : linkGuid_(linkGuid) {}

    int add(AttachmentAsset asset, Shape shape = Shape::Present, bool forwarded = false)
    {
        catalog_.assets.append(std::move(asset));
        const int index = int(catalog_.assets.size() - 1);
        catalog_.rows.append({index, shape, forwarded});
        return index;
    }

    // Adds a row but no asset; the index must be one that add() returned earlier.
    void repeat(int asset) { catalog_.rows.append({asset, Shape::Present, false}); }
    int link()
    {
        // One number goes to both the GUID callback and the preview, which keeps the two matched.
        const int n = links_++;
        return add(linkPreview(n, linkGuid_(n)));
    }
    // A kind not seen before starts at 0, and each kind counts on its own, so an extra PDF never
    // shifts the photo numbers.
    int count(const char *kind) { return counters_[QLatin1String(kind)]++; }

    // Empties the builder, so call it last.
    AttachmentCatalog take() { return std::move(catalog_); }
    qsizetype rowCount() const { return catalog_.rows.size(); }

private:
    std::function<QString(int)> linkGuid_;
    AttachmentCatalog catalog_;
    QHash<QString, int> counters_;
    int links_ = 0;
};

// The kinds in the order they should appear when only a few rows are wanted.
void addEveryKindOnce(CatalogBuilder &b)
{
    const int photo = b.add(photoWithText(b.count("photo")));
    b.add(textPdf(b.count("pdf")));
    b.add(scannedPdf(b.count("scan")));
    b.add(mixedPdf(b.count("mixed")));
    b.add(lockedPdf(b.count("locked")));
    b.add(wordDocument(b.count("word")));
    b.add(spreadsheet(b.count("sheet")));
    b.add(heicPhoto(b.count("heic")));
    b.add(webpPicture(b.count("webp")));
    b.add(screenshot(b.count("screen")));
    b.link();
    b.add(movie(b.count("movie")));
    b.add(voiceNote(b.count("voice")));
    b.add(photoWithText(b.count("photo")), Shape::Missing);
    b.repeat(photo); // the same photo sent again
    b.repeat(photo);
    b.link();
    b.add(spreadsheet(b.count("sheet")));
    b.add(wordDocument(b.count("word")));
    b.add(textPdf(b.count("pdf")), Shape::Anonymous);
    b.add(photoWithText(b.count("photo")), Shape::NoFilename);
    b.add(photoWithText(b.count("photo")), Shape::Present, true);
    b.link();
    b.add(textPdf(b.count("pdf")), Shape::Missing);
    b.add(movie(b.count("movie")), Shape::Missing);
    b.add(photoWithoutText(b.count("plain")));
    b.add(contactCard(b.count("card")));
    b.add(spreadsheet(b.count("sheet")));
}

// One round of the common kinds, weighted like a real library: mostly photos.
void addRound(CatalogBuilder &b, int round)
{
    for (int i = 0; i < 6; ++i)
        b.add(photoWithText(b.count("photo")));
    b.add(photoWithoutText(b.count("plain")));
    b.add(screenshot(b.count("screen")));
    b.link();
    b.add(textPdf(b.count("pdf")));
    if (round % 2 == 0) {
        b.add(scannedPdf(b.count("scan")));
        b.add(wordDocument(b.count("word")));
        b.add(photoWithText(b.count("photo")), Shape::Missing);
    } else {
        b.add(webpPicture(b.count("webp")));
        b.add(heicPhoto(b.count("heic")));
        b.add(voiceNote(b.count("voice")));
    }
    // Rounds 1, 5, 9 and so on, which are all odd: these add 15 rows, the others 13.
    if (round % 4 == 1) {
        b.add(mixedPdf(b.count("mixed")));
        b.add(movie(b.count("movie")));
    }
}

constexpr int kDistinctRows = 150; // rows beyond this reuse earlier files

} // namespace

AttachmentCatalog buildAttachmentCatalog(int rows, const std::function<QString(int)> &linkGuid)
{
    CatalogBuilder builder(linkGuid);
    addEveryKindOnce(builder);
    // Rounds are added whole and can overshoot: the opening gives 28 rows, nine rounds bring 149,
    // and the tenth ends at 164.
    for (int round = 0; builder.rowCount() < qMin(rows, kDistinctRows); ++round)
        addRound(builder, round);
    AttachmentCatalog catalog = builder.take();
    // Cuts rows only; assets keep their indexes, and some may be left with no row.
    catalog.rows.resize(qMin<qsizetype>(rows, catalog.rows.size()));

    // The shared pool: every further row carries one of the files already on disk.
    QList<int> pool;
    for (const AttachmentSlot &slot : catalog.rows)
        if (slot.shape == Shape::Present && !catalog.assets.at(slot.asset).sharedLinkUrl &&
            !pool.contains(slot.asset))
            pool.append(slot.asset);
    // Wraps around the pool in order of first appearance.
    for (qsizetype i = 0; catalog.rows.size() < rows && !pool.isEmpty(); ++i)
        catalog.rows.append({pool.at(i % pool.size()), Shape::Present, false});
    return catalog;
}

} // namespace mklibrary
