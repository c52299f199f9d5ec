// The demo library through the state holders alone, as the views will drive them:
// index it, open a conversation, search a word found only inside an attachment, open
// the hit and export that conversation in all four formats.
#include "shell/app_state.h"

#include "mklibrary/library_generator.h"
#include "provider_support.h"
#include "services/library/contact_lookup_service.h"
#include "services/platform/emoji_images.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

QString textOf(const QString &path)
{
    if (path.endsWith(".pdf")) {
        QProcess pdftotext;
        pdftotext.start("pdftotext", {path, "-"});
        return pdftotext.waitForFinished(60000) ? QString::fromUtf8(pdftotext.readAllStandardOutput())
                                                : QString();
    }
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

// The grouped content digest a document shows.
QString digestIn(const QString &path)
{
    static const QRegularExpression grouped("([0-9a-f]{8} ){7}[0-9a-f]{8}");
    return grouped.match(textOf(path)).captured(0);
}

// Words of the demo's Word and Excel documents, which the index reads in process.
QStringList officeWords(const QString &manifestPath)
{
    QFile file(manifestPath);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QStringList words;
    const QJsonArray attachments =
        QJsonDocument::fromJson(file.readAll()).object().value("attachments").toArray();
    for (const QJsonValue &attachment : attachments) {
        const QString source = attachment["source"].toString();
        if (source != "docx" && source != "xlsx")
            continue;
        for (const QString &word : attachment["text"].toString().split(QRegularExpression("[^\\p{L}]+")))
            if (word.size() >= 6 && !words.contains(word.toLower()))
                words.append(word.toLower());
    }
    return words;
}

class DemoEndToEndTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        demo = new QTemporaryDir;
        mklibrary::GeneratorOptions options;
        options.outDir = demo->path();
        result = new mklibrary::GeneratorResult(mklibrary::generateLibrary(options));
    }
    static void TearDownTestSuite()
    {
        delete result;
        delete demo;
    }

    void SetUp() override
    {
        savedData = qgetenv("XDG_DATA_HOME");
        qputenv("XDG_DATA_HOME", data.path().toUtf8());
        ExportLocation::forgetRemembered();
        DiagnosticsLog::reset();
        DiagnosticsLog::setLogDirectory(std::nullopt);
        contacts.seedForDemo();
    }
    void TearDown() override
    {
        qputenv("XDG_DATA_HOME", savedData);
        ExportLocation::forgetRemembered();
        DiagnosticsLog::reset();
        QLocale::setDefault(QLocale::c());
    }

    static QTemporaryDir *demo;
    static mklibrary::GeneratorResult *result;
    QTemporaryDir data;
    QByteArray savedData;
    ContactLookupService contacts;
};

QTemporaryDir *DemoEndToEndTest::demo = nullptr;
mklibrary::GeneratorResult *DemoEndToEndTest::result = nullptr;

} // namespace

TEST_F(DemoEndToEndTest, AttachmentHitOpensAndExportsWithOneDigestInEveryFormat)
{
    AppState state(DatabaseService(result->database), true, true, &contacts, FolderGrant(nullptr),
                   std::make_shared<EmojiImages>(nullptr), [](const DatabaseService &database, bool start) {
                       // Without the host, pictures and PDFs cannot be read; Word and Excel can.
                       return productionAttachmentIndexing(database, start, nullptr);
                   });
    ASSERT_TRUE(waitFor(state.attachmentIndex()->runNow(), 120000));
    EXPECT_NE(state.attachmentIndex()->lineName(), "error");
    ASSERT_TRUE(eventually([&] { return !state.conversations()->conversations().isEmpty(); }));

    // A word that only an attachment holds.
    SearchProvider *search = state.search();
    QString word;
    for (const QString &candidate : officeWords(result->manifest)) {
        awaited(search->search(candidate));
        if (search->results().isEmpty() && !search->conversationMatches().isEmpty()) {
            word = candidate;
            break;
        }
    }
    ASSERT_FALSE(word.isEmpty()) << "no attachment-only word in the demo's documents";
    const ConversationMatches matches = search->conversationMatches().first();
    const SearchResult hit = matches.hits.first();
    ASSERT_TRUE(matches.fileFor(hit.rowid));

    const QVariantMap conversation = state.conversations()->conversation(matches.key);
    ASSERT_FALSE(conversation.isEmpty());
    state.conversations()->selectConversation(matches.key);
    MessageListProvider *messages = state.messages();
    awaited(messages->openAt(matches.key, hit.rowid, conversation["chatRowId"],
                             conversation["isGroup"].toBool(), conversation["participants"].toStringList(),
                             word));
    search->markResultOpened(hit.rowid);
    EXPECT_EQ(messages->focusRowId(), hit.rowid);
    EXPECT_FALSE(messages->targetMissing());
    EXPECT_TRUE(std::any_of(messages->messages().cbegin(), messages->messages().cend(),
                            [&](const Message &m) { return m.rowid == hit.rowid; }));

    // The save dialog is answered like a user would, with a file in a folder of ours.
    QObject::connect(state.saveDialog(), &ExportSaveDialog::requested, [&] {
        const QString extension = state.saveDialog()->suggestedName().section('.', -1);
        state.saveDialog()->accept(QUrl::fromLocalFile(data.filePath("export." + extension)).toString());
    });
    const QString name = state.conversations()->displayName(matches.key);
    QStringList digests;
    for (const ExportFormat format :
         {ExportFormat::txt, ExportFormat::csv, ExportFormat::html, ExportFormat::pdf}) {
        const ExportResult result = awaited(state.exports()->exportConversation(format, name, true));
        ASSERT_EQ(result.status, ExportResult::Status::saved) << result.error.toStdString();
        digests.append(digestIn(result.path));
    }
    EXPECT_FALSE(digests.first().isEmpty());
    EXPECT_EQ(digests, QStringList(4, digests.first()));
    EXPECT_EQ(ExportLocation::recentExports().size(), 4);
    EXPECT_EQ(loggedEvents().count("export.finished"), 4);
    EXPECT_EQ(loggedEvents().count("export.hashed"), 4);
}
