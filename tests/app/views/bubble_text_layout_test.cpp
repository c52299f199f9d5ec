// A bubble's text is sized by a width measured outside the text item: short texts must
// still keep to their lines (emoji, other scripts, links and the bolder marks of a
// search hit included) and long ones wrap at the bubble's widest. Bubbles scrolled away
// are given other messages: each shows its own text at its own size.
#include "chat_view.h"

namespace {

struct Case {
    const char *name;
    QString text;
    int lines; // 0: wraps, so more lines than paragraphs
};

const QList<Case> kCases{
    {"word", QStringLiteral("ok"), 1},
    {"link", QStringLiteral("Lunch at noon? https://example.com/menu"), 1},
    {"emoji", QStringLiteral("Party \U0001F389\U0001F642 tonight \u2764\uFE0F"), 1},
    {"other scripts", QStringLiteral("\u65E5\u672C\u8A9E\u306E\u30C6\u30AD\u30B9\u30C8 \u0645\u0631\u062D\u0628\u0627 \u0417\u0434\u0440\u0430\u0432\u0441\u0442\u0432\u0443\u0439"), 1},
    {"marked hit", QStringLiteral("Meet me by the harbor street market"), 1},
    {"two paragraphs", QStringLiteral("First line\nsecond, a little longer"), 2},
    {"long", QStringLiteral("This message is long enough that no bubble could hold it on one line, so it wraps. ").repeated(4), 0},
};

class BubbleTextLayoutTest : public ChatViewTest {};

TEST_F(BubbleTextLayoutTest, ShortTextsKeepToTheirLinesAndLongOnesWrapAtTheBubblesWidest)
{
    const qint64 ann = fixture.addHandle("ann@example.com");
    const qint64 chat = fixture.addChat("ann@example.com", {ann});
    const QDateTime at(QDate(2024, 3, 5), QTime(9, 0));
    QList<qint64> rows;
    for (int i = 0; i < kCases.size(); ++i) {
        MessageSpec message = MessageSpec().text(kCases.at(i).text).at(at.addSecs(60 * i));
        rows.append(fixture.addMessage(i % 2 ? message.fromMe() : message.from(ann)));
        fixture.addMessageToChat(chat, rows.last());
    }
    ASSERT_NO_FATAL_FAILURE(show());
    const qint64 hit = rows.at(4);
    messages()->openAt("ann@example.com", hit, {}, false, {}, QStringLiteral("harbor street"));
    ASSERT_TRUE(eventually([this] { return settled() && list()->property("placed").toBool(); }));

    for (int i = 0; i < kCases.size(); ++i) {
        const Case &c = kCases.at(i);
        QMetaObject::invokeMethod(list(), "positionViewAtIndex", Q_ARG(int, messages()->model()->rowFor(rows.at(i))),
                                  Q_ARG(int, 1 /* ListView.Center */));
        ASSERT_TRUE(eventually([&] { return bubble(rows.at(i)) != nullptr; })) << c.name;
        QQuickItem *text = root.find(bubble(rows.at(i)), UiKeys::bubbleText);
        ASSERT_TRUE(text) << c.name;
        const int lines = text->property("lineCount").toInt();
        const double widest = bubble(rows.at(i))->property("maxContentWidth").toDouble();
        if (c.lines > 0) {
            EXPECT_EQ(lines, c.lines) << c.name;
            EXPECT_LT(text->width(), widest) << c.name;
        } else {
            EXPECT_GT(lines, 2) << c.name;
            EXPECT_NEAR(text->width(), widest, 1) << c.name;
        }
    }
}

TEST_F(BubbleTextLayoutTest, BubblesGivenOtherMessagesShowThemAtTheirOwnSize)
{
    const qint64 ann = fixture.addHandle("ann@example.com");
    const qint64 chat = fixture.addChat("ann@example.com", {ann});
    const QDateTime start(QDate(2024, 3, 5), QTime(9, 0));
    const QString filler = QStringLiteral(" and then a good deal more, so that it wraps over several lines").repeated(3);
    for (int i = 0; i < 400; ++i) {
        // Long and short texts out of step with the day headings (one day per 7 rows).
        const QString text = QStringLiteral("#%1").arg(i) + (i % 3 == 0 ? filler : QString());
        MessageSpec message = MessageSpec().text(text).at(start.addSecs(qint64(i) * 3 * 3600 + (i % 7 == 0 ? 0 : 60)));
        fixture.addMessageToChat(chat, fixture.addMessage(i % 2 ? message.fromMe() : message.from(ann)));
    }
    ASSERT_NO_FATAL_FAILURE(show());
    ASSERT_NO_FATAL_FAILURE(open("ann@example.com"));

    QQuickItem *content = list()->property("contentItem").value<QQuickItem *>();
    for (int step = 0; step < 60; ++step) {
        list()->setProperty("contentY", list()->property("contentY").toDouble() + list()->height() / 2);
        QCoreApplication::processEvents();
        ASSERT_TRUE(eventually([&] { return settled(); }));
        // Each bubble in view, top to bottom: its own text, one line unless long, and
        // clear of the next one.
        QList<QQuickItem *> shown;
        for (QQuickItem *child : content->childItems()) {
            if (child->objectName().startsWith("message-bubble:") && child->isVisible()
                && onScreen(child->objectName().section(':', 1).toLongLong()))
                shown.append(child);
        }
        ASSERT_FALSE(shown.isEmpty()) << step;
        std::sort(shown.begin(), shown.end(), [](QQuickItem *a, QQuickItem *b) { return a->y() < b->y(); });
        for (int i = 0; i < shown.size(); ++i) {
            const qint64 row = shown.at(i)->objectName().section(':', 1).toLongLong();
            const QVariant rowText = messages()->model()->data(
                messages()->model()->index(messages()->model()->rowFor(row)), MessageListModel::TextRole);
            QQuickItem *text = root.find(shown.at(i), UiKeys::bubbleText);
            ASSERT_TRUE(text) << step;
            EXPECT_TRUE(text->property("text").toString().contains(rowText.toString().left(4))) << step;
            const bool isLong = rowText.toString().size() > 10;
            EXPECT_EQ(text->property("lineCount").toInt() > 1, isLong) << step << " row " << row;
            if (i + 1 < shown.size()) {
                EXPECT_LE(shown.at(i)->y() + shown.at(i)->height(), shown.at(i + 1)->y() + 0.5) << step;
            }
        }
        if (!messages()->hasMore() && step > 10)
            break;
    }
}

} // namespace
