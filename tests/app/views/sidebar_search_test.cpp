// The sidebar's search box and results, driven by keys and clicks.
#include "sidebar_view.h"

#include "providers/search_provider.h"

namespace {

class SidebarSearchTest : public SidebarViewTest {
protected:
    void SetUp() override
    {
        SidebarViewTest::SetUp();
        library = std::make_unique<SidebarLibrary>(fixture);
    }
    SearchProvider *search() { return state->search(); }
    QStringList tokens()
    {
        QStringList ids;
        for (const SearchFilter &filter : search()->filters().filters())
            ids.append(filter.id());
        return ids;
    }

    std::unique_ptr<SidebarLibrary> library;
};

} // namespace

TEST_F(SidebarSearchTest, FourQuickCharactersFilterAtOnceAndSearchOnceAfterThePause)
{
    ASSERT_NO_FATAL_FAILURE(show());
    key(Qt::Key_F, Qt::ControlModifier);
    ASSERT_TRUE(item(UiKeys::searchField)->hasActiveFocus()) << "Ctrl+F focuses the field";
    type("plan");
    EXPECT_EQ(state->conversations()->query(), "plan");
    EXPECT_EQ(search()->query(), "") << "no message search while typing";
    EXPECT_EQ(timer->lastDelay, std::chrono::milliseconds(400));
    EXPECT_TRUE(shown(UiKeys::searchNoResults) || shown(UiKeys::searchResults));
    EXPECT_FALSE(shown(UiKeys::conversationList)) << "the results replace the list";

    ASSERT_NO_FATAL_FAILURE(searchNow());
    EXPECT_EQ(search()->query(), "plan");
    ASSERT_TRUE(eventually([&] { return shown(UiKeys::searchMessagesSection); }));
    EXPECT_EQ(text(UiKeys::searchMessagesSection), "Messages \u00b7 2");
    EXPECT_FALSE(shown(UiKeys::searchPeopleSection)) << "no one is called plan";

    // Ann's newest hit is her own reply: "You", two matches, the word highlighted.
    const QString annTile = UiKeys::searchResultTile(library->annReply);
    ASSERT_TRUE(eventually([&] { return shown(annTile); }));
    QQuickItem *tile = item(annTile);
    EXPECT_EQ(tile->property("countText").toString(), "2 matches");
    EXPECT_TRUE(tile->property("sent").toBool());
    QStringList labels;
    for (QQuickItem *child : tile->findChildren<QQuickItem *>()) {
        if (child->isVisible() && child->metaObject()->indexOfProperty("text") >= 0)
            labels.append(child->property("text").toString());
    }
    EXPECT_TRUE(labels.contains("You")) << labels.join(" | ").toStdString();
    EXPECT_TRUE(labels.contains(
        "<span style=\"background-color:#ffeb3b; color:#1c1c1e; font-weight:600\">Plan</span> B it is"))
        << labels.join(" | ").toStdString();
    const QString bobTile = UiKeys::searchResultTile(library->bobPlan);
    ASSERT_TRUE(shown(bobTile));
    EXPECT_EQ(item(bobTile)->property("countText").toString(), "");
    saveFrameIfAsked("sidebar-results");
}

TEST_F(SidebarSearchTest, PeopleComeFirstAndStayWhileTheMessagesAreSearched)
{
    ASSERT_NO_FATAL_FAILURE(show());
    click(UiKeys::searchField);
    type("bob");
    ASSERT_TRUE(eventually([&] { return shown(UiKeys::searchPeopleSection); }));
    EXPECT_EQ(text(UiKeys::searchPeopleSection), "People \u00b7 1");
    saveFrameIfAsked("sidebar-people");
    EXPECT_TRUE(shown(UiKeys::searchPersonTile("bob@example.com")));

    timer->fire();
    // The library may answer before the search call returns (its worker is quick here);
    // while the search runs, its progress shows instead of the message section.
    if (search()->isSearching()) {
        // Its layout gives it a size only at the next polish, by which time the search may be over.
        EXPECT_TRUE(item(UiKeys::searchProgress)->isVisible());
        EXPECT_FALSE(shown(UiKeys::searchMessagesSection));
    }
    EXPECT_TRUE(shown(UiKeys::searchPersonTile("bob@example.com")));
    ASSERT_TRUE(eventually([&] { return !search()->isSearching(); }));
    EXPECT_FALSE(shown(UiKeys::searchProgress));

    // A person tile opens the conversation.
    click(UiKeys::searchPersonTile("bob@example.com"));
    EXPECT_EQ(state->conversations()->selectedId(), "bob@example.com");
    ASSERT_TRUE(eventually([&] { return state->messages()->handleIdText() == "bob@example.com"; }));
}

