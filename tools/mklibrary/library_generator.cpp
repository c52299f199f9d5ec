/*
 * Generates a complete message library on disk, with database, attachment files, address books and
 * a manifest of what a reader should find. generateLibrary() runs a Generator against a staging
 * folder and commits the outputs only once the run has succeeded. The run plans all messages
 * first, then writes handles and chats, the bulk of the messages, and a tail that goes to the
 * write-ahead log. Message entries are streamed into the manifest as rows are written, while
 * attachment entries wait in per-slot maps until all messages using them are known. Guids and
 * random choices derive from the seed and an index.
 */
#include "mklibrary/library_generator.h"

#include "chatdb/address_book_writer.h"
#include "chatdb/attachment_location.h"
#include "chatdb/chat_db_schema.h"
#include "chatdb/chat_db_writer.h"
#include "chatdb/library_layout.h"
#include "chatdb/plist_builder.h"
#include "chatdb/typedstream_writer.h"
#include "mklibrary/conversation_kinds.h"
#include "mklibrary/demo_cast.h"
#include "mklibrary/kind_rows.h"
#include "mklibrary/manifest_stream.h"
#include "mklibrary/message_plan.h"
#include "mklibrary/staged_output.h"
#include "models/demo_contacts.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QJsonArray>

#include <SQLiteCpp/Transaction.h>

#include <array>
#include <filesystem>
#include <stdexcept>

namespace mklibrary {

namespace {

// Message dates count nanoseconds, so offsets in seconds are multiplied by this.
constexpr qint64 kSecond = 1'000'000'000;
constexpr char16_t kAttachmentCharacter = 0xFFFC;
constexpr qint64 kListEveryKindUpTo = 20'000; // messages; larger libraries list a sample

// Null in the manifest stands for a NULL column, which keeps it apart from an empty string.
QJsonValue optionalText(const std::optional<QString> &text)
{
    return text ? QJsonValue(*text) : QJsonValue(QJsonValue::Null);
}

// A JSON number is a double, exact only up to 2^53 (about 9.0e15), so larger nanosecond values can
// be rounded in the manifest. An unset date is null, while a stored 0 stays 0.
QJsonValue optionalDate(const std::optional<chatdb::AppleNanos> &date)
{
    return date ? QJsonValue(double(*date)) : QJsonValue(QJsonValue::Null);
}

QString storageName(TextStorage storage)
{
    switch (storage) {
    case TextStorage::TextAndBody:
        return QStringLiteral("textAndBody");
    case TextStorage::BodyOnly:
        return QStringLiteral("bodyOnly");
    case TextStorage::TextOnly:
        return QStringLiteral("textOnly");
    case TextStorage::BlankAndBody:
        return QStringLiteral("blankTextAndBody");
    }
    return {};
}

// Names the form of the length in front of a typedstream string, which depends on UTF-8 bytes and
// not on characters: 127 bytes fit "1byte", 128 need "0x81" and 32768 need "0x82". A text of 100
// "é" has 200 bytes and so gets "0x81".
QString lengthPrefixOf(const QString &text)
{
    const qsizetype bytes = text.toUtf8().size();
    return bytes < 0x80      ? QStringLiteral("1byte")
           : bytes <= 0x7FFF ? QStringLiteral("0x81")
                             : QStringLiteral("0x82");
}

// The size is passed along because a string_view need not end in a null character.
QString std16(const std::string_view &view)
{
    return QString::fromUtf8(view.data(), qsizetype(view.size()));
}

// What a run writes below its folder, relative to it: all of it replaces an earlier run's.
QStringList libraryOutputs()
{
    // A root of "." makes the layout answer paths relative to the output folder. The -wal and -shm
    // files are listed because SQLite looks for them beside the database, and ones left from an
    // earlier run do not belong to the new file.
    const chatdb::LibraryLayout layout{QStringLiteral(".")};
    QStringList paths;
    for (const QString &path : {layout.database(), layout.database() + QStringLiteral("-wal"),
                                layout.database() + QStringLiteral("-shm"), layout.attachmentsFolder(),
                                layout.stickerCacheFolder(), layout.addressBookFolder(), layout.manifest()})
        paths.append(QDir::cleanPath(path));
    return paths;
}

// The state of one generation run.
class Generator {
public:
    // Members are initialised in the order of their declaration, and building the catalog calls
    // guid(), which reads the seed from options_. options_ must therefore stay declared before
    // catalog_.
    explicit Generator(const GeneratorOptions &options)
        : options_(options), layout_{QDir(options.outDir).absolutePath()},
          catalog_(
              buildAttachmentCatalog(options.attachments.value_or(defaultAttachmentCount(options.messages)),
                                     [this](int n) { return guid(QStringLiteral("link"), n); }))
    {
    }

