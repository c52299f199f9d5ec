// The sidebar's conversation list, its empty texts, the date-range popover and the
// attachment index's status line.
#include "sidebar_view.h"

#include "providers/search_provider.h"

namespace {

class SidebarListTest : public SidebarViewTest {
protected:
    QStringList listed()
    {
        QStringList keys;
        for (const QString &key : QStringList{"ann@example.com", "bob@example.com", "chat7"}) {
            if (shown(UiKeys::conversationTile(key)))
                keys.append(key);
        }
        return keys;
    }
    QObject *attachmentsDialog()
    {
        for (QObject *child : view->rootObject()->findChildren<QObject *>()) {
            if (QString::fromLatin1(child->metaObject()->className()).startsWith("AttachmentsDialog"))
                return child;
        }
        return nullptr;
    }
};

} // namespace

TEST_F(SidebarListTest, TilesShowServiceWhoAndTheFilteredList)
{
    const SidebarLibrary library(fixture);
    const qint64 unnamed = fixture.addHandle("+15550001111", "");
    fixture.addMessage(MessageSpec().text("hi").from(unnamed).at(QDateTime(QDate(2023, 1, 2), QTime(8, 0))));
    ASSERT_NO_FATAL_FAILURE(show());
    ASSERT_TRUE(eventually([&] { return listed().size() == 3; }));

    struct Row {
        QString key, badge, detail;
    };
    const Row rows[] = {
        {"ann@example.com", "iMessage", ""}, // no contact name: the address once
        {"bob@example.com", "SMS", ""},
        {"chat7", "iMessage", "2 participants"},
        {"+15550001111", "SMS", ""}, // no service named
    };
    for (const Row &row : rows) {
        QQuickItem *tile = item(UiKeys::conversationTile(row.key));
        ASSERT_TRUE(tile) << row.key.toStdString();
        EXPECT_EQ(tile->property("badge").toString(), row.badge) << row.key.toStdString();
        EXPECT_EQ(tile->property("detail").toString(), row.detail) << row.key.toStdString();
    }
    EXPECT_EQ(item(UiKeys::conversationTile("chat7"))->property("displayName").toString(), "Trip");
    EXPECT_EQ(item(UiKeys::conversationTile("+15550001111"))->property("dateText").toString(), "Jan 2, 2023");
    click(UiKeys::conversationTile("chat7"));
    saveFrameIfAsked("sidebar-list");

    // A March range leaves Ann and the group; Bob's only message is in May.
    SearchProvider *search = state->search();
    awaited(search->addFilter(SearchFilter::dateRange(QDate(2024, 3, 1), QDate(2024, 3, 31))));
    ASSERT_TRUE(eventually([&] { return listed() == QStringList({"ann@example.com", "chat7"}); }));
    awaited(search->addFilter(SearchFilter::fromPerson("bob@example.com", "bob@example.com")));
    ASSERT_TRUE(eventually([&] { return shown(UiKeys::conversationsEmpty); }));
    EXPECT_EQ(text(UiKeys::conversationsEmpty),
              "No conversations match\nDates: 1/03/2024 - 31/03/2024\nFrom: bob@example.com");
    awaited(search->clearFilters());
    awaited(search->setHasAttachments(true));
    ASSERT_TRUE(eventually([&] { return listed() == QStringList{"chat7"}; }));
}

TEST_F(SidebarListTest, AnEmptyLibraryAndAnEmptyPicker)
{
    ASSERT_NO_FATAL_FAILURE(show());
    ASSERT_TRUE(eventually([&] { return shown(UiKeys::conversationsEmpty); }));
    EXPECT_EQ(text(UiKeys::conversationsEmpty), "No conversations found");

    click(UiKeys::searchAddFilter);
    click(UiKeys::searchFilterMenuFromPerson);
    ASSERT_TRUE(eventually([&] { return opened(UiKeys::searchPersonPickerDialog); }));
    ASSERT_TRUE(eventually([&] { return shown(UiKeys::searchPersonPickerEmpty); }));
    EXPECT_EQ(text(UiKeys::searchPersonPickerEmpty), "No people to filter by yet.");
    saveFrameIfAsked("sidebar-empty-picker");
    key(Qt::Key_Escape);
    ASSERT_TRUE(eventually([&] { return !opened(UiKeys::searchPersonPickerDialog); }));
    EXPECT_TRUE(state->search()->filters().isEmpty());
}

