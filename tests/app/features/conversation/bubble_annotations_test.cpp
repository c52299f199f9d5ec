// The window's roles for what is not plain text, as the list model gives them to a
// bubble: group notices, reaction chips, reply headers, app cards, effects, voice
// messages, service marks, reactions to messages not shown and several attachments.
#include "providers/message_list_model.h"

#include <gtest/gtest.h>

namespace {

const MessagePerson kMom{.isMe = false, .handle = "+12025550143", .name = "Mom"};
const MessagePerson kMe{.isMe = true, .handle = {}, .name = {}};
const MessagePerson kJordan{.isMe = false, .handle = "jordan@example.com", .name = "Jordan Avery"};

MessageReaction reaction(int type, const QString &emoji, const MessagePerson &sender)
{
    return MessageReaction{.type = type, .emoji = emoji, .sender = sender};
}

Message base()
{
    return Message{.rowid = 10,
                   .text = "spaced out",
                   .date = QDateTime(QDate(2025, 1, 4), QTime(9, 30)),
                   .service = "iMessage"};
}

struct Case {
    const char *name;
    Message message;
    MessageListModel::Role role;
    QVariant expected;
};

QList<Case> cases()
{
    using M = MessageListModel;
    Message plain = base();

    Message rename = base();
    rename.text = std::nullopt;
    rename.kind = MessageKind::GroupEvent;
    rename.senderName = "Mom";
    rename.groupEvent = GroupEvent{.itemType = 2, .title = "Ski Trip 2025"};

    Message reacted = base();
    reacted.reactions = {reaction(2000, "\u2764\uFE0F", kMom), reaction(2003, "\U0001F602", kJordan),
                         reaction(2000, "\u2764\uFE0F", kMe)};

    Message reply = base();
    reply.text = "me too";
    reply.replyTo = ReplyQuote{.guid = "G1", .rowid = 3, .sender = kMe, .firstLine = "spaced out"};
    Message orphan = reply;
    orphan.replyTo->rowid = std::nullopt;

    Message pay = base();
    pay.text = QStringLiteral("\uFFFD");
    pay.kind = MessageKind::AppMessage;
    pay.app = AppCard{.appName = "Apple Pay", .caption = "Sent $20 with Apple Pay."};
    Message handwriting = pay;
    handwriting.app = AppCard{.appName = "Handwriting", .isPlaceholder = true};

    Message confetti = base();
    confetti.effect = "com.apple.messages.effect.CKConfettiEffect";

    Message voice = base();
    voice.text = std::nullopt;
    voice.isVoice = true;
    voice.voiceSeconds = 12;
    voice.attachmentInfo = "Audio: Audio Message.caf";
    voice.attachmentPath = "/m/Audio Message.caf";
    Message unsentVoice = voice;
    unsentVoice.dateRetracted = QDateTime(QDate(2025, 1, 4), QTime(9, 31));

    Message sms = base();
    sms.service = "SMS";
    Message rcs = base();
    rcs.service = "rcs";

    Message stray = base();
    stray.strayReactions = {MessageReaction{.type = 2000,
                                            .emoji = "\u2764\uFE0F",
                                            .sender = kMom,
                                            .storedText = QStringLiteral("Loved \u201Cold news\u201D")}};

    Message several = base();
    several.text = std::nullopt;
    several.attachmentInfo = "Image: a.jpg, File: report.pdf";
    several.attachmentPath = "/m/a.jpg";
    several.attachments = {{.name = "a.jpg", .mimeType = "image/jpeg", .path = "/m/a.jpg"},
                           {.name = "report.pdf", .mimeType = "application/pdf", .path = "/m/report.pdf"},
                           {.name = "gone.png", .mimeType = "image/png", .path = std::nullopt}};

    const auto chip = [](const QString &symbol, int count, const QString &people) {
        return QVariantMap{{"symbol", symbol},
                           {"count", count},
                           {"people", people},
                           {"accessibleName", symbol + " from " + people}};
    };
    const auto item = [](int index, const QString &path, const QString &source, const QString &label,
                         const QString &icon) {
        return QVariantMap{
            {"index", index}, {"path", path}, {"source", source}, {"label", label}, {"icon", icon}};
    };

    return {
        {"plain text is a message", plain, M::KindRole, "message"},
        {"plain text has no chips", plain, M::ReactionChipsRole, QVariantList{}},
        {"plain text quotes nothing", plain, M::ReplyHeaderRole, QVariant()},
        {"plain text has no notes", plain, M::EffectNoteRole, ""},
        {"a group event is a notice", rename, M::KindRole, "notice"},
        {"its sentence", rename, M::NoticeTextRole, "Mom named the conversation \u201CSki Trip 2025\u201D"},
        {"a notice has no bubble content", rename, M::RichTextRole, ""},
        {"equal reactions share a chip, first given first", reacted, M::ReactionChipsRole,
         QVariantList{chip("\u2764\uFE0F", 2, "Mom, Me"), chip("\U0001F602", 1, "Jordan Avery")}},
        {"a reply quotes its original", reply, M::ReplyHeaderRole,
         QVariantMap{{"sender", "Me"},
                     {"line", "\u201Cspaced out\u201D"},
                     {"accessibleName", "\u21B3 reply to Me: \u201Cspaced out\u201D"},
                     {"originalRowId", qint64(3)}}},
        {"a reply to a message that is gone cannot open it", orphan, M::ReplyHeaderRole,
         QVariantMap{{"sender", ""},
                     {"line", "\u21B3 reply to a message that is no longer in the library"},
                     {"accessibleName", "\u21B3 reply to a message that is no longer in the library"},
                     {"originalRowId", QVariant()}}},
        {"an app message is a card", pay, M::KindRole, "app"},
        {"the card", pay, M::AppCardRole,
         QVariantMap{{"appName", "Apple Pay"},
                     {"caption", "Sent $20 with Apple Pay."},
                     {"isPlaceholder", false},
                     {"accessibleName", "Apple Pay \u00B7 Sent $20 with Apple Pay."}}},
        {"the card's stored placeholder is never shown", pay, M::RichTextRole, ""},
        {"handwriting is a placeholder card", handwriting, M::AppCardRole,
         QVariantMap{{"appName", "Handwriting"},
                     {"caption", ""},
                     {"isPlaceholder", true},
                     {"accessibleName", "Handwriting"}}},
        {"a send effect", confetti, M::EffectNoteRole, "Sent with Confetti"},
        {"a voice message plays", voice, M::ContentRole, "voice"},
        {"with its length", voice, M::VoiceLabelRole, "Voice message, 0:12"},
        {"and no [no content]", voice, M::RichTextRole, ""},
        {"an unsent voice message is no voice message", unsentVoice, M::VoiceLabelRole, ""},
        {"SMS in an iMessage conversation", sms, M::ServiceMarkRole, "SMS"},
        {"RCS, however it is spelt", rcs, M::ServiceMarkRole, "RCS"},
        {"iMessage is never marked", plain, M::ServiceMarkRole, ""},
        {"a reaction to a message not shown", stray, M::StrayNoticesRole,
         QStringList{"Mom reacted to a message not shown: Loved \u201Cold news\u201D"}},
        {"several attachments", several, M::ContentRole, "attachments"},
        {"each in order, pictures with a source", several, M::AttachmentItemsRole,
         QVariantList{
             item(0, "/m/a.jpg", "image://attachments/%2Fm%2Fa.jpg", "Image: a.jpg", "image-x-generic"),
             item(1, "/m/report.pdf", "", "File: report.pdf", "mail-attachment"),
             item(2, "", "", "Image: gone.png", "image-x-generic")}},
    };
}

TEST(BubbleAnnotations, RolesOfEveryKindOfRow)
{
    for (const Case &c : cases()) {
        MessageListModel model;
        model.setConversationService("iMessage");
        model.update({c.message}, true, std::nullopt);
        const QVariant actual = model.data(model.index(0), c.role);
        EXPECT_EQ(actual, c.expected) << c.name << ": " << actual.toString().toStdString();
    }
}

TEST(BubbleAnnotations, TheServiceMarkFollowsTheConversation)
{
    Message sms = base();
    sms.service = "SMS";
    MessageListModel model;
    model.setConversationService("SMS");
    model.update({sms}, true, std::nullopt);
    EXPECT_EQ(model.data(model.index(0), MessageListModel::ServiceMarkRole), "");

    QList<int> changed;
    QObject::connect(
        &model, &QAbstractItemModel::dataChanged,
        [&](const QModelIndex &, const QModelIndex &, const QList<int> &roles) { changed += roles; });
    model.setConversationService("iMessage");
    EXPECT_EQ(changed, QList<int>{MessageListModel::ServiceMarkRole}) << "the bubbles shown learn of it";
    EXPECT_EQ(model.data(model.index(0), MessageListModel::ServiceMarkRole), "SMS");
}

} // namespace
