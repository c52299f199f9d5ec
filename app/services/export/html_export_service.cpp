/*
 * Builds a conversation's HTML page, either straight into the file the user chose or as a string
 * in memory. Both ways run through one writer, which puts out the head, the notes and then the
 * messages in list order, asking a picture source for pictures as it reaches them. The file export
 * answers from a read-ahead queue that ignores the path it is given, while the in-memory build
 * looks the path up in a map. Because of the queue, the writer must ask once per picture path and
 * in message order.
 */
#include "services/export/html_export_service.h"

#include "models/exhibit_identity.h"
#include "models/locale_dates.h"
#include "services/export/export_content_digest.h"
#include "services/export/export_extras.h"
#include "services/export/export_formatting.h"
#include "services/export/export_saving.h"
#include "services/export/html_style_sheet.h"
#include "services/platform/image_utils.h"

#include <QDebug>
#include <QFileInfo>
#include <QtConcurrent>

#include <deque>

namespace {

// Judges by the file name alone and without regard to case, so "A.GIF" gives image/gif. A name
// that is not PNG, GIF or one to be converted is labelled JPEG, even when it has no extension.
QString mediaTypeOf(const QString &path)
{
    const QString lower = path.toLower();
    if (lower.endsWith(QLatin1String(".png")) || ImageUtils::needsConversion(lower))
        return QStringLiteral("image/png"); // converted pictures are PNG
    if (lower.endsWith(QLatin1String(".gif")))
        return QStringLiteral("image/gif");
    return QStringLiteral("image/jpeg");
}

void line(DocumentOutput &page, const QString &text)
{
    page << text << QLatin1Char('\n');
}

// Inserts the text as it stands, so the caller must have escaped it already. The class name has to
// match a selector of the style sheet to get its look.
QString division(const char *cssClass, const QString &escapedText)
{
    return QStringLiteral("<div class=\"") + QLatin1String(cssClass) + QStringLiteral("\">") + escapedText +
           QStringLiteral("</div>");
}

// The picture as a data address; none (and a console line) when it cannot be read or
// is empty, so that its label is shown instead.
std::optional<QByteArray> dataUriOf(const QString &path)
{
    const std::optional<QByteArray> bytes = ImageUtils::imageBytes(path);
    if (!bytes || bytes->isEmpty()) {
        qDebug().noquote() << "HTML export: image embed failed for " + path +
                                  ": the picture could not be read";
        return std::nullopt;
    }
    // Base64 makes 4 characters of every 3 bytes and pads the last group, so 10 bytes become 16
    // characters. None of them needs escaping inside a quoted attribute.
    return "data:" + mediaTypeOf(path).toLatin1() + ";base64," + bytes->toBase64();
}

// Reads the pictures of the next messages on the workers while the page is written, so
// that conversions run side by side and only those ahead are held. While the picture
// wanted is being read elsewhere, this thread reads the later ones. How far ahead is
// bounded by the bytes the pictures will take, not by their number: a slow conversion
// at the front must leave the other workers more than a few quick files to read.
class PictureReadAhead {
public:
    // Starts at once, so the first pictures are read while the digest is worked out.
    explicit PictureReadAhead(const QList<Message> &messages) : messages_(messages) { topUp(); }

    // The next picture, in the order of the messages and of their pictures.
    std::optional<QByteArray> next()
    {
        topUp();
        if (pending_.empty())
            return std::nullopt;
        // Leaves the queue and the byte count before the queue is topped up again, so that its
        // room goes to a later picture while this one is still being waited for.
        const Pending wanted = pending_.front();
        pending_.pop_front();
        heldBytes_ -= wanted.bytes;
        topUp();
        // Waiting for a picture no worker has taken yet reads it on this thread.
        for (size_t i = 0; !wanted.picture.isFinished() && i < pending_.size(); ++i)
            pending_[i].picture.waitForFinished();
        // Blocks until the picture is ready when no later ones were left to help with, and throws
        // again here whatever the reading threw on its worker.
        return wanted.picture.result();
    }

private:
    static constexpr size_t kMostAhead = 64;
    // Checked before a picture is started, so the total may pass it by one picture. With pictures
    // of 4,000,000 bytes, twelve make 48,000,000, still under the limit of 50,331,648, so a
    // thirteenth is started and then no more.
    static constexpr qint64 kMostHeldBytes = 48 << 20;

    // Keeps the size counted when the reading began, so that exactly the same number is taken off
    // later even if the file has changed meanwhile.
    struct Pending {
        QFuture<std::optional<QByteArray>> picture;
        qint64 bytes = 0;
    };

