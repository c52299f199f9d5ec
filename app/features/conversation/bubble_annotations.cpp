#include "features/conversation/bubble_annotations.h"

#include "models/message_wording.h"

#include <QVariantMap>

QString BubbleAnnotations::kind(const Message &message)
{
    switch (message.kind) {
    case MessageKind::GroupEvent:
        return QStringLiteral("notice");
    case MessageKind::AppMessage:
        return message.app ? QStringLiteral("app") : QStringLiteral("message");
    case MessageKind::Text:
        break;
    }
    return QStringLiteral("message");
}

QString BubbleAnnotations::noticeText(const Message &message)
{
    return message.kind == MessageKind::GroupEvent ? MessageWording::groupEventText(message) : QString();
}

QVariantList BubbleAnnotations::reactionChips(const Message &message)
{
    QVariantList chips;
    for (const MessageWording::ReactionChip &chip : MessageWording::chips(message.reactions)) {
        QStringList people;
        for (const MessagePerson &person : chip.senders)
            people.append(MessageWording::personName(person));
        const QString who = people.join(QStringLiteral(", "));
        chips.append(
            QVariantMap{{QStringLiteral("symbol"), chip.symbol},
                        {QStringLiteral("count"), int(chip.senders.size())},
                        {QStringLiteral("people"), who},
                        {QStringLiteral("accessibleName"), chip.symbol + QStringLiteral(" from ") + who}});
    }
    return chips;
}

QVariant BubbleAnnotations::replyHeader(const Message &message)
{
    if (!message.replyTo)
        return {};
    const ReplyQuote &reply = *message.replyTo;
    const QString whole = MessageWording::replyLine(reply);
    // A gone original has no sender or words to quote: the whole sentence stands alone.
    const bool present = reply.rowid.has_value();
    return QVariantMap{
        {QStringLiteral("sender"), present ? MessageWording::personName(reply.sender) : QString()},
        {QStringLiteral("line"),
         present ? QStringLiteral("\u201C") + reply.firstLine + QStringLiteral("\u201D") : whole},
        {QStringLiteral("accessibleName"), whole},
        {QStringLiteral("originalRowId"), present ? QVariant(*reply.rowid) : QVariant()}};
}

QVariant BubbleAnnotations::appCard(const Message &message)
{
    if (message.kind != MessageKind::AppMessage || !message.app)
        return {};
    const AppCard &card = *message.app;
    return QVariantMap{{QStringLiteral("appName"), card.appName},
                       {QStringLiteral("caption"), card.caption},
                       {QStringLiteral("isPlaceholder"), card.isPlaceholder},
                       {QStringLiteral("accessibleName"), MessageWording::appCardText(card)}};
}

QString BubbleAnnotations::effectNote(const Message &message)
{
    return message.effect && !message.isUnsent() ? MessageWording::effectNote(*message.effect) : QString();
}

QString BubbleAnnotations::voiceLabel(const Message &message)
{
    return message.isVoice && !message.isUnsent() ? MessageWording::voiceLabel(message.voiceSeconds)
                                                  : QString();
}

QString BubbleAnnotations::serviceMark(const Message &message, const QString &conversationService)
{
    return MessageWording::serviceMark(message.service, conversationService);
}

QStringList BubbleAnnotations::strayNotices(const Message &message)
{
    QStringList notices;
    for (const MessageReaction &reaction : message.strayReactions)
        notices.append(MessageWording::strayReaction(reaction));
    return notices;
}
