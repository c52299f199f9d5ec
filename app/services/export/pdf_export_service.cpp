/*
 * Exports a conversation to a PDF through a chain of futures that alternates between the UI thread
 * and workers. Once a location is chosen, a worker gathers every text that may hold emoji, the UI
 * thread has their pictures prepared, and a second worker lays out the document and saves it.
 * Message texts are built twice from the same request, once to find emoji and once to draw.
 * Cancelling, refusal and failures come back as an ExportResult.
 */
#include "services/export/pdf_export_service.h"

#include "services/diagnostics/diagnostics_log.h"
#include "services/export/complete_write_device.h"
#include "services/export/export_extras.h"
#include "services/export/export_formatting.h"
#include "services/export/export_saving.h"
#include "services/export/pdf_emoji.h"
#include "services/export/pdf_export_helpers.h"
#include "services/export/pdf_flow_document.h"
#include "services/platform/emoji_images.h"
#include "services/platform/picture_decoding.h"

#include <QCoreApplication>
#include <QDebug>
#include <QPdfWriter>
#include <QSaveFile>
#include <QtConcurrent>

#include <exception>

namespace {

using Helpers = PdfExportHelpers;

const QColor kOwnFill = QColor::fromRgbF(0.93, 0.95, 1.0);
const QColor kOtherFill = QColor::fromRgbF(0.96, 0.96, 0.96);

// Every attachment is a picture, drawn or standing as its placeholder.
bool picturesStandForAttachments(const Message &message)
{
    // With one picture and one other file this is false, as it is without attachments. The result
    // becomes buildContent's hasPicture.
    const qsizetype pictures = ExportExtras::picturePaths(message).size();
    return pictures > 0 && pictures == ExportExtras::attachmentCount(message);
}

QStringList strayNotices(const ExportRequest &request, const Message &message, ExportExtras::Side side)
{
    QStringList notices;
    // Each notice carries its own time, as it stands outside the numbered messages.
    for (const MessageReaction &reaction : ExportExtras::strays(message, request.newestFirst, side))
        notices.append(ExportFormatting::exhibitTimestamp(reaction.date) + QStringLiteral("  |  ") +
                       ExportExtras::strayNotice(reaction));
    return notices;
}

// A message's heading line and its content, as drawn, and the notices of reactions to
// messages not shown drawn before and after it.
struct MessageTexts {
    QString heading;
    QString content;
    QStringList noticesBefore;
    QStringList noticesAfter;
};

// Called for the emoji search and again for drawing, so it must give the same texts for the same
// request: an emoji that turned up just in the second pass would have no picture.
MessageTexts messageTexts(const ExportRequest &request, int index)
{
    const Message &message = request.messages.at(index);
    return {Helpers::formatMessageLine(request.handleId, request.displayName, index, message),
            Helpers::buildContent(message, request.texts.blocksFor(message.rowid, true),
                                  picturesStandForAttachments(message), request.conversationService),
            strayNotices(request, message, ExportExtras::Side::before),
            strayNotices(request, message, ExportExtras::Side::after)};
}

// The texts drawn before the messages, and every text that may hold emoji, worked
// out before the emoji are fetched. Messages' texts are made again as they are drawn
// rather than all held.
struct DocumentTexts {
    QString title{};
    QString metadata{};
    QStringList mayHoldEmoji{};

