/*
 * Turns one attachment path into an AttachmentReadOutcome. read() picks the route by the file's
 * kind: Word and Excel documents are loaded and parsed on a worker, while photos and PDFs go to
 * the host over a method channel once a worker has found the file. A PDF takes up to two host
 * calls, pdfText for the text layer and recognizePdfPages for the pages that came back blank, and
 * their results are merged by page index. Whichever step fails, the future from read() still ends
 * with an outcome, so callers look at its kind.
 */
#include "services/index/attachment_text_extractor.h"

#include "method_channel.h"
#include "models/attachment_kind.h"
#include "services/platform/attachment_file.h"

#include <QCoreApplication>
#include <QDebug>
#include <QFileInfo>
#include <QtConcurrent/QtConcurrentRun>

#include <algorithm>

using embedding::EncodableList;
using embedding::EncodableMap;
using embedding::EncodableValue;
using embedding::MethodResult;

namespace {

AttachmentReadOutcome outcome(AttachmentReadKind kind)
{
    return AttachmentReadOutcome::of(kind);
}

QFuture<AttachmentReadOutcome> ready(AttachmentReadOutcome value)
{
    return QtFuture::makeReadyFuture(std::move(value));
}

// The part after the last slash: "/a/b/c.pdf" gives "c.pdf", and a path without a slash comes back
// whole.
QString baseName(const QString &path)
{
    return path.section(QLatin1Char('/'), -1);
}

AttachmentReadOutcome failed(const QString &path, const QString &error)
{
    qWarning().noquote() << "AttachmentTextExtractor: failed for" << baseName(path) + QLatin1Char(':') << error;
    return outcome(AttachmentReadKind::couldNotOpen);
}

// A call that did not succeed is reported; a null reply is just "nothing".
const EncodableValue *replyOf(const MethodResult &result, const QString &path)
{
    // failed() is called here for its log line only; the outcome it returns is dropped, and the
    // caller chooses one from the pointer.
    if (!result.isSuccess())
        failed(path, VisionOcr::describeFailure(result));
    return result.successValue();
}

QStringList pageTextsOf(const EncodableValue &reply)
{
    QStringList texts;
    const EncodableValue *pages = reply.find("pages");
    if (!pages || !pages->toList())
        return texts;
    // A page without usable text still adds an empty string, so that list positions stay equal to
    // page indexes; leaving it out would shift the later pages in the merge.
    for (const EncodableValue &page : *pages->toList())
        texts.append(page.toText().value_or(QString()));
    return texts;
}

AttachmentReadOutcome recognisedPdf(const EncodableValue &reply, const QStringList &pageTexts,
                                    const QList<int> &blankPages)
{
    std::map<int, QString> recognised;
    std::optional<double> lowest;
    const EncodableValue *pages = reply.find("pages");
    int i = 0;
    for (const EncodableValue &element : pages && pages->toList() ? *pages->toList() : EncodableList()) {
        if (!element.toMap())
            continue;
        // A result belongs to the requested page at the same position unless it names its own
        // page, which wins. With blankPages {2, 5}, the second map is page 5 when it carries no
        // "page" entry.
        int index = i < blankPages.size() ? blankPages[i] : i;
        ++i;
        if (const EncodableValue *page = element.find("page"); page && page->toInt())
            index = static_cast<int>(*page->toInt());
        QStringList lines;
        for (const OcrObservation &observation : VisionOcr::observationsOf(element)) {
            lines.append(observation.text);
            // value_or seeds the minimum with the observation itself, so the lowest confidence
            // stays absent when no page yields an observation.
            lowest = std::min(lowest.value_or(observation.confidence), observation.confidence);
        }
        if (!lines.isEmpty())
            recognised[index] = lines.join(QLatin1Char('\n'));
    }
    const bool anyOwnText = std::any_of(pageTexts.cbegin(), pageTexts.cend(),
                                        [](const QString &text) { return !text.trimmed().isEmpty(); });
    // pdfMixed means that at least one page had text of its own, even if recognition then found
    // nothing on the others.
    return AttachmentReadOutcome::readText(
        {AttachmentTextExtractor::mergePageTexts(pageTexts, recognised),
         anyOwnText ? AttachmentTextSource::pdfMixed : AttachmentTextSource::pdfOcr, lowest});
}

} // namespace

bool AttachmentTextExtractor::isSupported(const QString &path)
{
    return attachmentKindOf(path).has_value();
}

QFuture<AttachmentReadOutcome> AttachmentTextExtractor::read(const QString &path) const
{
    const auto kind = attachmentKindOf(path);
    if (!kind)
        return ready(outcome(AttachmentReadKind::unsupported));
    QFuture<AttachmentReadOutcome> reading;
    if (*kind == AttachmentKind::word || *kind == AttachmentKind::excel) {
        reading = QtConcurrent::run(&AttachmentTextExtractor::readOfficeDocument, path);
    } else {
        // The host is called from the application's thread, once the file is known to exist.
        const AttachmentTextExtractor self = *this;
        // The continuation holds a copy of the extractor, so the original may go away while the
        // check runs; the copied messenger pointer is not owned and must stay valid. unwrap()
        // flattens the future of a future that the continuation produces.
        reading = QtConcurrent::run([path] { return QFileInfo(path).isFile(); })
                      .then(QCoreApplication::instance(),
                            [self, path, photo = *kind == AttachmentKind::photo](bool exists) {
                                // The check is isFile(), so a directory at this path counts as
                                // missing too.
                                if (!exists)
                                    return ready(outcome(AttachmentReadKind::missing));
                                return photo ? self.readPhoto(path) : self.readPdf(path);
                            })
                      .unwrap();
    }
    // A step cut off by quitting ends cancelled, without a result; Qt's failure
    // handler would read that result, so cancellation is handled first.
    return reading.onCanceled([path] { return failed(path, QStringLiteral("cancelled")); })
        .onFailed([path](const std::exception &error) { return failed(path, QString::fromUtf8(error.what())); })
        .onFailed([path] { return failed(path, QStringLiteral("unknown error")); });
}

