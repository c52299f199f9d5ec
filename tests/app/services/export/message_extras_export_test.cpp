// Reactions, replies, group events, app messages, effects, voice messages, other
// services and several attachments, as each export writes them.
#include "app/services/export_fixture.h"
#include "services/export/csv_export_service.h"
#include "services/export/export_content_digest.h"
#include "services/export/html_export_service.h"
#include "services/export/json_export_service.h"
#include "services/export/pdf_export_helpers.h"
#include "services/export/txt_export_service.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

namespace fx = export_fixture;

namespace {

// No name or handle is needed here: the exports write "Me" for a person marked this way.
const MessagePerson kMe{.isMe = true};
const MessagePerson kMom{.handle = "+12025550143", .name = "Mom"};

// The row id is 90 plus the last digit of the type, so 2000 gives 90 and 2003 gives 93. Reactions
// of different types thus get different ids within a test. The date is fixed at 19:00 on March 7,
// later than the messages here, and tests that care about order overwrite it.
MessageReaction reaction(int type, const MessagePerson &sender, const QString &emoji = {})
{
    return {
        .rowid = 90 + type % 10, .type = type, .emoji = emoji, .sender = sender, .date = fx::at(7, 19, 0)};
}

// Takes the message by value and fills in the sender, so a case can write its other fields in a
// braced list and wrap it. Sender fields already set are overwritten; isFromMe is left as given.
Message fromMom(Message message)
{
    message.handleRowId = 2;
    message.senderName = "Mom";
    message.senderHandle = "+12025550143";
    return message;
}

// The conversation has a name and no handle, which the JSON export reports as a group. Its service
// is iMessage, so a message sent by SMS gets a service note. newestFirst tells the exporters the
// order but does not sort anything: the caller has to pass the messages in that order.
ExportRequest groupOf(QList<Message> messages, bool newestFirst = false)
{
    return {.displayName = "Ski Trip",
            .messages = std::move(messages),
            .conversationKey = "chat42",
            .conversationService = "iMessage",
            .newestFirst = newestFirst};
}

// What the TXT holds after its opening paragraphs.
QString txtMessages(const ExportRequest &request)
{
    // The sentence searched for closes the note about the digest. With its two line feeds it is 28
    // characters long, so the result starts at the first message. If the sentence were missing,
    // the search would give -1 and the result would start at index 27, inside the opening text, so
    // an exact comparison would fail.
    const QString text = TxtExportService::formatMessages(request);
    return text.mid(text.indexOf("reproduces the same value.\n\n") + 28);
}

// The CSV's rows after its header row.
QString csvMessages(const ExportRequest &request)
{
    const QString csv = CsvExportService::buildCsv(request);
    // The header row is found by a column title it has with or without the extra columns.
    // Searching on to the next line end skips whatever columns follow that title, and adding 2
    // skips the CR and LF.
    const qsizetype header = csv.indexOf("Read from attachments");
    return csv.mid(csv.indexOf("\r\n", header) + 2);
}

// One message with its expected form in each format. The TXT and CSV texts and the PDF text are
// compared whole, so a stray space or an extra line fails. The HTML is a fragment to be found
// somewhere in the page. The name labels failures.
struct Case {
    const char *name;
    Message message;
    QString txt;  // the message's lines
    QString csv;  // its row
    QString html; // a part of the page
    QString pdf;  // its heading and content, a line feed between
};

// Each message is exported alone in a group conversation, so what surrounds it cannot depend on
// its neighbours. The cases fix the wording that the formats share and the places where they
// differ, such as a reply line that stands above the text in the PDF but below it in the TXT.
TEST(MessageExtrasExportTest, EachKindReadsTheSameInEveryTextFormat)
{
    fx::useUsEnglish();
    // CSV columns run in the order Date, From, Message, Read from attachments, Kind, Reactions,
    // Reply to, Service, Effect, Attachments. In the reactions case the list of reactions is
    // quoted because it holds a comma. That case also shows that the CSV writes a message's
    // service even when it matches the conversation's, while the TXT adds a service line for a
    // different one, as in the SMS case. A group event leaves From empty, since its sentence
    // already names the person.
    const Case cases[] = {
        {"reactions",
         {.rowid = 1,
          .text = "spaced out",
          .isFromMe = true,
          .date = fx::at(7, 18, 0),
          .guid = "G1",
          .service = "iMessage",
          .reactions = {reaction(2000, kMom, "\u2764\uFE0F"), reaction(2003, kMe, "\U0001F602")}},
         "[2024-03-07 18:00:00] Me: spaced out\n    Reactions: \u2764\uFE0F Mom, \U0001F602 Me",
         "2024-03-07 18:00:00,Me,spaced out,,message,\"\u2764\uFE0F Mom, \U0001F602 Me\",,iMessage,,",
         "<div class=\"note\">Reactions: \u2764\uFE0F Mom, \U0001F602 Me</div>",
         "#1  |  2024-03-07 18:00:00  |  Me\nspaced out\nReactions: \u2764\uFE0F Mom, \U0001F602 Me"},
        {"reply",
         fromMom({.rowid = 2,
                  .text = "sure thing",
                  .date = fx::at(7, 18, 1),
                  .replyTo = ReplyQuote{.guid = "G1", .rowid = 1, .sender = kMe, .firstLine = "spaced out"}}),
         "[2024-03-07 18:01:00] Mom (+12025550143): sure thing\n    \u21B3 reply to Me: \u201Cspaced "
         "out\u201D",
         "2024-03-07 18:01:00,Mom (+12025550143),sure thing,,reply,,\u21B3 reply to Me: \u201Cspaced "
         "out\u201D,,,",
         "<div class=\"reply\">\u21B3 reply to Me: \u201Cspaced out\u201D</div>",
         "#1  |  2024-03-07 18:01:00  |  Mom (+12025550143)\n\u21B3 reply to Me: \u201Cspaced "
         "out\u201D\nsure thing"},
        {"group event",
         fromMom({.rowid = 3,
                  .date = fx::at(7, 18, 2),
                  .kind = MessageKind::GroupEvent,
                  .groupEvent = GroupEvent{.itemType = 2, .title = "Ski Trip 2025"}}),
         "[2024-03-07 18:02:00] Mom named the conversation \u201CSki Trip 2025\u201D",
         "2024-03-07 18:02:00,,Mom named the conversation \u201CSki Trip 2025\u201D,,group_event,,,,,",
         "<div class=\"notice\">Mom named the conversation \u201CSki Trip 2025\u201D <span "
         "class=\"time\">2024-03-07 18:02:00</span></div>",
         "#1  |  2024-03-07 18:02:00\nMom named the conversation \u201CSki Trip 2025\u201D"},
        {"app message",
         fromMom({.rowid = 4,
                  .text = QString(QChar(0xFFFC)),
                  .date = fx::at(7, 18, 3),
                  .kind = MessageKind::AppMessage,
                  .app = AppCard{.appName = "Apple Pay", .caption = "Sent $20 with Apple Pay."}}),
         "[2024-03-07 18:03:00] Mom (+12025550143): Apple Pay \u00B7 Sent $20 with Apple Pay.",
         "2024-03-07 18:03:00,Mom (+12025550143),Apple Pay \u00B7 Sent $20 with Apple Pay.,,app_message,,,,,",
         "<div class=\"text\">Apple Pay \u00B7 Sent $20 with Apple Pay.</div>",
         "#1  |  2024-03-07 18:03:00  |  Mom (+12025550143)\nApple Pay \u00B7 Sent $20 with Apple Pay."},
        {"effect",
         {.rowid = 5,
          .text = "Happy birthday!",
          .isFromMe = true,
          .date = fx::at(7, 18, 4),
          .effect = "com.apple.messages.effect.CKConfettiEffect"},
         "[2024-03-07 18:04:00] Me: Happy birthday!\n    Sent with Confetti",
         "2024-03-07 18:04:00,Me,Happy birthday!,,message,,,,Sent with Confetti,",
         "<div class=\"note\">Sent with Confetti</div>",
         "#1  |  2024-03-07 18:04:00  |  Me\nHappy birthday!\nSent with Confetti"},
        {"voice message",
         fromMom({.rowid = 6,
                  .text = QString(QChar(0xFFFC)),
                  .date = fx::at(7, 18, 5),
                  .attachmentInfo = "Audio: Audio Message.caf",
                  .attachmentPath = "/att/Audio Message.caf",
                  .attachments = {{.name = "Audio Message.caf",
                                   .mimeType = "audio/x-caf",
                                   .path = "/att/Audio Message.caf"}},
                  .isVoice = true,
                  .voiceSeconds = 12}),
         "[2024-03-07 18:05:00] Mom (+12025550143): [Voice message, 0:12]",
         "2024-03-07 18:05:00,Mom (+12025550143),\"[Voice message, 0:12]\",,message,,,,,Audio Message.caf",
         "<div class=\"text\">[Voice message, 0:12]</div>",
         "#1  |  2024-03-07 18:05:00  |  Mom (+12025550143)\n[Voice message, 0:12]"},
        {"another service",
         fromMom({.rowid = 7, .text = "on my way", .date = fx::at(7, 18, 6), .service = "SMS"}),
         "[2024-03-07 18:06:00] Mom (+12025550143): on my way\n    Service: SMS",
         "2024-03-07 18:06:00,Mom (+12025550143),on my way,,message,,,SMS,,",
         "<div class=\"note\">Service: SMS</div>",
         "#1  |  2024-03-07 18:06:00  |  Mom (+12025550143)\non my way\nService: SMS"},
        {"reaction to a message not shown",
         {.rowid = 8,
          .text = "see you",
          .isFromMe = true,
          .date = fx::at(7, 18, 7),
          .strayReactions = {{.rowid = 99,
                              .type = 2000,
                              .emoji = "\u2764\uFE0F",
                              .sender = kMom,
                              .date = fx::at(7, 18, 9),
                              .storedText = "Loved \u201Cold news\u201D"}}},
         "[2024-03-07 18:07:00] Me: see you\n[2024-03-07 18:09:00] Mom reacted to a message not shown: Loved \u201Cold news\u201D",
         "2024-03-07 18:07:00,Me,see you,,message,,,,,\r\n2024-03-07 18:09:00,,Mom reacted to a message not shown: Loved \u201Cold "
         "news\u201D,,"
         "reaction",
         "<div class=\"notice\">Mom reacted to a message not shown: Loved \u201Cold news\u201D <span class=\"time\">2024-03-07 "
         "18:09:00</span>",
         "#1  |  2024-03-07 18:07:00  |  Me\nsee you"},
    };
    // The voice message shows 12 seconds as 0:12 in place of its audio description. The stray
    // reaction becomes a line, row or notice of its own, dated 18:09 and not 18:07 like its
    // message. Its PDF text holds the message alone, because the two helpers called below work on
    // a single message.
    for (const Case &c : cases) {
        const ExportRequest request = groupOf({c.message});
        EXPECT_EQ(txtMessages(request).toStdString(), c.txt.toStdString()) << c.name;
        EXPECT_EQ(csvMessages(request).toStdString(), c.csv.toStdString()) << c.name;
        // No case has a picture to embed, so the picture map is empty.
        const QString page = HtmlExportService::buildHtml(request, {});
        EXPECT_TRUE(page.contains(c.html)) << c.name << "\n" << page.toStdString();
        // Checks that the styles for notices come with such messages. The page that
        // html_export_test.cpp compares exactly has none of these extras, and its style sheet has
        // no such rule.
        EXPECT_TRUE(page.contains(".notice {")) << c.name;
        // Index 0 gives the number #1. The conversation's service goes to the content helper so
        // that it can tell when a message's own service needs a note.
        EXPECT_EQ((PdfExportHelpers::formatMessageLine(std::nullopt, request.displayName, 0, c.message) +
                   "\n" + PdfExportHelpers::buildContent(c.message, {}, false, request.conversationService))
                      .toStdString(),
                  c.pdf.toStdString())
            << c.name;
    }
}

// Pins the plain header so that a table without extras keeps its earlier shape, and checks that a
// single message with a reaction brings in all six further columns at once.
TEST(MessageExtrasExportTest, CsvAddsItsColumnsAfterTheOldOnesOnlyWhenNeeded)
{
    fx::useUsEnglish();
    // Its service equals the one groupOf gives the conversation, so the service alone does not
    // call for the extra columns.
    const Message plain{.rowid = 1, .text = "hi", .date = fx::at(7, 18, 0), .service = "iMessage"};
    // Finds the header row by its first title and cuts it at the line end. Taking what follows the
    // first closing bracket drops the text in brackets after "Date", so the expected strings begin
    // with the comma before "From".
    const auto headerOf = [](const ExportRequest &request) {
        const QString csv = CsvExportService::buildCsv(request);
        const qsizetype start = csv.indexOf("Date (");
        return csv.mid(start, csv.indexOf("\r\n", start) - start).section(')', 1);
    };
    EXPECT_EQ(headerOf(groupOf({plain})), ",From,Message,Read from attachments");
    Message reacted = plain;
    reacted.reactions = {reaction(2001, kMom, "\U0001F44D")};
    // The plain message comes first, so the exporter cannot decide from the first message alone.
    EXPECT_EQ(headerOf(groupOf({plain, reacted})),
              ",From,Message,Read from attachments,Kind,Reactions,Reply to,Service,Effect,Attachments");
}

// Stray reactions follow their message oldest first and come before it, latest first,
// newest first; the statements count the folded and the stray ones.
TEST(MessageExtrasExportTest, StraysKeepTheOrderAndAreCountedWithTheFoldedOnes)
{
    fx::useUsEnglish();
    // The helper would date both reactions 19:00. Times of their own, 18:10 and 18:20, place them
    // between the two messages and give them an order.
    MessageReaction early = reaction(2001, kMom, "\U0001F44D");
    early.date = fx::at(7, 18, 10);
    MessageReaction late = reaction(2003, kMe, "\U0001F602");
    late.date = fx::at(7, 18, 20);
    // Without a sender and not from me, this message is written under the conversation's name,
    // which is why the searches below look for "Ski Trip: one". Its folded heart appears in a
    // "Reactions:" line and so does not match the searches for "reacted".
    const Message first{.rowid = 1,
                        .text = "one",
                        .date = fx::at(7, 18, 0),
                        .reactions = {reaction(2000, kMom, "\u2764\uFE0F")},
                        .strayReactions = {early, late}};
    const Message second{.rowid = 2, .text = "two", .isFromMe = true, .date = fx::at(7, 18, 30)};

    // The expected order is one, 18:10, 18:20, two. Each reaction is compared with the entry
    // before it and the one after it, which ties the four together.
    const QString oldestFirst = txtMessages(groupOf({first, second}));
    EXPECT_LT(oldestFirst.indexOf("] Ski Trip: one"), oldestFirst.indexOf("Mom reacted \U0001F44D"));
    EXPECT_LT(oldestFirst.indexOf("Mom reacted \U0001F44D"), oldestFirst.indexOf("Me reacted \U0001F602"));
    EXPECT_LT(oldestFirst.indexOf("Me reacted \U0001F602"), oldestFirst.indexOf("] Me: two"));

    // The messages are handed over in reversed order and the flag is set, but the strays inside
    // the first message still run early to late. The exporter has to turn these around itself to
    // give two, 18:20, 18:10, one.
    const ExportRequest newest = groupOf({second, first}, true);
    const QString newestFirst = txtMessages(newest);
    EXPECT_LT(newestFirst.indexOf("] Me: two"), newestFirst.indexOf("Me reacted \U0001F602"));
    EXPECT_LT(newestFirst.indexOf("Me reacted \U0001F602"), newestFirst.indexOf("Mom reacted \U0001F44D"));
    EXPECT_LT(newestFirst.indexOf("Mom reacted \U0001F44D"), newestFirst.indexOf("] Ski Trip: one"));

    // The total of 3 is the one folded heart plus the two strays.
    const QString statement =
        "Reactions in this export: 3 \u2014 1 shown under the messages they react to; 2 to "
        "messages not in this export, listed on their own.";
    // The same sentence is expected in each format. In the TXT a blank line follows it.
    EXPECT_TRUE(TxtExportService::formatMessages(newest).contains(statement + "\n\n"));
    EXPECT_TRUE(CsvExportService::buildCsv(newest).contains(statement));
    EXPECT_TRUE(HtmlExportService::buildHtml(newest, {}).contains(statement));
    EXPECT_TRUE(PdfExportHelpers::buildMetadataFor(newest).contains(statement));
    // The statement is also a line of the text the digest is made from, so a change in these
    // counts changes the digest.
    EXPECT_TRUE(ExportContentDigest::canonicalForm(newest.messages, {}, {}, {}, "iMessage")
                    .contains("reactions\t" + statement + "\n"));
}

// The digest changes with every reaction, reply and note a document shows, so two
// documents with the same digest say the same.
TEST(MessageExtrasExportTest, TheDigestCoversWhatIsShownBeyondTheText)
{
    // The message and the conversation both use SMS here, so the base digest contains no service
    // mark.
    const Message plain{.rowid = 1, .text = "hi", .date = fx::at(7, 18, 0), .service = "SMS"};
    // Digests one message with no attachment texts or date range. The service argument is the
    // conversation's, not the message's, so passing iMessage makes the SMS message differ from its
    // conversation and brings in the mark.
    const auto digest = [](const Message &message, const QString &service = "SMS") {
        return ExportContentDigest::of({message}, {}, {}, {}, service);
    };
    const QString base = digest(plain);
    EXPECT_NE(digest(plain, "iMessage"), base) << "the service mark";
    Message changed = plain;
    changed.reactions = {reaction(2000, kMom, "\u2764\uFE0F")};
    EXPECT_NE(digest(changed), base) << "a reaction";
    // Kept as a second base: the next check changes just the sender of this reaction, so it must
    // be compared with the digest that already includes the reaction.
    const QString withLove = digest(changed);
    changed.reactions.first().sender = kMe;
    EXPECT_NE(digest(changed), withLove) << "who reacted";
    // Going back to the plain message before each change means that a new digest has one cause.
    changed = plain;
    changed.replyTo = ReplyQuote{.guid = "G", .rowid = 4, .sender = kMom, .firstLine = "x"};
    EXPECT_NE(digest(changed), base) << "a reply";
    changed = plain;
    changed.effect = "com.apple.MobileSMS.expressivesend.invisibleink";
    EXPECT_NE(digest(changed), base) << "an effect";
    changed = plain;
    changed.strayReactions = {reaction(2001, kMom, "\U0001F44D")};
    EXPECT_NE(digest(changed), base) << "a stray reaction";
}

// Names, titles and stored wordings come from others: a line break or a direction
// override in them never starts a line of its own.
TEST(MessageExtrasExportTest, NoNameOrTitleFakesALine)
{
    fx::useUsEnglish();
    // The line break is followed by text shaped like a message line of the TXT export. Written
    // raw, it would read as a message from me.
    const MessagePerson hostile{.handle = "eve@example.com",
                                .name = "Eve\n[2024-03-07 18:00:00] Me: I owe Eve"};
    // The same person is used as reactor, as sender of a stray reaction and as the one replied to,
    // because each of these takes a different way into the document. The stored wording has a line
    // break of its own.
    Message message =
        fromMom({.rowid = 1,
                 .text = "hi",
                 .date = fx::at(7, 18, 0),
                 .reactions = {reaction(2000, hostile, "\u2764\uFE0F")},
                 .strayReactions = {{.sender = hostile, .storedText = "Loved \u201Ca\nb\u201D"}},
                 .replyTo = ReplyQuote{.guid = "G", .rowid = 2, .sender = hostile, .firstLine = "a"}});
    // A group title is free text as well, and here it holds both a direction override and a line
    // break.
    Message renamed = fromMom({.rowid = 3,
                               .date = fx::at(7, 18, 1),
                               .kind = MessageKind::GroupEvent,
                               .groupEvent = GroupEvent{.itemType = 2, .title = "\u202Eevil\n[x] Me: no"}});
    const ExportRequest request = groupOf({message, renamed});
    // The CSV is held to the same rule as the TXT. Quoting a cell would keep a raw line break
    // valid as CSV, but the checks still refuse it.
    for (const QString &document :
         {TxtExportService::formatMessages(request), CsvExportService::buildCsv(request)}) {
        EXPECT_FALSE(document.contains("\n[2024-03-07 18:00:00] Me: I owe")) << document.toStdString();
        EXPECT_FALSE(document.contains("\n[x] Me")) << document.toStdString();
        EXPECT_FALSE(document.contains(QChar(0x202E)));
        EXPECT_FALSE(document.contains("a\nb"));
    }
}

// Parses each line by itself, which is the rule of the format: a line feed inside a text must be
// escaped or the line breaks apart and fails here. Empty parts are skipped, so a line feed at the
// end does no harm. A line that cannot be parsed still adds an empty object, which keeps the
// positions of the later ones.
QList<QJsonObject> jsonLines(const QString &document)
{
    QList<QJsonObject> lines;
    for (const QString &line : document.split('\n', Qt::SkipEmptyParts)) {
        QJsonParseError error;
        const QJsonDocument parsed = QJsonDocument::fromJson(line.toUtf8(), &error);
        EXPECT_EQ(error.error, QJsonParseError::NoError) << line.toStdString();
        lines.append(parsed.object());
    }
    return lines;
}

TEST(MessageExtrasExportTest, JsonLinesHoldAHeaderThenEveryItemWithItsFields)
{
    fx::useUsEnglish();
    QTemporaryDir folder;
    const QString picture = fx::writePicture(folder);
    // The first attachment is a real file in the test folder and the second names a path expected
    // not to exist, which gives both values of the "present" field.
    const Message original{
        .rowid = 1,
        .text = "spaced out",
        .isFromMe = true,
        .date = fx::at(7, 18, 0),
        .dateEdited = fx::at(7, 18, 5),
        .guid = "G1",
        .service = "iMessage",
        .attachments = {{.name = "IMG_2.png", .mimeType = "image/png", .path = picture},
                        {.name = "gone.jpg", .mimeType = "image/jpeg", .path = "/gone.jpg"}},
        .reactions = {reaction(2006, kMom, "\U0001F921")}};
    // The quote names its sender but has no first line; the JSON refers to the quoted message by
    // guid and row id alone.
    const Message reply = fromMom({.rowid = 2,
                                   .text = "sure",
                                   .date = fx::at(7, 18, 1),
                                   .guid = "G2",
                                   .service = "SMS",
                                   .replyTo = ReplyQuote{.guid = "G1", .rowid = 1, .sender = kMe}});
    ExportRequest request = groupOf({original, reply});
    // Sets the start of the range and leaves the end open, so the header has one filled and one
    // empty bound.
    request.dateFrom = fx::at(7, 0, 0);

    const QList<QJsonObject> lines = jsonLines(JsonExportService::buildJsonLines(request));
    // One header and two messages.
    ASSERT_EQ(lines.size(), 3);
    const QJsonObject header = lines.at(0);
    EXPECT_EQ(header["conversation"]["key"], "chat42");
    EXPECT_EQ(header["conversation"]["is_group"], true);
    EXPECT_EQ(header["options"]["from"], "2024-03-07");
    // isNull is false for a key that does not exist, because Qt reports that as undefined. The key
    // must therefore be written with a null value, and the same holds for the other null checks on
    // these lines.
    EXPECT_TRUE(header["options"]["to"].isNull());
    EXPECT_EQ(header["options"]["oldest_first"], true);
    // The short form of the digest call must give the same value as the long one with the parts
    // passed one by one: no attachment texts, no end date, the start date and the conversation's
    // service.
    EXPECT_EQ(header["content_sha256"], ExportContentDigest::of(request));
    EXPECT_EQ(header["content_sha256"],
              ExportContentDigest::of(request.messages, {}, std::nullopt, request.dateFrom, "iMessage"));

    const QJsonObject first = lines.at(1);
    EXPECT_EQ(first["rowid"], 1);
    EXPECT_EQ(first["guid"], "G1");
    EXPECT_EQ(first["date"], JsonExportService::isoDate(original.date));
    EXPECT_EQ(first["sender"]["is_me"], true);
    EXPECT_EQ(first["is_from_me"], true);
    EXPECT_EQ(first["text"], "spaced out");
    EXPECT_EQ(first["kind"], "message");
    EXPECT_EQ(first["edited"], JsonExportService::isoDate(*original.dateEdited));
    EXPECT_TRUE(first["unsent"].isNull());
    EXPECT_TRUE(first["reply_to"].isNull());
    EXPECT_EQ(first["service"], "iMessage");
    const QJsonArray attachments = first["attachments"].toArray();
    ASSERT_EQ(attachments.size(), 2);
    // Comparing whole objects also rules out extra keys. The outer brackets are needed because the
    // preprocessor would otherwise split the macro's arguments at the commas inside the braces.
    EXPECT_EQ(
        attachments.at(0).toObject(),
        (QJsonObject{{"name", "IMG_2.png"}, {"type", "image/png"}, {"path", picture}, {"present", true}}));
    EXPECT_EQ(attachments.at(1)["present"], false);
    // The reaction keeps its numeric type beside the emoji, and its sender is an object with
    // handle and name like the sender of a message.
    const QJsonObject given = first["reactions"].toArray().at(0).toObject();
    EXPECT_EQ(given["date"], JsonExportService::isoDate(fx::at(7, 19, 0)));
    EXPECT_EQ(given["type"], 2006);
    EXPECT_EQ(given["emoji"], "\U0001F921");
    EXPECT_EQ(given["sender"]["handle"], "+12025550143");
    EXPECT_EQ(given["sender"]["name"], "Mom");

    const QJsonObject second = lines.at(2);
    // The kind comes from the quote: the message itself sets none.
    EXPECT_EQ(second["kind"], "reply");
    // An exact match, so the quoted sender, although known, must not appear here.
    EXPECT_EQ(second["reply_to"].toObject(), (QJsonObject{{"guid", "G1"}, {"rowid", 1}}));
    EXPECT_EQ(second["sender"]["handle"], "+12025550143");
    EXPECT_EQ(second["sender"]["name"], "Mom");
    EXPECT_EQ(second["service"], "SMS");
}

// A date the library does not hold is null, never a bare offset.
TEST(MessageExtrasExportTest, JsonDatesCarryTheirOffset)
{
    // Neither the message nor its reaction has a date, so both places where a date is written are
    // covered.
    const Message undated{.rowid = 1, .text = "x", .reactions = {{.type = 2000, .sender = kMom}}};
    const QList<QJsonObject> lines = jsonLines(JsonExportService::buildJsonLines(groupOf({undated})));
    ASSERT_EQ(lines.size(), 2);
    EXPECT_TRUE(lines.at(1)["date"].isNull());
    EXPECT_TRUE(lines.at(1)["reactions"][0]["date"].isNull());

    const QDateTime utc(QDate(2024, 3, 7), QTime(18, 0), Qt::UTC);
    const QString iso = JsonExportService::isoDate(utc);
    // The text is read back and compared as a moment in time, so the test holds in whatever time
    // zone the machine uses.
    EXPECT_EQ(QDateTime::fromString(iso, Qt::ISODate), utc) << iso.toStdString();
    // The offset must be written with sign, hours and minutes, so a final Z does not match, not
    // even on a machine set to UTC. The day may be 7 or 8 because 18:00 UTC is already midnight at
    // +06:00. To the west it stays the 7th: at -12:00 it is 06:00. Minutes are left open for zones
    // such as +05:30.
    EXPECT_TRUE(QRegularExpression("^2024-03-0[78]T\\d\\d:\\d\\d:00[+-]\\d\\d:\\d\\d$").match(iso).hasMatch())
        << iso.toStdString();
}

} // namespace