    // Title and metadata go in unfiltered; being two short texts, they need no check beforehand.
    QStringList all() const { return QStringList{title, metadata} + mayHoldEmoji; }
};

DocumentTexts documentTexts(const ExportRequest &request)
{
    DocumentTexts texts{
        .title = Helpers::documentTitle(request.handleId, request.displayName),
        .metadata = Helpers::buildMetadataFor(request),
    };
    for (int i = 0; i < request.messages.size(); ++i) {
        const MessageTexts drawn = messageTexts(request, i);
        // Headings are searched as well, since a sender's name can hold emoji.
        for (const QString &text :
             QStringList{drawn.heading, drawn.content} + drawn.noticesBefore + drawn.noticesAfter) {
            if (PdfEmoji::mayHoldEmoji(text))
                texts.mayHoldEmoji.append(text);
        }
    }
    return texts;
}

PdfEmojiPictures decoded(const EmojiImageMap &images)
{
    PdfEmojiPictures pictures;
    for (auto it = images.cbegin(); it != images.cend(); ++it) {
        const QImage picture = QImage::fromData(it.value(), "PNG");
        // A picture that can't be decoded is left out, and PdfEmojiText then writes that cluster
        // as code points.
        if (!picture.isNull())
            pictures.insert(it.key(), picture);
    }
    return pictures;
}

void addPictures(PdfFlowDocument &document, const PdfStyles &styles, const Message &message,
                 const QColor &fill)
{
    const QStringList paths = ExportExtras::picturePaths(message);
    const PdfBox box{fill, QMarginsF(4, 2, 4, 2), 0, false};
    for (const QString &path : paths) {
        // Reads the size for layout here; the document is handed the path, not a decoded picture.
        const QSize pixels = PictureDecoding::probe(path, Helpers::kAttachmentResamplePixels);
        // One picture stands for the whole description; among several, each for its file.
        const QString label = ExportExtras::attachmentCount(message) <= 1
                                  ? message.attachmentInfo.value_or(QStringLiteral("Image"))
                                  : QFileInfo(path).fileName();
        const QString placeholder = QLatin1Char('[') + label + QLatin1Char(']');
        // An unreadable picture costs its place in the document but not the export: its label
        // stands there as text.
        if (pixels.isValid()) {
            document.addPicture(path, Helpers::pictureDrawSize(pixels), placeholder, box);
        } else {
            qDebug().noquote() << "PDF: image conversion failed for " + path +
                                      ": not a picture that can be read";
            document.addText(placeholder, styles.placeholder, box);
        }
    }
}

void addNotices(PdfFlowDocument &document, const PdfStyles &styles, const QStringList &notices)
{
    for (const QString &notice : notices)
        document.addText(notice, styles.placeholder, {Qt::transparent, QMarginsF(4, 2, 4, 4), 0, true});
}

// The order of calls is the order on the page: earlier notices, heading, pictures, text, later
// notices. The last box value is false for the heading and pictures and true for the piece that
// ends the message.
void addMessage(PdfFlowDocument &document, const PdfStyles &styles, const Message &message,
                const MessageTexts &drawn)
{
    addNotices(document, styles, drawn.noticesBefore);
    const QColor fill = message.isFromMe ? kOwnFill : kOtherFill;
    document.addText(drawn.heading, styles.heading, {fill, QMarginsF(4, 4, 4, 2), 4, false});
    addPictures(document, styles, message, fill);
    const QStringList chunks = Helpers::textChunks(drawn.content);
    // A message without text, such as a lone picture, still needs a closing block in its colour.
    if (chunks.isEmpty())
        document.addSpace(2, {fill, {}, 0, true});
    for (qsizetype i = 0; i < chunks.size(); ++i) {
        // The last chunk gets 4 points of padding below instead of 2, matching the 4 above the
        // heading.
        const bool last = i == chunks.size() - 1;
        document.addText(chunks.at(i), styles.messageText, {fill, QMarginsF(4, 2, 4, last ? 4 : 2), 0, last});
    }
    addNotices(document, styles, drawn.noticesAfter);
}

ExportResult saveFailed(const QString &failure)
{
    // The log gets the detailed failure, as does the result, next to the general kWriteFailure.
    qWarning().noquote() << "PDF SAVE FAILED: " + failure;
    return ExportResult::failed(failure, ExportSaving::kWriteFailure);
}

ExportResult writeDocument(const ExportRequest &request, const DocumentTexts &texts,
                           const EmojiImageMap &emoji, const QString &fontFamily,
                           const ExportProgress &progress, const QString &path)
{
    // QSaveFile writes to a temporary file and replaces the target on commit, so any return or
    // exception before that leaves an existing file at path as it was.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return ExportResult::failed(ExportSaving::writeFailure(file), ExportSaving::kWriteFailure);
    // Stands between writer and file to record a failed write, which is asked for after painting.
    // Declared after the file and before the writer, it is destroyed in between.
    CompleteWriteDevice output(file);
    QPdfWriter writer(&output);
    writer.setPageSize(QPageSize(QPageSize::A4));
    // The margins are part of the layout's own measures; a margin here as well would shift and
    // narrow every page.
    writer.setPageMargins(QMarginsF(0, 0, 0, 0), QPageLayout::Point);
    // One device unit is one point.
    writer.setResolution(72);
    writer.setTitle(texts.title);
    writer.setCreator(QStringLiteral("Larkvault"));

    const PdfStyles styles = PdfStyles::withFamily(fontFamily);
    PdfFlowDocument document(&writer, styles, decoded(emoji), texts.title, texts.metadata);
    const int total = int(request.messages.size());
    for (int i = 0; i < total; ++i) {
        // Called on the worker thread, before each message is added, with i from 0 to total - 1; a
        // receiver that touches widgets has to switch threads itself.
        if (progress)
            progress(i, total);
        addMessage(document, styles, request.messages.at(i), messageTexts(request, i));
    }
    qDebug().noquote() << "PDF: " + QString::number(document.blockCount()) + " widgets to render";

    QString error;
    // Adding blocks above just collects them; the pages are painted here.
    const bool painted = document.paint(&error);
    // A write cut short stops the writer without a word; painting may still succeed.
    if (output.failed())
        return saveFailed(ExportSaving::abandon(file));
    if (!painted)
        return saveFailed(ExportSaving::describe("could not write the PDF", error));
    // Painting has ended: everything the writer produced is in the file or has failed.
    if (const std::optional<QString> failure = ExportSaving::commit(file))
        return saveFailed(*failure);
    // The size is read after the commit, when path names the finished file.
    qDebug().noquote() << "PDF: saved " + QString::number(QFileInfo(path).size()) + " bytes";
    return ExportResult::saved(path);
}

// Turns a standard exception into a failed result, so whoever waits on the future gets an
// ExportResult instead of a rethrown exception. Unwinding leaves the save file uncommitted.
ExportResult writeGuarded(const ExportRequest &request, const DocumentTexts &texts,
                          const EmojiImageMap &emoji, const QString &fontFamily,
                          const ExportProgress &progress, const QString &path)
{
    try {
        return writeDocument(request, texts, emoji, fontFamily, progress, path);
    } catch (const std::exception &error) {
        qWarning().noquote() << "PDF SAVE FAILED: " + QString::fromLocal8Bit(error.what());
        return ExportResult::failed(
            ExportSaving::describe("could not build the PDF", QString::fromLocal8Bit(error.what())),
            LoggedError::from(error).typeName);
    }
}

} // namespace

