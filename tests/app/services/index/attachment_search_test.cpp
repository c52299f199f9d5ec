/*
 * Saves small made-up texts in the fixture's index and checks what searching them gives: which
 * files match, in what order, and with what snippet and counts. store() fills the index, find()
 * parses a query and waits for the matches, and found() keeps just the newest row id of each.
 * Files saved under one hash make one match, so the tests choose hashes freely to form groups. The
 * first test covers when a search is ready, and the last checks the normalising of text alone.
 */
#include "services/index/attachment_search.h"

#include "app/services/index_fixture.h"

namespace {

struct Doc {
    qint64 rowId;
    QString name;
    QString text;
    // Any string will do, as only equality counts. Without one the file is a match of its own,
    // even if its text equals another's.
    std::optional<QString> hash = std::nullopt;
};

class AttachmentSearchTest : public IndexFixture {
protected:
    void store(const QList<Doc> &docs)
    {
        QList<AttachmentRecord> listing;
        ReadOutcomes outcomes;
        Fingerprints hashes;
        for (const Doc &doc : docs) {
            listing.append(listed(doc.rowId, doc.name));
            outcomes[doc.rowId] = AttachmentReadOutcome::readText({doc.text, AttachmentTextSource::pdfTextLayer, {}});
            if (doc.hash)
                hashes[doc.rowId] = doc.hash;
        }
        await(index.sync(listing));
        await(index.saveBatch(outcomes, hashes));
    }

    QList<AttachmentFileMatch> find(const QString &query) { return await(search().find(SearchQuery::parse(query))); }

    // The first copy's row id of each match, best first.
    QList<qint64> found(const QString &query)
    {
        QList<qint64> ids;
        for (const AttachmentFileMatch &match : find(query))
            ids.append(match.copies.first().attachmentRowId);
        return ids;
    }

    AttachmentSearch search() const { return AttachmentSearch(index); }
};

} // namespace

TEST_F(AttachmentSearchTest, IsReadyAfterTheFirstPassOrWithNothingToRead)
{
    // Nothing is listed yet and no pass is marked complete, but with nothing to read the search
    // counts as ready.
    AttachmentSearchReadiness readiness = await(search().readiness());
    EXPECT_TRUE(readiness.ready);
    EXPECT_EQ(readiness.toRead, 0);

    // The zip file is not one to read, so toRead is 3; the missing file 1 counts as done although
    // it gave no text.
    await(index.sync({listed(1, "a.pdf"), listed(2, "b.pdf"), listed(3, "c.pdf"), listed(4, "d.zip")}));
    await(index.saveBatch({{1, AttachmentReadOutcome::of(AttachmentReadKind::missing)}}, {}));
    readiness = await(search().readiness());
    EXPECT_FALSE(readiness.ready);
    EXPECT_EQ(readiness.done, 1);
    EXPECT_EQ(readiness.toRead, 3);

    // Files 2 and 3 are still pending; the mark alone makes the search ready.
    await(index.markFirstPassComplete());
    EXPECT_TRUE(await(search().readiness()).ready);
}

TEST_F(AttachmentSearchTest, WordsAndPhrasesMatchAsTyped)
{
    // Some rows are near misses. Row 3 has spaces where the quoted phrase has hyphens, and row 6
    // would match if % stood for any characters.
    store({{1, "invoice.pdf", "INVOICE 2291\nTotal due"},
           {2, "essay.pdf", "The state\u2014of\u2014the art is here"},
           {3, "spaced.pdf", "the state of the art of waiting"},
           {4, "note.pdf", "See you tomorrow, ok"},
           {5, "sale.pdf", "50% off today"},
           {6, "plain.pdf", "50 off today"},
           {7, "name.pdf", "Meeting with Jürgen M\u00fcller"},
           {8, "cyrillic.pdf", "\u041f\u0440\u0438\u0432\u0435\u0442 \u043c\u0438\u0440"}});
    const struct {
        QString query;
        QList<qint64> ids;
    } cases[] = {
        {"invoice", {1}},                              // the index ignores case
        {"\"state-of-the art\"", {2}},                 // stored dashes compare as hyphens
        {"state-of-the", {3, 2}},                      // a hyphenated word is its parts
        {"\"see you tomorrow.\"", {4}},                // trailing full stops are dropped
        {"\"50% off\"", {5}},                          // % is literal, not a wildcard
        {"müller", {7}},
        {"\u043f\u0440\u0438\u0432\u0435\u0442", {8}},
        {"invoice nowhere", {}},
        {"\"?!\" ...", {}},
    };
    for (const auto &c : cases)
        EXPECT_EQ(found(c.query), c.ids) << c.query.toStdString();
}

