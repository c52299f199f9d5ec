// The attachment index over the generated demo library, reading through the host's
// real recognition channel (Tesseract and Poppler) in this process.
#include "channel_registry.h"
#include "mklibrary/library_generator.h"
#include "services/index/attachment_indexer.h"
#include "services/index/attachment_search.h"
#include "services/index/attachment_text_extractor.h"
#include "services/library/database_service.h"
#include "support/event_loop.h"

#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Statement.h>

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// Lower-cases the text and splits it on runs of anything that is neither letter nor digit, so
// "Total: 12,50" gives total, 12 and 50. Being a set, the result ignores order, repeats,
// punctuation and line breaks, which recognised text need not share with the manifest.
QSet<QString> wordsOf(const QString &text)
{
    static const QRegularExpression separators(QStringLiteral("[^\\p{L}\\p{N}]+"));
    const QStringList words = text.toLower().split(separators, Qt::SkipEmptyParts);
    return QSet<QString>(words.cbegin(), words.cend());
}

struct IndexedRow {
    QString state;
    QString text;
    QString source;
};

class AttachmentIndexIntegrationTest : public ::testing::Test {
protected:
    // Generating the library once serves the whole suite, so tests must treat its files as
    // read-only input.
    static void SetUpTestSuite()
    {
        folder = new QTemporaryDir;
        mklibrary::GeneratorOptions options;
        options.outDir = folder->path() + QStringLiteral("/library");
        library = mklibrary::generateLibrary(options);
        QFile file(library.manifest);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        manifest = QJsonDocument::fromJson(file.readAll()).object();
    }

    static void TearDownTestSuite()
    {
        delete folder;
        folder = nullptr;
    }

    // The data home is redirected before the index is pointed at the library, so a location taken
    // from the variable at that moment falls inside the temporary folder and not in the user's own
    // data.
    void SetUp() override
    {
        savedDataHome = qgetenv("XDG_DATA_HOME");
        qputenv("XDG_DATA_HOME", (folder->path() + QStringLiteral("/data")).toUtf8());
        index.forDatabase(library.database);
    }

    void TearDown() override { qputenv("XDG_DATA_HOME", savedDataHome); }

    // Reads the stored table over its own read-only connection, so the checks see what the run
    // really wrote. Rows are keyed by attachment rowid, the same id the manifest carries, and a
    // NULL text or source comes back as an empty string.
    QHash<qint64, IndexedRow> indexedRows() const
    {
        SQLite::Database db(index.path().toStdString(), SQLite::OPEN_READONLY);
        SQLite::Statement query(db, "SELECT attachment_rowid, state, extracted_text, extraction_source"
                                    " FROM indexed_attachment");
        QHash<qint64, IndexedRow> rows;
        while (query.executeStep())
            rows.insert(query.getColumn(0).getInt64(),
                        {QString::fromUtf8(query.getColumn(1).getText()), QString::fromUtf8(query.getColumn(2).getText()),
                         QString::fromUtf8(query.getColumn(3).getText())});
        return rows;
    }

    static inline QTemporaryDir *folder = nullptr;
    static inline mklibrary::GeneratorResult library;
    static inline QJsonObject manifest;

    // Declared before the host, which takes its address; members are destroyed in reverse order,
    // so the messenger outlives the host.
    embedding::LocalMessenger messenger;
    ChannelRegistry host{&messenger};
    AttachmentIndexService index;
    QByteArray savedDataHome;
};

} // namespace

TEST_F(AttachmentIndexIntegrationTest, IndexesEveryKindAsTheGeneratorIntended)
{
    const DatabaseService database(library.database);
    const AttachmentTextExtractor extractor(&messenger);
    const AttachmentIndexer indexer([database] { return database.listAttachments(); }, index,
                                    [extractor](const QString &path) { return extractor.read(path); });
    QFuture<IndexRunReport> run = indexer.run({}, {}, {});
    ASSERT_TRUE(waitFor(run, 600000));
    const IndexRunReport report = run.result();
    ASSERT_TRUE(report.completed);
    // Nothing was indexed in this fresh data folder before, so the run must report itself as the
    // first one and not as a rebuild.
    EXPECT_TRUE(report.first);
    EXPECT_FALSE(report.rebuilt);

    const QHash<qint64, IndexedRow> rows = indexedRows();
    int checked = 0;
    int readable = 0;
    int failed = 0;
    for (const QJsonValue &value : manifest.value(QStringLiteral("attachments")).toArray()) {
        const QJsonObject attachment = value.toObject();
        const qint64 rowId = attachment.value(QStringLiteral("rowid")).toInteger();
        const QString name = attachment.value(QStringLiteral("transferName")).toString();
        const QString intended = attachment.value(QStringLiteral("read")).toString();
        SCOPED_TRACE(name.toStdString());
        // An attachment without a stored filename must get no index row at all, not a row with a
        // failure state.
        if (attachment.value(QStringLiteral("state")).toString() == u"noFilename") {
            EXPECT_FALSE(rows.contains(rowId));
            continue;
        }
        ASSERT_TRUE(rows.contains(rowId));
        const IndexedRow &row = rows.value(rowId);
        ++checked;
        // Counted before the intended state is looked at, so an attachment that has a kind is
        // expected in report.read even when its file is missing or locked.
        if (!attachment.value(QStringLiteral("kind")).isNull())
            ++readable;
        if (intended == u"missing" || intended == u"passwordProtected")
            ++failed;
        // The manifest's "read" corresponds to "indexed" in the table; every other state has the
        // same name in both and needs no text comparison.
        if (intended != u"read") {
            EXPECT_EQ(row.state, intended);
            continue;
        }
        EXPECT_EQ(row.state, "indexed");
        const QString source = attachment.value(QStringLiteral("source")).toString();
        EXPECT_EQ(row.source, source);
        const QString expected = attachment.value(QStringLiteral("text")).toString();
        if (source == u"docx" || source == u"xlsx") {
            EXPECT_EQ(row.text, expected);
        } else {
            // Recognition may miss a letter here and there, but not the words.
            const QSet<QString> expectedWords = wordsOf(expected);
            const QSet<QString> found = wordsOf(row.text) & expectedWords;
            // Whole-number form of "at least 80 percent": of 12 expected words 10 are enough (100
            // >= 96), 9 are not (90 < 96). Extra recognised words were dropped by the intersection
            // and cost nothing.
            EXPECT_GE(found.size() * 10, expectedWords.size() * 8) << row.text.toStdString();
        }
    }
    // Keeps the loop from passing on an empty or unreadable manifest.
    EXPECT_GT(checked, 100);
    EXPECT_EQ(report.read, readable);
    EXPECT_EQ(report.failed, failed);

    // A word that only occurs inside an attachment.
    SQLite::Database chat(library.database.toStdString(), SQLite::OPEN_READONLY);
    // Proves first that no message text holds the word, so the match below can only come from
    // attachment text.
    SQLite::Statement inMessages(chat, "SELECT COUNT(*) FROM message WHERE text LIKE '%Attendees%'");
    ASSERT_TRUE(inMessages.executeStep());
    ASSERT_EQ(inMessages.getColumn(0).getInt(), 0);
    QFuture<QList<AttachmentFileMatch>> found = AttachmentSearch(index).find(SearchQuery::parse("attendees"));
    ASSERT_TRUE(waitFor(found));
    ASSERT_FALSE(found.result().isEmpty());
    EXPECT_EQ(found.result().first().source, AttachmentTextSource::docx);
    EXPECT_TRUE(found.result().first().snippet.contains(QLatin1String("Attendees")));
}