TEST_F(SidebarListTest, TheDateRangePopoverOpensOnceWhereItBelongs)
{
    const SidebarLibrary library(fixture);
    ASSERT_NO_FATAL_FAILURE(show());
    QObject *popover = object(UiKeys::dateRangePopover);
    ASSERT_TRUE(popover);
    click(UiKeys::searchAddFilter);
    click(UiKeys::searchFilterMenuDateRange);
    ASSERT_TRUE(eventually([&] { return popover->property("opened").toBool(); }));
    EXPECT_EQ(popover->property("x").toReal(), 16);
    EXPECT_EQ(popover->property("y").toReal(), 96);
    EXPECT_FALSE(popover->property("start").isValid()) << "no range yet";

    // A second attempt while it is open changes nothing.
    popover->setProperty("start", QDate(2024, 1, 1));
    QMetaObject::invokeMethod(view->rootObject()->findChild<QObject *>(UiKeys::searchFieldBox),
                              "pickDateRange");
    EXPECT_EQ(popover->property("start").toDate(), QDate(2024, 1, 1));

    // Clearing only closes it; applying adds the range, whose token opens it again.
    QMetaObject::invokeMethod(popover, "cleared");
    ASSERT_TRUE(eventually([&] { return !popover->property("visible").toBool(); }));
    EXPECT_TRUE(state->search()->filters().isEmpty());
    awaited(state->search()->addFilter(SearchFilter::dateRange(QDate(2024, 3, 1), QDate(2024, 3, 31))));
    const QString token = UiKeys::searchFilterToken("date-range");
    ASSERT_TRUE(eventually([&] { return shown(token); }));
    click(token);
    ASSERT_TRUE(eventually([&] { return popover->property("opened").toBool(); }));
    EXPECT_EQ(popover->property("start").toDate(), QDate(2024, 3, 1));
    EXPECT_EQ(popover->property("end").toDate(), QDate(2024, 3, 31));
}

TEST_F(SidebarListTest, StatusLineTextsDetailsAndTheMenuAction)
{
    ASSERT_NO_FATAL_FAILURE(show());
    EXPECT_FALSE(shown(UiKeys::attachmentIndexStatus)) << "hidden before any run";
    ASSERT_TRUE(state->attachmentsMenu()->hasAction()) << "the sidebar offers File › Attachments…";

    AttachmentIndexProvider *index = state->attachmentIndex();
    index->runNow();
    IndexProgress start;
    start.pending = 10000;
    indexStarted(start);
    ASSERT_TRUE(eventually([&] { return shown(UiKeys::attachmentIndexStatus); }));
    EXPECT_EQ(text(UiKeys::attachmentIndexStatus),
              "Reading attachments: 0 of 10,000 \u2014 search inside attachments starts when this finishes");
    EXPECT_FALSE(shown(UiKeys::attachmentIndexDetails));
    EXPECT_FALSE(shown(UiKeys::attachmentIndexClose));

    indexProgressAfter.indexed = 9997;
    indexProgressAfter.missing = 2;
    indexProgressAfter.unreadable = 1;
    indexProgressAfter.firstPassComplete = true;
    indexSummaryAfter.missing = 2;
    indexSummaryAfter.unreadable = 1;
    IndexRunReport report;
    report.completed = true;
    report.first = true;
    report.read = 10000;
    report.failed = 3;
    indexReport->addResult(report);
    indexReport->finish();
    ASSERT_TRUE(eventually([&] { return shown(UiKeys::attachmentIndexDetails); }));
    EXPECT_EQ(text(UiKeys::attachmentIndexStatus), "1 couldn't be opened \u00b7 2 not on this computer");
    EXPECT_EQ(text(UiKeys::attachmentIndexDetails), "Details");
    saveFrameIfAsked("sidebar-status-line");

    QObject *dialog = attachmentsDialog();
    ASSERT_TRUE(dialog);
    click(UiKeys::attachmentIndexDetails);
    ASSERT_TRUE(eventually([&] { return dialog->property("opened").toBool(); }));
    QMetaObject::invokeMethod(dialog, "close");
    ASSERT_TRUE(eventually([&] { return !dialog->property("visible").toBool(); }));
    state->attachmentsMenu()->trigger();
    ASSERT_TRUE(eventually([&] { return dialog->property("opened").toBool(); }));
    QMetaObject::invokeMethod(dialog, "close");
    ASSERT_TRUE(eventually([&] { return !dialog->property("visible").toBool(); }));

    click(UiKeys::attachmentIndexClose);
    ASSERT_TRUE(eventually([&] { return !shown(UiKeys::attachmentIndexStatus); }));
    EXPECT_EQ(index->lineName(), "hidden");

    // Leaving the home screen withdraws the action.
    view.reset();
    EXPECT_FALSE(state->attachmentsMenu()->hasAction());
}

// The keyboard walks the sidebar top to bottom: the search field, the filter menu, the
// attachments switch, then the conversations.
TEST_F(SidebarListTest, TabWalksTheSidebarInReadingOrder)
{
    ASSERT_NO_FATAL_FAILURE(show());
    key(Qt::Key_F, Qt::ControlModifier);
    const QStringList wanted{UiKeys::searchField.toString(), UiKeys::searchAddFilter.toString(),
                             UiKeys::searchHasAttachments.toString(), UiKeys::conversationList.toString()};
    // The nearest keyed item that holds the keyboard, after each Tab.
    const auto focusedKey = [&] {
        for (QQuickItem *at = view->activeFocusItem(); at; at = at->parentItem()) {
            if (wanted.contains(at->objectName()))
                return at->objectName();
        }
        return QString();
    };
    QStringList walked{focusedKey()};
    for (int i = 0; i < 6 && walked.last() != wanted.last(); ++i) {
        key(Qt::Key_Tab);
        if (const QString now = focusedKey(); !now.isEmpty() && now != walked.last())
            walked.append(now);
    }
    EXPECT_EQ(walked, wanted);
}