TEST_F(AttachmentSearchTest, PunctuationOnlyQueryDoesNotOpenTheIndex)
{
    EXPECT_TRUE(find(QStringLiteral("\"...\" -- !")).isEmpty());
    EXPECT_TRUE(find(QStringLiteral("   ")).isEmpty());
    // A query with no word left is answered before the index file is created.
    EXPECT_FALSE(QFile::exists(index.path()));
}

TEST_F(AttachmentSearchTest, FailedQueryGivesNoMatchesInsteadOfAnError)
{
    store({{1, "a.pdf", "text"}});
    openIndex()->exec("DROP TABLE attachment_text");
    EXPECT_EQ(errorOf(index.search(SearchQuery::parse("text"))), "");
    EXPECT_TRUE(find(QStringLiteral("text")).isEmpty());
}

TEST_F(AttachmentSearchTest, CopiesOfOneContentMakeOneMatch)
{
    // Rows 3, 9 and 5 have one hash and make one match; 6 and 7 have equal texts but no hash and
    // stay apart, which gives 3.
    store({{3, "IMG_3.png", "Parking zone B", "photo"},
           {9, "IMG_9.png", "Parking zone B", "photo"},
           {5, "IMG_5.png", "Parking zone B", "photo"},
           {6, "scan1.png", "Parking zone C"},
           {7, "scan2.png", "Parking zone C"}});
    const QList<AttachmentFileMatch> matches = find(QStringLiteral("parking"));
    ASSERT_EQ(matches.size(), 3);
    const auto photo = std::find_if(matches.cbegin(), matches.cend(),
                                    [](const auto &m) { return m.copies.size() == 3; });
    ASSERT_NE(photo, matches.cend());
    EXPECT_EQ(photo->attachmentRowIds(), (QList<qint64>{9, 5, 3}));
    EXPECT_EQ(photo->copies.first(), (AttachmentCopy{9, 90, "/att/IMG_9.png"}));
    EXPECT_EQ(photo->source, AttachmentTextSource::pdfTextLayer);
}

// The texts of one content's copies may differ (read at different times); the match
// shows the newest copy's.
TEST_F(AttachmentSearchTest, TheNewestCopysTextMakesTheMatch)
{
    store({{4, "old.png", "Harbor street closed", "same"},
           {12, "new.png", "Harbor street open\nharbor", "same"},
           {8, "mid.png", "Harbor street", "same"}});
    const QList<AttachmentFileMatch> matches = find(QStringLiteral("harbor"));
    ASSERT_EQ(matches.size(), 1);
    EXPECT_EQ(matches[0].attachmentRowIds(), (QList<qint64>{12, 8, 4}));
    EXPECT_EQ(matches[0].snippet, "Harbor street open");
    // Both hits are in the text of row 12; hits summed over the copies would be 1 + 2 + 1 = 4.
    EXPECT_EQ(matches[0].occurrences, 2);
}

// The connection and its statements are kept for the next search; between searches they
// must hold no lock, or the indexer could not save.
TEST_F(AttachmentSearchTest, AfterASearchAnotherConnectionWritesAtOnce)
{
    store({{1, "a.pdf", "alpha beta", "one"}, {2, "b.pdf", "alpha gamma", "two"}, {3, "c.pdf", "alpha", "one"}});
    // A word, a phrase and a query without matches, as each may leave its statement at a different
    // point.
    for (const QString &query : {QStringLiteral("alpha"), QStringLiteral("\"alpha beta\""), QStringLiteral("zzz")}) {
        SCOPED_TRACE(query.toStdString());
        find(query);
        // The timeout of 0 makes a held lock fail at once instead of being waited for.
        SQLite::Database writer(index.path().toStdString(), SQLite::OPEN_READWRITE, 0);
        EXPECT_NO_THROW(writer.exec("BEGIN EXCLUSIVE; UPDATE indexed_attachment SET state = state; COMMIT"));
    }
}