    GeneratorResult run();

private:
    // With seed 7, message 12 is named from "7:message:12". The kind keeps equal numbers of
    // different tables apart, and KindRows can compute a target's guid from its plan index without
    // looking the row up.
    QString guid(const QString &kind, qint64 n) const
    {
        return chatdb::ChatDbWriter::stableGuid(
            QStringLiteral("%1:%2:%3").arg(options_.seed).arg(kind).arg(n));
    }

    // Fills handleRows_ and chatRows_, which writeMessage() indexes, so it has to run before the
    // first message.
    void writePeople(chatdb::ChatDbWriter &writer);
    void writeMessage(chatdb::ChatDbWriter &writer, qsizetype index, bool inWal);
    // Answers the ROWID of the slot's attachment row, adding the row on the first call.
    qint64 ensureAttachment(chatdb::ChatDbWriter &writer, int slot, chatdb::AppleNanos date, bool outgoing);
    // Writes an asset's file once; later rows of the same key get a hard link to it.
    void writeAssetFile(int key, const AttachmentAsset &asset, const QString &path);
    qint64 addSticker(chatdb::ChatDbWriter &writer, qsizetype index, chatdb::AppleNanos date, bool outgoing);
    void writeAddressBooks();
    void writeManifestTail();

    GeneratorOptions options_;
    chatdb::LibraryLayout layout_;
    AttachmentCatalog catalog_;
    QList<PlannedMessage> plan_;
    std::unique_ptr<ManifestStream> manifest_;
    // Parallel to castHandles(): the position is the cast index and the value the ROWID. KindRows
    // keeps a reference to this list.
    QList<qint64> handleRows_;
    QList<qint64> chatRows_; // per conversation; 0 without a chat
    // Keyed by slot, the position in the catalog's rows. Several slots may use one asset, which is
    // why files are tracked separately by asset.
    QHash<int, qint64> slotRows_;
    QHash<int, QJsonObject> slotEntries_;
    // ROWIDs of the messages that use each slot, gathered during the run and merged into the
    // slot's entry at the end.
    QHash<int, QJsonArray> slotMessages_;
    QHash<int, QString> assetFiles_; // first file written per asset (stickers: -1 - n)
    // Counts files written from an asset; hard links and copies of them are not included.
    int filesWritten_ = 0;