TEST_F(SidebarSearchTest, ResultsOpenByKeyboardFromTheField)
{
    ASSERT_NO_FATAL_FAILURE(show());
    click(UiKeys::searchField);
    type("plan");
    key(Qt::Key_Return);
    EXPECT_FALSE(timer->isPending()) << "Enter searches at once";
    ASSERT_TRUE(eventually([&] { return !search()->isSearching() && search()->query() == "plan"; }));
    ASSERT_TRUE(eventually([&] { return shown(UiKeys::searchResultTile(library->bobPlan)); }));
    key(Qt::Key_Down); // from the field to the first result
    key(Qt::Key_Down);
    key(Qt::Key_Up);
    key(Qt::Key_Return);
    ASSERT_TRUE(eventually([&] { return search()->openedResultRowId() == library->bobPlan; }));
    EXPECT_EQ(state->conversations()->selectedId(), "bob@example.com");
}

TEST_F(SidebarSearchTest, AResultOpensItsConversationAtTheHitAndIsMarked)
{
    ASSERT_NO_FATAL_FAILURE(show());
    click(UiKeys::searchField);
    type("plan");
    ASSERT_NO_FATAL_FAILURE(searchNow());
    EXPECT_FALSE(shown(UiKeys::searchResultCurrent));

    click(UiKeys::searchResultTile(library->annReply));
    EXPECT_EQ(state->conversations()->selectedId(), "ann@example.com");
    EXPECT_EQ(search()->openedResultRowId(), library->annReply);
    ASSERT_TRUE(eventually([&] { return shown(UiKeys::messageBubble(library->annReply)); }));
    EXPECT_EQ(state->messages()->focusRowIdValue(), QVariant(library->annReply));
    EXPECT_EQ(state->messages()->highlightQueryValue(), QVariant("plan"));
    ASSERT_TRUE(eventually([&] { return shown(UiKeys::searchResultCurrent); }));
    QQuickItem *marker = item(UiKeys::searchResultCurrent);
    QQuickItem *annTile = item(UiKeys::searchResultTile(library->annReply));
    EXPECT_TRUE(annTile->isAncestorOf(marker)) << "the opened result carries the marker";
}

TEST_F(SidebarSearchTest, EveryEmptyResultText)
{
    ASSERT_NO_FATAL_FAILURE(show());
    click(UiKeys::searchField);
    type("zebra");
    ASSERT_NO_FATAL_FAILURE(searchNow());
    ASSERT_TRUE(eventually([&] { return shown(UiKeys::searchNoResults); }));
    EXPECT_EQ(text(UiKeys::searchNoResults), "No people or messages match \"zebra\"");

    click(UiKeys::searchHasAttachments);
    ASSERT_TRUE(eventually([&] { return search()->hasAttachments() && !search()->isSearching(); }));
    EXPECT_EQ(text(UiKeys::searchNoResults), "No people or messages with attachments match \"zebra\"");

    // Escape in the field closes the search: the switch goes with it, the list comes back.
    click(UiKeys::searchField);
    key(Qt::Key_Escape);
    EXPECT_FALSE(search()->hasAttachments());
    EXPECT_EQ(item(UiKeys::searchField)->property("text").toString(), "");
    ASSERT_TRUE(eventually([&] { return shown(UiKeys::conversationList); }));
    EXPECT_FALSE(shown(UiKeys::searchNoResults));
}