    // What a picture will hold once read: its data address for a file embedded as it
    // is, the decoded source for one that is converted.
    static qint64 bytesHeldFor(const QString &path)
    {
        // A JPEG of 3,000,000 bytes counts as 4,000,000 because of base64. A file that does not
        // exist has size 0 and adds nothing, which leaves the number of pictures as the only bound
        // for such files.
        const qint64 size = QFileInfo(path).size();
        return ImageUtils::needsConversion(path) ? size : size * 4 / 3;
    }

    void topUp()
    {
        // An empty queue takes a picture whatever its size; otherwise one larger than the whole
        // byte limit could never be read.
        while (pending_.size() < kMostAhead && (pending_.empty() || heldBytes_ < kMostHeldBytes)) {
            // Passes over messages without pictures. Paths still empty after this loop mean that
            // every message has been scanned.
            while (paths_.isEmpty() && scanned_ < messages_.size())
                paths_ = ExportExtras::picturePaths(messages_.at(scanned_++));
            if (paths_.isEmpty())
                return;
            const QString path = paths_.takeFirst();
            const qint64 bytes = bytesHeldFor(path);
            pending_.push_back({QtConcurrent::run(dataUriOf, path), bytes});
            heldBytes_ += bytes;
        }
    }

    // Only a reference: the list must outlive this object and stay unchanged while pictures are
    // being taken.
    const QList<Message> &messages_;
    qsizetype scanned_ = 0;
    QStringList paths_; // the pictures of the last message scanned not yet started
    qint64 heldBytes_ = 0;
    std::deque<Pending> pending_;
};

// Escapes the text itself, unlike the division helper, so callers hand over plain text. The
// timestamp goes in unescaped.
void appendNotice(DocumentOutput &page, const QString &text, const QDateTime &date)
{
    line(page, QStringLiteral("<div class=\"notice\">") + HtmlExportService::escapeHtml(text) +
                   QStringLiteral(" <span class=\"time\">") + ExportFormatting::exhibitTimestamp(date) +
                   QStringLiteral("</span></div>"));
}

void appendStrays(DocumentOutput &page, const ExportRequest &request, const Message &message,
                  ExportExtras::Side side)
{
    for (const MessageReaction &reaction : ExportExtras::strays(message, request.newestFirst, side))
        appendNotice(page, ExportExtras::strayNotice(reaction), reaction.date);
}

// The message's pictures that could be read, as data addresses; they stand for its
// attachment description when every attachment is one of them.
struct ShownPictures {
    QList<QByteArray> dataUris;
    bool replaceDescription = false;
};

// Writes one message as a row holding a bubble, from the sender at the top down to the time. Parts
// the message does not have are left out altogether, so no empty boxes appear. The two closing
// lines at the end belong to the bubble and the row opened here.
void appendBubble(DocumentOutput &page, const ExportRequest &request, const ShownPictures &pictures,
                  const Message &message)
{
    const QString side = message.isFromMe ? QStringLiteral("sent") : QStringLiteral("received");
    line(page, QStringLiteral("<div class=\"message-row ") + side + QStringLiteral("\">"));
    // "unsent" comes on top of the side's class, so the bubble keeps its place on the page and
    // only its look is changed by the later style rule.
    line(page, QStringLiteral("<div class=\"bubble ") + side +
                   (message.dateRetracted ? QStringLiteral(" unsent") : QString()) + QStringLiteral("\">"));
    line(page, division("sender", HtmlExportService::escapeHtml(ExportFormatting::senderLabel(
                                      message, request.handleId, request.displayName))));
    if (const auto reply = ExportExtras::replyLine(message))
        line(page, division("reply", HtmlExportService::escapeHtml(*reply)));
    for (const QByteArray &picture : pictures.dataUris) {
        page << QLatin1StringView("<div class=\"image\"><img src=\"");
        page.writeAscii(picture);
        page << QLatin1StringView("\" alt=\"attachment\"></div>\n");
    }
    if (const QString text = ExportFormatting::contentFor(message, pictures.replaceDescription);
        !text.isEmpty())
        line(page, division("text", HtmlExportService::escapeHtml(text)));
    if (message.dateEdited)
        line(page, division("edited",
                            HtmlExportService::escapeHtml(ExportFormatting::editedSuffix(message).mid(1))));
    if (const auto note = ExportFormatting::editHistoryNote(message))
        line(page, division("edit-history", HtmlExportService::escapeHtml(*note)));
    for (const QString &note : ExportExtras::notesUnder(message, request.conversationService))
        line(page, division("note", HtmlExportService::escapeHtml(note)));
    for (const QString &block : request.texts.blocksFor(message.rowid, true))
        line(page, division("attachment-text", HtmlExportService::escapeHtml(block)));
    line(page, division("time", ExportFormatting::exhibitTimestamp(message.date)));
    line(page, QStringLiteral("</div>"));
    line(page, QStringLiteral("</div>"));
}

// Reactions without a place in a bubble become notices before or after the message, on the side
// worked out from the order of the list. A group event is a notice as well, and pictures passed
// for it are not shown.
void appendMessage(DocumentOutput &page, const ExportRequest &request, const ShownPictures &pictures,
                   const Message &message)
{
    appendStrays(page, request, message, ExportExtras::Side::before);
    if (message.kind == MessageKind::GroupEvent)
        appendNotice(page, ExportFormatting::contentFor(message), message.date);
    else
        appendBubble(page, request, pictures, message);
    appendStrays(page, request, message, ExportExtras::Side::after);
}

// Reads each of the message's pictures from the source, in order.
ShownPictures picturesOf(const Message &message,
                         const std::function<std::optional<QByteArray>(const QString &)> &source)
{
    ShownPictures shown;
    const QStringList paths = ExportExtras::picturePaths(message);
    for (const QString &path : paths) {
        // A picture that fails is skipped but has still been asked for, which keeps a source that
        // counts along in step with the paths.
        if (std::optional<QByteArray> picture = source(path))
            shown.dataUris.append(std::move(*picture));
    }
    // With three attachments and two pictures read, this stays false and the description is kept,
    // so the third is still mentioned. No picture at all also keeps it, even when the count is 0.
    shown.replaceDescription =
        !shown.dataUris.isEmpty() && shown.dataUris.size() == ExportExtras::attachmentCount(message);
    return shown;
}

} // namespace