// Returns at once. Steps bound to qApp need the UI thread's event loop, so blocking that thread on
// the returned future would hang the export. The lambdas capture copies because the reference
// parameters may be gone by the time they run.
QFuture<ExportResult> PdfExportService::exportConversation(const ExportRequest &request,
                                                           const ExportProgress &progress,
                                                           const SaveLocationChooser &choose,
                                                           std::shared_ptr<EmojiImages> emoji)
{
    const FileTypeGroup group{QStringLiteral("PDF files"), {QStringLiteral("pdf")}};
    const QString suggested = ExportSaving::suggestedName(request, group);
    return choose(group, suggested)
        .then(qApp,
              [request, progress, emoji](const SaveLocation &location) -> QFuture<ExportResult> {
                  // These branches have a result already, but must return a future like the long
                  // path; unwrap() flattens the nesting.
                  if (location.kind == SaveLocation::Kind::cancelled)
                      return QtFuture::makeReadyFuture(ExportResult::cancelled());
                  if (location.kind == SaveLocation::Kind::refused)
                      return QtFuture::makeReadyFuture(ExportResult::refused(ExportLocation::refusedText()));
                  // Runs on the UI thread, before any worker starts; the workers get just the
                  // family name.
                  const QString fontFamily = PdfStyles::loadFontFamily();
                  return QtConcurrent::run(documentTexts, request)
                      .then(qApp,
                            [request, progress, fontFamily, emoji,
                             path = location.path](const DocumentTexts &texts) {
                                // The captured shared pointer keeps the emoji source alive until
                                // this step, even if the caller has let go of it.
                                return emoji->prepare(texts.all())
                                    .then(qApp,
                                          [request, progress, fontFamily, path,
                                           texts](const EmojiImageMap &emoji) {
                                              // Here emoji is the map of finished pictures and
                                              // hides the source of the same name. run() copies
                                              // its arguments, so the worker shares no references
                                              // with this lambda.
                                              return QtConcurrent::run(writeGuarded, request, texts, emoji,
                                                                       fontFamily, progress, path);
                                          })
                                    .unwrap();
                            })
                      .unwrap();
              })
        .unwrap();
}