    std::unique_ptr<KindRows> kindRows_;
};

// The order matters: messages need the handles and chats, and the end of the manifest needs the
// ROWIDs, slots and counts that writing the messages produces. Failures are thrown, so a result
// means that the manifest was finished too.
GeneratorResult Generator::run()
{
    if (!QDir().mkpath(layout_.messagesFolder()) || !QDir().mkpath(layout_.addressBookFolder()))
        throw std::runtime_error("cannot create the library folders below " + options_.outDir.toStdString());
    plan_ = planMessages(options_.seed, options_.messages, catalog_, options_.oldSchema);
    // handleRows_ is still empty at this point. KindRows refers to the list itself and sees the
    // rows that writePeople() adds later.
    kindRows_ = std::make_unique<KindRows>([this](const QString &kind, qint64 n) { return guid(kind, n); },
                                           handleRows_, options_.messages > kListEveryKindUpTo);

    manifest_ = std::make_unique<ManifestStream>(layout_.manifest());
    if (!manifest_->isOpen())
        throw std::runtime_error("cannot write " + layout_.manifest().toStdString());
    manifest_->field(QStringLiteral("format"), 1);
    manifest_->field(QStringLiteral("seed"), QString::number(options_.seed));
    manifest_->field(QStringLiteral("oldSchema"), options_.oldSchema);
    manifest_->field(QStringLiteral("database"), QDir(layout_.root).relativeFilePath(layout_.database()));

    // The last walMessages rows form the tail: 1000 messages with 50 for the log start it at 950.
    // Asking for more than there are gives 0, so all of them go into the tail.
    const qsizetype walStart = qMax<qsizetype>(0, plan_.size() - options_.walMessages);
    {
        chatdb::ChatDbWriter writer(layout_.database(), true);
        writer.beginBulkLoad();
        {
            // One transaction spares SQLite a commit per row. If something throws before commit(),
            // the destructor rolls it back.
            SQLite::Transaction transaction(writer.database());
            writePeople(writer);
            // The array stays open across both loops, as writeMessage() adds one item per call.
            // Other fields have to wait until endArray().
            manifest_->beginArray(QStringLiteral("messages"));
            for (qsizetype i = 0; i < walStart; ++i)
                writeMessage(writer, i, false);
            // SQLite cannot change to or from WAL mode inside a transaction, so the bulk load is
            // committed before switchToWal().
            transaction.commit();
        }
        writer.finish();
        // The argument is false when no messages are left for the tail.
        writer.switchToWal(walStart < plan_.size());
        SQLite::Transaction tail(writer.database());
        for (qsizetype i = walStart; i < plan_.size(); ++i)
            writeMessage(writer, i, true);
        tail.commit();
        manifest_->endArray();
        // Both schemas share the same insert code, so the newer columns are dropped only after the
        // last row is in.
        if (options_.oldSchema)
            chatdb::dropNewerColumns(writer.database());
    }
    writeAddressBooks();
    writeManifestTail();
    if (!manifest_->finish())
        throw std::runtime_error("cannot write " + layout_.manifest().toStdString());
    // These paths lie in the folder the run was given; generateLibrary() replaces them with the
    // final ones.
    return {plan_.size(), int(slotRows_.size()), filesWritten_, layout_.database(), layout_.manifest()};
}

void Generator::writePeople(chatdb::ChatDbWriter &writer)
{
    // Handles are added in cast order so that a cast index can be used directly as an index into
    // handleRows_.
    for (const CastHandle &handle : castHandles())
        handleRows_.append(
            writer.addHandle({handle.address, handle.service, handle.country, handle.address}));
    const QList<CastConversation> &conversations = castConversations();
    for (const CastConversation &conversation : conversations) {
        // The 0 keeps chatRows_ in step with the conversations; leaving it out would shift the
        // chat of each later conversation.
        if (!conversation.hasChat) {
            chatRows_.append(0);
            continue;
        }
        // A chat with one person is identified by that person's address, and writeManifestTail()
        // makes the same choice.
        const QString identifier = conversation.group
                                       ? conversation.chatIdentifier
                                       : castHandles().at(conversation.members.first()).address;
        const qint64 chat = writer.addChat({identifier, conversation.service, conversation.displayName,
                                            conversation.group ? 43 : 45, QString()});
        for (int member : conversation.members)
            writer.addChatMember(chat, handleRows_.at(member));
        chatRows_.append(chat);
    }
}

// Builds one row from its plan, inserts it, then records it for later rows and for the manifest.
// The role may replace the drawn text, change how it is stored and add attachments; the columns
// are filled from those local values only after the role has been handled.
void Generator::writeMessage(chatdb::ChatDbWriter &writer, qsizetype index, bool inWal)
{
    const PlannedMessage &plan = plan_.at(index);
    const CastConversation &conversation = castConversations().at(plan.conversation);
    // Each message has a random sequence of its own, made from the seed and its index, so draws
    // made for one message do not shift those of the next. Message 5 uses item 1'000'005.
    chatdb::RandomSequence random =
        chatdb::RandomSequence::forItem(options_.seed, 1'000'000 + quint64(index));
    const bool fromMe = plan.sender < 0;
    // An unset date is stored as NULL or as 0, as the plan asks, so that both forms occur in the
    // columns for edits and retractions.
    const std::optional<chatdb::AppleNanos> unset =
        plan.nullUnsetDates ? std::nullopt : std::optional<chatdb::AppleNanos>(0);

    chatdb::MessageRow row;
    row.guid = guid(QStringLiteral("message"), index);
    row.isFromMe = fromMe;
    row.handleId = fromMe ? 0 : handleRows_.at(conversation.members.at(plan.sender));
    row.date = plan.date;
    // Only received messages get a read date and only sent ones a delivery date, so just one of
    // these two lines draws a number.
    row.dateRead = fromMe ? 0 : plan.date + random.between(5, 3600) * kSecond;
    row.dateDelivered = fromMe ? plan.date + random.between(1, 5) * kSecond : 0;
    row.dateEdited = unset;
    row.dateRetracted = unset;
    row.service = conversation.service;
    row.account = conversation.service == u"SMS" ? QStringLiteral("p:+15555550100")
                                                 : QStringLiteral("E:owner@example.com");
    if (conversation.hasChat && !plan.noChat)
        row.chats.append(chatRows_.at(plan.conversation));
    // The message keeps its own chat and is also joined to the second chat of each pair that
    // starts with its conversation.
    if (plan.inSharedChat)
        for (const auto &pair : sharedChatPairs())
            if (pair.first == plan.conversation)
                row.chats.append(chatRows_.at(pair.second));

    TextStorage storage = plan.storage;
    QString text;
    QStringList transferGuids;
    QList<qint64> attachments;
    QJsonObject entry;
    // A text is drawn for every role, even where it is replaced later: an unsent message still
    // needs its length, and attachments may use it as a caption.
    switch (conversation.voice) {
    case CastConversation::Voice::Appointments:
        text = appointmentText(random);
        break;
    case CastConversation::Voice::Codes:
        text = verificationCodeText(random);
        break;
    case CastConversation::Voice::Everyday:
        text = everydayText(random, conversation.languages);
        break;
    }

    switch (plan.role) {
    case MessageRole::Everyday:
        break;
    case MessageRole::Special: {
        const SpecialText special = specialTexts().at(plan.roleIndex);
        text = special.text;
        entry.insert(QStringLiteral("special"), special.label);
        break;
    }
    // The versions run from oldest to newest and end with the current text. With three of them the
    // history is stamped 0.25, 45.25 and 90.25 seconds after sending, and dateEdited is 45 * 2 =
    // 90 seconds after it.
    case MessageRole::Edited: {
        QStringList versions{firstDraftOf(text, random), text};
        if (random.chance(0.3))
            versions.prepend(firstDraftOf(versions.first(), random));
        QList<chatdb::EditVersion> history;
        const double sent = double(plan.date) / double(kSecond);
        // Multiplying by 8 leaves room for eight versions per message without a repeated guid:
        // message 3 uses 24, 25 and 26.
        for (qsizetype v = 0; v < versions.size(); ++v)
            history.append({sent + 45.0 * double(v) + 0.25, versions.at(v),
                            guid(QStringLiteral("edit"), index * 8 + v)});
        row.summaryInfo = chatdb::editedSummaryInfo(history);
        row.dateEdited = plan.date + qint64(45 * (versions.size() - 1)) * kSecond;
        // The storage is chosen anew so that an edited message does not end up without a body; a
        // blank text with a body is left as it is.
        if (storage == TextStorage::TextOnly || storage == TextStorage::TextAndBody)
            storage = random.chance(0.5) ? TextStorage::BodyOnly : TextStorage::TextAndBody;
        entry.insert(QStringLiteral("edits"), QJsonArray::fromStringList(versions));
        break;
    }
    case MessageRole::Unsent:
    case MessageRole::UnsentWithText:
        // The length is taken before the text is replaced, because the summary describes what was
        // there before the message was unsent.
        row.summaryInfo = chatdb::unsentSummaryInfo(text.size());
        row.dateRetracted = plan.date + random.between(20, 110) * kSecond;
        // The empty text makes hasText false below, so both text columns stay unset. The other
        // role keeps a short text although it has a retraction date.
        if (plan.role == MessageRole::Unsent) {
            text.clear();
            storage = TextStorage::TextAndBody;
        } else {
            text = QStringLiteral("hi");
            storage = TextStorage::TextAndBody;
        }
        break;
    case MessageRole::Attachments:
    case MessageRole::Forwarded: {
        // Slots run from roleIndex upwards, so a roleIndex of 10 with three attachments uses 10,
        // 11 and 12. A forwarded message uses a single slot.
        const int count = plan.role == MessageRole::Forwarded ? 1 : plan.roleCount;
        const QString caption = random.chance(0.3) ? text : QString();
        text.clear();
        for (int slot = plan.roleIndex; slot < plan.roleIndex + count; ++slot) {
            // This call also fills slotEntries_, from which the next line reads the guid, so the
            // two cannot be swapped. One attachment character is added per guid, which keeps
            // characters and guids in the same order.
            attachments.append(ensureAttachment(writer, slot, plan.date, fromMe));
            transferGuids.append(slotEntries_.value(slot).value(QStringLiteral("guid")).toString());
            text.append(QChar(kAttachmentCharacter));
            row.isAudioMessage |= catalog_.assets.at(catalog_.rows.at(slot).asset).audioMessage;
        }
        text += caption;
        if (storage == TextStorage::BlankAndBody)
            storage = TextStorage::TextAndBody;
        break;
    }
    case MessageRole::Reaction:
    case MessageRole::Sticker:
    case MessageRole::PollVote:
    case MessageRole::GroupEvent:
    case MessageRole::AppMessage:
        // The drawn words are dropped, and the text is either what shape() answers or nothing.
        // TextOnly means that no body is built, so the sticker's attachment character needs no
        // transfer guid.
        text.clear();
        storage = TextStorage::TextOnly;
        if (const std::optional<QString> stored = kindRows_->shape(plan, index, row, random))
            text = *stored;
        // Type 2007 is a reaction made with a sticker, so it carries an attachment like a placed
        // sticker does.
        if (plan.role == MessageRole::Sticker ||
            (plan.role == MessageRole::Reaction && plan.roleIndex == 2007))
            attachments.append(addSticker(writer, index, plan.date, fromMe));
        break;
    case MessageRole::Reply:
        // The answer is ignored on purpose: shape() only fills the thread columns here, and the
        // reply keeps its drawn text.
        kindRows_->shape(plan, index, row, random);
        break;
    case MessageRole::Link: {
        // A link's slot must lead to an asset that has a shared URL, as the optional is read
        // without a check. The text is the URL alone, without an attachment character for the
        // attached row.
        const AttachmentAsset &asset = catalog_.assets.at(catalog_.rows.at(plan.roleIndex).asset);
        attachments.append(ensureAttachment(writer, plan.roleIndex, plan.date, fromMe));
        text = *asset.sharedLinkUrl;
        row.balloonBundleId = QStringLiteral("com.apple.messages.URLBalloonProvider");
        row.payloadData = asset.payload;
        entry.insert(QStringLiteral("sharedLinkUrl"), text);
        break;
    }
    }

    // BodyOnly leaves the text column NULL, TextOnly leaves out the body, and BlankAndBody puts a
    // single space in the text column while the body holds the real words. An empty text leaves
    // both unset, whatever the storage.
    const bool hasText = !text.isEmpty();
    const bool body = hasText && storage != TextStorage::TextOnly;
    if (hasText && storage != TextStorage::BodyOnly)
        row.text = storage == TextStorage::BlankAndBody ? QStringLiteral(" ") : text;
    if (body)
        row.attributedBody = chatdb::attributedBody(text, transferGuids);
    row.hasAttachments = !attachments.isEmpty();
    if (plan.effect >= 0)
        row.expressiveSendStyleId = sendEffects().at(plan.effect).id;
    // Indexed by the value of RowService, so the strings must follow the order of its enumerators.
    // The empty first entry is for Conversation, which the condition below keeps out.
    static const std::array<QString, 5> services{QString(), QStringLiteral("SMS"), QStringLiteral("RCS"),
                                                 QStringLiteral("rcs"), QStringLiteral("iMessageLite")};
    if (plan.service != RowService::Conversation)
        row.service = services.at(size_t(plan.service));
    // A number is drawn only for a received voice message. As this is the last draw, it shifts no
    // other value.
    row.isPlayed = row.isAudioMessage && (fromMe || random.chance(0.7));
    const qint64 rowId = writer.addMessage(row);
    // KindRows is given the real text rather than row.text, which may be NULL or a blank. It also
    // needs the new ROWID, so this follows the insert.
    kindRows_->note(plan, index, row, rowId, text);
    for (qint64 attachment : attachments)
        writer.attach(rowId, attachment);
    // The role is part of the loop condition, so other roles, whose roleIndex is not a slot, do
    // nothing here.
    for (int slot = plan.roleIndex;
         plan.role == MessageRole::Attachments && slot < plan.roleIndex + plan.roleCount; ++slot)
        slotMessages_[slot].append(rowId);
    // A forwarded message is added to the slot it reuses, so that attachment lists each message
    // that shows it.
    if (plan.role == MessageRole::Link || plan.role == MessageRole::Forwarded)
        slotMessages_[plan.roleIndex].append(rowId);

    entry.insert(QStringLiteral("rowid"), rowId);
    entry.insert(QStringLiteral("guid"), row.guid);
    entry.insert(QStringLiteral("conversation"), conversation.label);
    QJsonArray chats;
    for (qint64 chat : row.chats)
        chats.append(chat);
    entry.insert(QStringLiteral("chats"), chats);
    entry.insert(QStringLiteral("handle"), row.handleId);
    entry.insert(QStringLiteral("fromMe"), fromMe);
    entry.insert(QStringLiteral("date"), double(plan.date));
    // The manifest holds the words a reader should arrive at, even when the text column is NULL or
    // blank and only the body has them.
    entry.insert(QStringLiteral("text"), hasText ? QJsonValue(text) : QJsonValue(QJsonValue::Null));
    if (hasText)
        entry.insert(QStringLiteral("storage"), storageName(storage));
    if (body)
        entry.insert(QStringLiteral("lengthPrefix"), lengthPrefixOf(text));
    entry.insert(QStringLiteral("dateEdited"), optionalDate(row.dateEdited));
    entry.insert(QStringLiteral("dateRetracted"), optionalDate(row.dateRetracted));
    if (!attachments.isEmpty()) {
        QJsonArray ids;
        for (qint64 attachment : attachments)
            ids.append(attachment);
        entry.insert(QStringLiteral("attachments"), ids);
    }
    if (inWal)
        entry.insert(QStringLiteral("inWal"), true);
    manifest_->item(entry);
}

// Adds a new attachment row for each sticker, although the pictures repeat. These rows are not
// entered in slotRows_, so the manifest's attachment list and count leave them out.
qint64 Generator::addSticker(chatdb::ChatDbWriter &writer, qsizetype index, chatdb::AppleNanos date,
                             bool outgoing)
{
    constexpr int kStickers = 4;
    // Message 10 uses picture 10 % 4 = 2 and file key -3. Negative keys cannot meet those of
    // catalog assets, which are indexes from 0.
    const int n = int(index % kStickers);
    const AttachmentAsset asset = sticker(n);
    const QString attachmentGuid = guid(QStringLiteral("sticker"), index);
    const QString stored = QStringLiteral("~/Library/Messages/StickerCache/%1/%2/%3")
                               .arg(attachmentGuid.right(2).toLower(), attachmentGuid, asset.transferName);
    const QString file = layout_.fileFor(stored);
    // The file has to be in place before its size is read for totalBytes below.
    writeAssetFile(-1 - n, asset, file);
    chatdb::AttachmentRow row;
    row.guid = attachmentGuid;
    row.filename = stored;
    row.mimeType = asset.mimeType;
    row.uti = asset.uti;
    row.transferName = asset.transferName;
    row.totalBytes = QFileInfo(file).size();
    row.createdDate = date;
    row.isOutgoing = outgoing;
    row.isSticker = true;
    return writer.addAttachment(row);
}

qint64 Generator::ensureAttachment(chatdb::ChatDbWriter &writer, int slot, chatdb::AppleNanos date,
                                   bool outgoing)
{
    // A slot gets one row however many messages use it, so its date and direction come from the
    // first message that does.
    if (const auto found = slotRows_.constFind(slot); found != slotRows_.constEnd())
        return *found;
    const AttachmentSlot &planned = catalog_.rows.at(slot);
    const AttachmentAsset &asset = catalog_.assets.at(planned.asset);
    using Shape = AttachmentSlot::Shape;
    const QString attachmentGuid = guid(QStringLiteral("attachment"), slot);
    const chatdb::AttachmentLocation location =
        chatdb::attachmentLocation(attachmentGuid, asset.transferName);
    const QString file = layout_.fileFor(location.storedFilename);
    // Rows of the other two shapes get no file: one names a file that is not there, the other
    // names none.
    const bool onDisk = planned.shape == Shape::Present || planned.shape == Shape::Anonymous;
    if (onDisk)
        writeAssetFile(planned.asset, asset, file);

    chatdb::AttachmentRow row;
    row.guid = attachmentGuid;
    row.createdDate = date;
    row.isOutgoing = outgoing;
    if (planned.shape != Shape::NoFilename)
        row.filename = location.storedFilename;
    // An anonymous attachment has its file and UTI but neither MIME type nor transfer name, so a
    // reader must do without those two.
    if (planned.shape != Shape::Anonymous) {
        row.mimeType = asset.mimeType;
        row.transferName = asset.transferName;
    }
    row.uti = asset.uti;
    // Without a file there is nothing to measure, so the row claims a fixed size.
    row.totalBytes = onDisk ? QFileInfo(file).size() : 1'500'000;
    const qint64 rowId = writer.addAttachment(row);
    slotRows_.insert(slot, rowId);

    // The kind comes from the asset's own name, so it is known even for an anonymous row whose
    // transferName is null.
    const QString kind = attachmentKindOf(asset.transferName);
    QJsonObject entry{
        {QStringLiteral("rowid"), rowId},
        {QStringLiteral("guid"), attachmentGuid},
        {QStringLiteral("storedFilename"), optionalText(row.filename)},
        {QStringLiteral("file"),
         row.filename ? QJsonValue(QDir(layout_.root).relativeFilePath(file)) : QJsonValue(QJsonValue::Null)},
        {QStringLiteral("mimeType"), optionalText(row.mimeType)},
        {QStringLiteral("transferName"), optionalText(row.transferName)},
        {QStringLiteral("kind"), kind.isEmpty() ? QJsonValue(QJsonValue::Null) : QJsonValue(kind)},
        {QStringLiteral("asset"), planned.asset}};
    switch (planned.shape) {
    case Shape::Present:
    case Shape::Anonymous:
        entry.insert(QStringLiteral("state"), QStringLiteral("present"));
        entry.insert(QStringLiteral("read"), asset.expectedRead);
        // Source and text are promised only where reading is expected to succeed; other outcomes
        // leave both keys out.
        if (asset.expectedRead == u"read") {
            entry.insert(QStringLiteral("source"), asset.expectedSource);
            entry.insert(QStringLiteral("text"), asset.expectedText);
        }
        break;
    case Shape::Missing:
        entry.insert(QStringLiteral("state"), QStringLiteral("missing"));
        // An unsupported kind takes precedence, so a missing file is reported as missing only if
        // its kind could have been read.
        entry.insert(QStringLiteral("read"),
                     kind.isEmpty() ? QStringLiteral("unsupported") : QStringLiteral("missing"));
        break;
    case Shape::NoFilename:
        entry.insert(QStringLiteral("state"), QStringLiteral("noFilename"));
        break;
    }
    if (asset.sharedLinkUrl)
        entry.insert(QStringLiteral("sharedLinkUrl"), *asset.sharedLinkUrl);
    slotEntries_.insert(slot, entry);
    return rowId;
}

// The first call for a key creates the file and later ones link to it. Linked paths share their
// data, so changing one in place would change them all.
void Generator::writeAssetFile(int key, const AttachmentAsset &asset, const QString &path)
{
    if (!QDir().mkpath(QFileInfo(path).absolutePath()))
        throw std::runtime_error("cannot create the folder of " + path.toStdString());
    const auto first = assetFiles_.constFind(key);
    if (first != assetFiles_.constEnd()) {
        // The same file again: a hard link costs no space at benchmark scale.
        std::error_code error;
        // With the error argument a failed link does not throw, so the copy on the next line can
        // take over, for instance on a file system without hard links.
        std::filesystem::create_hard_link(first->toStdString(), path.toStdString(), error);
        if (!error || QFile::copy(*first, path))
            return;
        throw std::runtime_error("cannot link " + path.toStdString());
    }
    // Named below the library's folder: the run writes into a staging folder of its own.
    const std::string failed =
        "cannot write the attachment " + QDir(layout_.root).relativeFilePath(path).toStdString();
    bool written = false;
    try {
        // A writer can fail by answering false or by throwing, and both end in an error that names
        // the attachment.
        written = asset.write(path);
    } catch (const std::runtime_error &reason) {
        throw std::runtime_error(failed + ": " + reason.what());
    }
    if (!written)
        throw std::runtime_error(failed);
    // The key is entered only after a successful write, so no later link can point at a file that
    // was not finished.
    assetFiles_.insert(key, path);
    ++filesWritten_;
}

void Generator::writeAddressBooks()
{
    for (const CastAddressBook &book : castAddressBooks()) {
        const QString folder = book.folder.isEmpty() ? layout_.addressBookFolder()
                                                     : layout_.addressBookFolder() + u'/' + book.folder;
        if (!QDir().mkpath(folder))
            throw std::runtime_error("cannot create " + folder.toStdString());
        // writeManifestTail() builds the same file name for its list of address books, so a change
        // here has to be made there too.
        chatdb::writeAddressBook(folder + QStringLiteral("/AddressBook-v22.abcddb"), book.cards);
    }
}

// Writes what could not be known while messages were streaming, so it must run after the last of
// them. The lists of handles and conversations use the ROWIDs that writePeople() stored.
void Generator::writeManifestTail()
{
    manifest_->beginArray(QStringLiteral("attachments"));
    QList<int> rows = slotEntries_.keys();
    // Hash keys come in no fixed order; sorting by ROWID gives the same manifest for the same
    // seed.
    std::sort(rows.begin(), rows.end(),
              [this](int a, int b) { return slotRows_.value(a) < slotRows_.value(b); });
    for (int slot : rows) {
        QJsonObject entry = slotEntries_.value(slot);
        entry.insert(QStringLiteral("messages"), slotMessages_.value(slot));
        manifest_->item(entry);
    }
    manifest_->endArray();

    // KindRows holds its list in memory until now because the messages array was open while the
    // list grew.
    manifest_->field(QStringLiteral("kinds"), kindRows_->entries());

    manifest_->beginArray(QStringLiteral("handles"));
    for (qsizetype i = 0; i < castHandles().size(); ++i) {
        const CastHandle &handle = castHandles().at(i);
        manifest_->item({{QStringLiteral("rowid"), handleRows_.at(i)},
                         {QStringLiteral("id"), handle.address},
                         {QStringLiteral("service"), handle.service},
                         {QStringLiteral("demoName"), optionalText(handle.demoName)},
                         {QStringLiteral("addressBookName"), optionalText(handle.addressBookName)}});
    }
    manifest_->endArray();

    manifest_->beginArray(QStringLiteral("conversations"));
    for (qsizetype i = 0; i < castConversations().size(); ++i) {
        const CastConversation &conversation = castConversations().at(i);
        QJsonArray members;
        for (int member : conversation.members)
            members.append(handleRows_.at(member));
        manifest_->item(
            {{QStringLiteral("label"), conversation.label},
             {QStringLiteral("group"), conversation.group},
             {QStringLiteral("chat"),
              chatRows_.at(i) ? QJsonValue(chatRows_.at(i)) : QJsonValue(QJsonValue::Null)},
             {QStringLiteral("chatIdentifier"),
              conversation.group ? QJsonValue(conversation.chatIdentifier)
                                 : QJsonValue(castHandles().at(conversation.members.first()).address)},
             {QStringLiteral("displayName"), optionalText(conversation.displayName)},
             {QStringLiteral("service"), conversation.service},
             {QStringLiteral("handles"), members}});
    }
    manifest_->endArray();

    QJsonArray phones;
    for (const auto &entry : demo_contacts::kPhones)
        phones.append(QJsonObject{{QStringLiteral("number"), std16(entry.address)},
                                  {QStringLiteral("name"), std16(entry.name)}});
    QJsonArray emails;
    for (const auto &entry : demo_contacts::kEmails)
        emails.append(QJsonObject{{QStringLiteral("address"), std16(entry.address)},
                                  {QStringLiteral("name"), std16(entry.name)}});
    QJsonArray books;
    for (const CastAddressBook &book : castAddressBooks()) {
        QJsonArray cards;
        for (const chatdb::AddressCard &card : book.cards)
            cards.append(QJsonObject{{QStringLiteral("firstName"), card.firstName},
                                     {QStringLiteral("middleName"), card.middleName},
                                     {QStringLiteral("lastName"), card.lastName},
                                     {QStringLiteral("nickname"), card.nickname},
                                     {QStringLiteral("organization"), card.organization},
                                     {QStringLiteral("phones"), QJsonArray::fromStringList(card.phones)},
                                     {QStringLiteral("emails"), QJsonArray::fromStringList(card.emails)}});
        const QString file = (book.folder.isEmpty() ? QString() : book.folder + u'/') +
                             QStringLiteral("AddressBook-v22.abcddb");
        books.append(
            QJsonObject{{QStringLiteral("file"),
                         QDir(layout_.root).relativeFilePath(layout_.addressBookFolder() + u'/' + file)},
                        {QStringLiteral("cards"), cards}});
    }
    manifest_->field(QStringLiteral("contacts"), QJsonObject{{QStringLiteral("demoPhones"), phones},
                                                             {QStringLiteral("demoEmails"), emails},
                                                             {QStringLiteral("addressBooks"), books}});
    // Attachments counts catalog slots that were used, without sticker rows, whereas files does
    // include the sticker files written. With 30 messages and 50 asked for the log, walMessages is
    // 30.
    manifest_->field(QStringLiteral("counts"),
                     QJsonObject{{QStringLiteral("messages"), qint64(plan_.size())},
                                 {QStringLiteral("attachments"), qint64(slotRows_.size())},
                                 {QStringLiteral("files"), filesWritten_},
                                 {QStringLiteral("walMessages"),
                                  qint64(qMin<qsizetype>(plan_.size(), options_.walMessages))}});
}

} // namespace

// Small libraries get up to 150 attachments but no more than they have messages: 100 give 100 and
// 5000 give 150. Above that it is 3 percent, rounded down, so 100000 give 3000; the two rules meet
// at 5000 without a jump.
int defaultAttachmentCount(qint64 messages)
{
    return messages <= 5000 ? int(qMin<qint64>(150, messages)) : int(messages * 3 / 100);
}

// If the run throws, commit() is not reached and the earlier outputs are not replaced.
GeneratorResult generateLibrary(const GeneratorOptions &options)
{
    StagedOutput output(options.outDir);
    GeneratorOptions staged = options;
    staged.outDir = output.path();
    GeneratorResult result = Generator(staged).run();
    output.commit(libraryOutputs());
    const chatdb::LibraryLayout layout{QDir(options.outDir).absolutePath()};
    // The run reported paths inside the staging folder, so they are rebuilt from the requested
    // folder.
    result.database = layout.database();
    result.manifest = layout.manifest();
    return result;
}

} // namespace mklibrary