QFuture<ExportResult> HtmlExportService::exportConversation(const ExportRequest &request,
                                                            const ExportProgress &progress,
                                                            const SaveLocationChooser &choose)
{
    // The request and the progress callback are captured by value, since the writer runs on a
    // worker after this function has returned.
    return ExportSaving::chooseThenWrite(
        [request, progress](DocumentOutput &out) {
            PictureReadAhead pictures(request.messages);
            // The path is ignored because the queue was filled from the same messages with the
            // same picture list, so its next entry is the one asked for.
            write(
                out, request, [&pictures](const QString &) { return pictures.next(); }, progress);
        },
        {QStringLiteral("HTML files"), {QStringLiteral("html")}}, request, choose);
}

PictureDataMap HtmlExportService::resolveImageDataUris(const QList<Message> &messages,
                                                       const ExportProgress &progress)
{
    PictureDataMap pictures;
    const int total = int(messages.size());
    for (int i = 0; i < total; ++i) {
        // Called before the message is handled, with 0 up to total - 1, so the total itself is not
        // reported. An empty callback is allowed.
        if (progress)
            progress(i, total);
        for (const QString &path : ExportExtras::picturePaths(messages.at(i))) {
            if (pictures.contains(path))
                continue;
            if (const auto uri = dataUriOf(path))
                pictures.insert(path, QString::fromLatin1(*uri));
        }
    }
    return pictures;
}

QString HtmlExportService::buildHtml(const ExportRequest &request, const PictureDataMap &pictures)
{
    DocumentOutput out;
    // A path missing from the map gives no picture, and the message then falls back to its
    // description. The empty last argument means no progress is reported.
    write(out, request,
          [&](const QString &path) -> std::optional<QByteArray> {
              const auto found = pictures.constFind(path);
              return found == pictures.cend() ? std::nullopt : std::optional<QByteArray>(found->toLatin1());
          },
          {});
    return out.text();
}