TEST_F(SidebarSearchTest, TokensComeFromTheMenuAndGoByClickAndBackspace)
{
    ASSERT_NO_FATAL_FAILURE(show());
    click(UiKeys::searchAddFilter);
    ASSERT_TRUE(eventually([&] { return shown(UiKeys::searchFilterMenuFromPerson); }));
    EXPECT_FALSE(shown(UiKeys::searchFilterMenuInConversation)) << "no conversation is selected";
    key(Qt::Key_Escape);

    // With a conversation selected the menu offers it.
    click(UiKeys::conversationTile("bob@example.com"));
    click(UiKeys::searchAddFilter);
    ASSERT_TRUE(eventually([&] { return shown(UiKeys::searchFilterMenuInConversation); }));
    EXPECT_EQ(text(UiKeys::searchFilterMenuInConversation), "In bob@example.com");
    click(UiKeys::searchFilterMenuInConversation);
    ASSERT_TRUE(eventually([&] { return shown(UiKeys::searchFilterToken("bob@example.com")); }));
    EXPECT_EQ(text(UiKeys::searchFilterToken("bob@example.com")), "In: bob@example.com");
    EXPECT_FALSE(shown(UiKeys::searchFilterClearAll)) << "one filter alone";

    // The picker replaces the scope: the keyboard chooses Ann.
    click(UiKeys::searchAddFilter);
    click(UiKeys::searchFilterMenuFromPerson);
    ASSERT_TRUE(eventually([&] { return opened(UiKeys::searchPersonPickerDialog); }));
    EXPECT_EQ(object(UiKeys::searchPersonPickerDialog)->property("title").toString(), "Search messages from");
    EXPECT_TRUE(shown(UiKeys::searchPersonPicker("ann@example.com")));
    EXPECT_FALSE(shown(UiKeys::searchPersonPicker("chat7"))) << "groups are not people";
    key(Qt::Key_Down);
    key(Qt::Key_Return);
    ASSERT_TRUE(eventually([&] { return tokens() == QStringList{"ann@example.com"}; }));
    EXPECT_FALSE(opened(UiKeys::searchPersonPickerDialog));
    EXPECT_EQ(text(UiKeys::searchFilterToken("ann@example.com")), "From: ann@example.com");

    // A date range from the popover makes two filters.
    QObject *popover = object(UiKeys::dateRangePopover);
    ASSERT_TRUE(popover);
    QMetaObject::invokeMethod(popover, "applied", Q_ARG(QDateTime, QDateTime(QDate(2024, 3, 1), QTime(0, 0))),
                              Q_ARG(QDateTime, QDateTime(QDate(2024, 3, 31), QTime(0, 0))));
    ASSERT_TRUE(eventually([&] { return tokens() == QStringList({"ann@example.com", "date-range"}); }));
    EXPECT_EQ(search()->filters().dateRange()->start(), QDate(2024, 3, 1));
    EXPECT_EQ(search()->filters().dateRange()->end(), QDate(2024, 3, 31));
    ASSERT_TRUE(eventually([&] { return shown(UiKeys::searchFilterClearAll); }));
    EXPECT_EQ(text(UiKeys::searchFilterToken("date-range")), "Dates: 3/1/2024 - 3/31/2024");
    saveFrameIfAsked("sidebar-tokens");

    // Backspace in the empty field takes the newest, a click the other.
    click(UiKeys::searchField);
    key(Qt::Key_Backspace);
    ASSERT_TRUE(eventually([&] { return tokens() == QStringList{"ann@example.com"}; }));
    click(UiKeys::searchFilterRemove("ann@example.com"));
    ASSERT_TRUE(eventually([&] { return tokens().isEmpty(); }));
    EXPECT_FALSE(shown(UiKeys::searchFilterToken("ann@example.com")));
}

TEST_F(SidebarSearchTest, TheSuggestionWorksByKeyboard)
{
    ASSERT_NO_FATAL_FAILURE(show());
    click(UiKeys::searchField);
    type("example");
    EXPECT_FALSE(shown(UiKeys::searchPersonSuggestion("ann@example.com"))) << "two people match";
    key(Qt::Key_A, Qt::ControlModifier);
    type("bob");
    const QString suggestion = UiKeys::searchPersonSuggestion("bob@example.com");
    ASSERT_TRUE(eventually([&] { return shown(suggestion); }));
    EXPECT_EQ(text(suggestion), "Only messages from bob@example.com");

    // Down reaches it, Escape goes back, Enter takes it.
    key(Qt::Key_Down);
    EXPECT_TRUE(item(suggestion)->hasActiveFocus());
    key(Qt::Key_Escape);
    EXPECT_TRUE(item(UiKeys::searchField)->hasActiveFocus());
    EXPECT_EQ(item(UiKeys::searchField)->property("text").toString(), "bob") << "Escape on it keeps the text";
    key(Qt::Key_Down);
    key(Qt::Key_Return);
    ASSERT_TRUE(eventually([&] { return tokens() == QStringList{"bob@example.com"}; }));
    EXPECT_FALSE(shown(suggestion)) << "a scope is set";
}

TEST_F(SidebarSearchTest, TheMessagesHeadingStaysPinnedWhileTheResultsScroll)
{
    // "plan" also names twenty people, so the people come first and the list is long.
    for (int i = 0; i < 20; ++i) {
        const QString address = QStringLiteral("planner%1@example.com").arg(i);
        const qint64 handle = fixture.addHandle(address);
        fixture.addMessage(MessageSpec()
                               .text(QStringLiteral("plan %1").arg(i))
                               .from(handle)
                               .at(QDateTime(QDate(2024, 1, 1), QTime(8, 0)).addDays(i)));
    }
    ASSERT_NO_FATAL_FAILURE(show());
    click(UiKeys::searchField);
    type("plan");
    ASSERT_NO_FATAL_FAILURE(searchNow());
    ASSERT_TRUE(eventually([&] { return shown(UiKeys::searchMessagesSection); }));
    EXPECT_EQ(text(UiKeys::searchPeopleSection), "People \u00b7 20");
    EXPECT_EQ(text(UiKeys::searchMessagesSection), "Messages \u00b7 22");
    QQuickItem *heading = item(UiKeys::searchMessagesSection);
    QQuickItem *list = item(UiKeys::searchResults);
    EXPECT_GE(heading->y(), list->height()) << "below the people, out of sight at first";

    QMetaObject::invokeMethod(list, "positionViewAtEnd");
    ASSERT_TRUE(eventually([&] { return heading->y() == 0; }));
    EXPECT_TRUE(shown(UiKeys::searchMessagesSection));
    saveFrameIfAsked("sidebar-pinned-heading");
    QMetaObject::invokeMethod(list, "positionViewAtBeginning");
    ASSERT_TRUE(eventually([&] { return heading->y() > 0; }));
}