TEST_F(AttachmentSearchTest, SnippetIsTheBestLineCutAroundTheFirstNeedle)
{
    // Ten characters a piece: 20 * 10 puts NEEDLE at 200, and 200 + 7 + 290 makes 497.
    const QString filler = QString(QLatin1Char('x')).repeated(9) + QLatin1Char(' ');
    const QString longLine = filler.repeated(20) + QStringLiteral("NEEDLE ") + filler.repeated(29);
    ASSERT_EQ(longLine.indexOf(QLatin1String("NEEDLE")), 200);
    ASSERT_EQ(longLine.size(), 497);
    store({{1, "long.pdf", QStringLiteral("intro\n") + longLine},
           {2, "lines.pdf", QStringLiteral("alpha only\n  beta and alpha here  \nbeta")},
           {3, "short.pdf", QStringLiteral("first line\nsecond mentions gamma")}});

    const QList<AttachmentFileMatch> needle = find(QStringLiteral("needle"));
    ASSERT_EQ(needle.size(), 1);
    // 60 characters are kept on each side: the cut starts at 200 - 60 = 140 and is 60 + 6 + 60 =
    // 126 long. Text is left out at both ends, so both get an ellipsis.
    EXPECT_EQ(needle[0].snippet, QChar(0x2026) + longLine.mid(140, 126).trimmed() + QChar(0x2026));
    EXPECT_EQ(needle[0].occurrences, 1);

    const QList<AttachmentFileMatch> both = find(QStringLiteral("alpha beta"));
    ASSERT_EQ(both.size(), 1);
    // The second line wins because it has both words; its outer spaces are removed. The words are
    // in the other order there, so it is no exact phrase, and two of each make 4 hits.
    EXPECT_EQ(both[0].snippet, "beta and alpha here");
    EXPECT_TRUE(both[0].allInOneLine);
    EXPECT_FALSE(both[0].exactPhrase);
    EXPECT_EQ(both[0].occurrences, 4);

    const QList<AttachmentFileMatch> gamma = find(QStringLiteral("GAMMA"));
    ASSERT_EQ(gamma.size(), 1);
    EXPECT_EQ(gamma[0].snippet, "second mentions gamma");
}

// Same words, same length: equal scores, so the text with the words on one line wins,
// although the other has the higher row id.
TEST_F(AttachmentSearchTest, EqualScoresPreferWordsOnOneLine)
{
    store({{1, "together.pdf", "alpha beta\ngamma"}, {2, "apart.pdf", "alpha\nbeta gamma"}});
    const QList<AttachmentFileMatch> matches = find(QStringLiteral("alpha beta"));
    ASSERT_EQ(matches.size(), 2);
    // Checked first, as the order below shows the tie rule only if the scores are equal.
    EXPECT_DOUBLE_EQ(matches[0].score, matches[1].score);
    EXPECT_EQ(matches[0].copies.first().attachmentRowId, 1);
    EXPECT_TRUE(matches[0].exactPhrase);
    EXPECT_FALSE(matches[1].allInOneLine);
}

TEST_F(AttachmentSearchTest, BetterScoreComesFirst)
{
    // One hit in 41 words against three in five.
    store({{1, "once.pdf", "tender " + QString("filler ").repeated(40)},
           {2, "often.pdf", "tender offer tender process tender"}});
    EXPECT_EQ(found(QStringLiteral("tender")), (QList<qint64>{2, 1}));
}

TEST(NormaliseForAttachmentsTest, LowersDashesAndTrailingStops)
{
    // Trailing spaces go first and then one run of stops, without a second round: "end. . .  "
    // loses two spaces and one stop, and keeps the space before it. Leading spaces stay.
    const std::pair<QString, QString> cases[] = {
        {"Hello", "hello"},
        {"A\u2010B\u2011C\u2012D\u2013E\u2014F\u2015G", "a-b-c-d-e-f-g"},
        {"end. . .  ", "end. . "},
        {"Done...\n", "done"},
        {"  lead", "  lead"},
        {"...", ""},
    };
    for (const auto &[text, normalised] : cases)
        EXPECT_EQ(AttachmentIndexService::normaliseForAttachments(text), normalised) << text.toStdString();
}