void HtmlExportService::write(DocumentOutput &page, const ExportRequest &request,
                              const PictureSource &pictures, const ExportProgress &progress)
{
    const QList<Message> &messages = request.messages;
    // Worked out from the request and not from the page, which is why the page can carry it in its
    // own head.
    const QString digest = ExportContentDigest::of(request);
    const QString identity = escapeHtml(ExhibitIdentity::format(request.displayName, request.handleId));

    line(page, QStringLiteral("<!DOCTYPE html>"));
    line(page, QStringLiteral("<html lang=\"en\">"));
    line(page, QStringLiteral("<head>"));
    line(page, QStringLiteral("<meta charset=\"UTF-8\">"));
    line(page, QStringLiteral("<meta name=\"lvt-content-sha256\" content=\"") + escapeHtml(digest) +
                   QStringLiteral("\">"));
    line(page, QStringLiteral("<meta name=\"viewport\" content=\"width=device-width, initial-scale=1.0\">"));
    line(page, QStringLiteral("<title>Messages with ") + identity + QStringLiteral("</title>"));
    line(page, QStringLiteral("<style>"));
    // The sheet already ends with a line feed and this adds another, so a blank line follows it.
    // The extra rules are put out directly and get no blank line.
    line(page, htmlExportStyleSheet());
    if (ExportExtras::anyIn(messages, request.conversationService))
        page << htmlExtrasStyleSheet();
    line(page, QStringLiteral("</style>"));
    line(page, QStringLiteral("</head>"));
    line(page, QStringLiteral("<body>"));
    line(page, QStringLiteral("<div class=\"container\">"));
    line(page, QStringLiteral("<h1>Conversation with ") + identity + QStringLiteral("</h1>"));

    QStringList notes{ExportFormatting::timeZoneNote()};
    if (const auto filter = ExportFormatting::dateFilterNote(request.dateFrom, request.dateTo))
        notes.append(*filter);
    if (const auto summary = request.texts.summaryNote())
        notes.append(*summary);
    if (const auto reactions = ExportExtras::reactionsStatement(messages))
        notes.append(*reactions);
    if (request.texts.anyTextIn(request.messageRowIds(), true))
        notes.append(ExportAttachmentTexts::readFromAttachmentNote());
    for (const QString &note : notes)
        line(page, QStringLiteral("<p class=\"filter-note\">") + escapeHtml(note) + QStringLiteral("</p>"));
    // Escaped before the break is put in, or the tag itself would be shown as text. Only the first
    // line feed is replaced, and the note must contain one for the position to be valid.
    QString hashNote = escapeHtml(ExportFormatting::contentHashNote(digest));
    hashNote.replace(hashNote.indexOf(QLatin1Char('\n')), 1, QStringLiteral("<br>"));
    line(page, QStringLiteral("<p class=\"filter-note\">") + hashNote + QStringLiteral("</p>"));

    if (!messages.isEmpty()) {
        // Takes the ends of the list as they stand and compares no dates, so a list with the
        // newest first shows the later date on the left.
        line(page, QStringLiteral("<p class=\"date-range\">") +
                       ExportFormatting::exhibitTimestamp(messages.first().date) +
                       QStringLiteral(" &ndash; ") +
                       ExportFormatting::exhibitTimestamp(messages.last().date) + QStringLiteral(" &bull; ") +
                       QString::number(messages.size()) + QStringLiteral(" messages</p>"));
    }
    // Holds no day at first, so the first message gets a heading whatever its date. After that
    // only a change from the message before counts, which works in either direction of the list.
    std::optional<QDate> previousDay;
    const int total = int(messages.size());
    for (int i = 0; i < total; ++i) {
        if (progress)
            progress(i, total);
        const Message &message = messages.at(i);
        // Days are split by local time: messages at 23:59 and 00:01 get two headings though they
        // are two minutes apart.
        const QDate day = message.date.toLocalTime().date();
        if (day != previousDay) {
            line(page, division("day-header", escapeHtml(LocaleDates::format(
                                                  message.date, QStringLiteral("EEEE, MMMM d, yyyy")))));
            previousDay = day;
        }
        // Pictures are fetched for group events too, although these do not show them; skipping the
        // call would shift the queue's pictures to the wrong messages.
        appendMessage(page, request, picturesOf(message, pictures), message);
    }
    line(page, QStringLiteral("</div>"));
    line(page, QStringLiteral("</body>"));
    line(page, QStringLiteral("</html>"));
}

// Goes through the text once, so the ampersands it adds are not escaped again: a<b gives a&lt;b.
// Running it twice would give a&amp;lt;b, so text must be escaped exactly once. Both kinds of
// quotes are covered, which makes the result fit for attribute values.
QString HtmlExportService::escapeHtml(const QString &text)
{
    QString out;
    out.reserve(text.size());
    for (const QChar c : text) {
        switch (c.unicode()) {
        case '&':
            out += QStringLiteral("&amp;");
            break;
        case '<':
            out += QStringLiteral("&lt;");
            break;
        case '>':
            out += QStringLiteral("&gt;");
            break;
        case '"':
            out += QStringLiteral("&quot;");
            break;
        case '\'':
            out += QStringLiteral("&#39;");
            break;
        default:
            out += c;
        }
    }
    return out;
}