QFuture<AttachmentReadOutcome> AttachmentTextExtractor::readPhoto(const QString &path) const
{
    return ocr_.recognize(path).then([](const std::optional<OcrResult> &result) {
        // A failed call was already logged by recognize(). A photo in which no line was found is
        // not a failure: it gives empty text and no confidence.
        if (!result)
            return outcome(AttachmentReadKind::couldNotOpen);
        return AttachmentReadOutcome::readText(
            {result->text(), AttachmentTextSource::imageOcr, result->lowestConfidence()});
    });
}

// The text layer first; only pages without one are rendered and recognised.
QFuture<AttachmentReadOutcome> AttachmentTextExtractor::readPdf(const QString &path) const
{
    const embedding::MethodChannel channel(messenger_, VisionOcr::kChannel);
    return channel.invokeMethod(QStringLiteral("pdfText"), EncodableMap{{"path", path}})
        .then([channel, path](const MethodResult &result) {
            const EncodableValue *reply = replyOf(result, path);
            if (!reply)
                return ready(outcome(AttachmentReadKind::couldNotOpen));
            // An entry that is absent or not a boolean counts as not locked.
            if (const EncodableValue *locked = reply->find("locked"); locked && locked->toBool().value_or(false))
                return ready(outcome(AttachmentReadKind::passwordProtected));
            const QStringList pageTexts = pageTextsOf(*reply);
            // The same page indexes in two forms: blankPages matches the reply to its pages later,
            // blankList goes to the host.
            QList<int> blankPages;
            EncodableList blankList;
            int notRead = 0;
            for (int i = 0; i < pageTexts.size(); ++i) {
                if (!pageTexts[i].trimmed().isEmpty())
                    continue;
                // The limit counts blank pages, not all pages: of 60 blank ones the first 50 are
                // sent and notRead ends at 10.
                if (blankPages.size() == kRecognisedPageLimit) {
                    ++notRead;
                    continue;
                }
                blankPages.append(i);
                blankList.emplace_back(i);
            }
            // With no page left to recognise, the second host call is skipped, and there is no
            // confidence to report.
            if (blankPages.isEmpty())
                return ready(AttachmentReadOutcome::readText(
                    {mergePageTexts(pageTexts, {}), AttachmentTextSource::pdfTextLayer, std::nullopt}));
            if (notRead > 0)
                qWarning().noquote() << "AttachmentTextExtractor:" << notRead << "pages of" << baseName(path)
                                     << "left unrecognised";
            const EncodableMap arguments{{"path", path}, {"dpi", kPdfDpi}, {"pages", blankList}};
            return channel.invokeMethod(QStringLiteral("recognizePdfPages"), arguments)
                .then([path, pageTexts, blankPages, notRead](const MethodResult &pagesResult) {
                    const EncodableValue *pagesReply = replyOf(pagesResult, path);
                    if (!pagesReply)
                        return outcome(AttachmentReadKind::couldNotOpen);
                    AttachmentReadOutcome read = recognisedPdf(*pagesReply, pageTexts, blankPages);
                    read.pagesNotRead = notRead;
                    return read;
                });
        })
        .unwrap();
}

AttachmentReadOutcome AttachmentTextExtractor::readOfficeDocument(const QString &path)
{
    QString error;
    const std::optional<QByteArray> read = AttachmentFile::readAll(path, error);
    // An empty error stands for a file that is not there; any other read problem brings a message,
    // which is logged.
    if (!read)
        return error.isEmpty() ? outcome(AttachmentReadKind::missing) : failed(path, error);
    const QByteArray &bytes = *read;
    // The kind is worked out again because only the path is passed in. Whatever is not Excel is
    // parsed as Word, so callers must have ruled out the other kinds.
    const bool workbook = attachmentKindOf(path) == AttachmentKind::excel;
    const std::optional<QString> text = workbook ? xlsxText(bytes) : docxText(bytes);
    if (!text)
        return outcome(AttachmentReadKind::couldNotOpen);
    return AttachmentReadOutcome::readText(
        {*text, workbook ? AttachmentTextSource::xlsx : AttachmentTextSource::docx, std::nullopt});
}

QString AttachmentTextExtractor::mergePageTexts(const QStringList &pageTexts, const std::map<int, QString> &recognised)
{
    QStringList taken;
    // The keys of recognised are zero-based positions in pageTexts, and a page's own text wins
    // over a recognised one. {"A", " ", ""} with {1: "B"} gives "A\nB": the third page has neither
    // and leaves no empty line.
    for (int i = 0; i < pageTexts.size(); ++i) {
        QString text = pageTexts[i].trimmed();
        if (text.isEmpty()) {
            if (const auto found = recognised.find(i); found != recognised.end())
                text = found->second.trimmed();
        }
        if (!text.isEmpty())
            taken.append(text);
    }
    return taken.join(QLatin1Char('\n'));
}
