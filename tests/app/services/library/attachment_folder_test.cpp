// A library's rows can name any file. Only regular files inside its Attachments folder,
// below the size limit, are ever read: by the index, the exports and the views.
#include "app/services/index_fixture.h"
#include "app/services/library_test_support.h"
#include "services/export/html_export_service.h"
#include "services/index/attachment_indexer.h"
#include "services/library/database_service.h"
#include "services/platform/attachment_file.h"
#include "services/platform/image_utils.h"
#include "support/png_bytes.h"

#include <QDir>

using LibraryTest::attachment;
using LibraryTest::resultOf;

namespace {

// Pairs the private index folder of the base with a library of its own, so one set of awkward
// attachment rows can be put to the views, the HTML export and the indexer in turn. SetUp adds the
// sender that withStoredName() relies on.
class AttachmentFolderTest : public IndexFixture {
protected:
    // The base runs first because it points the data home at the temporary folder. The picture
    // cache is reached by a static call and so is not tied to one test, which is why it is emptied
    // here.
    void SetUp() override
    {
        IndexFixture::SetUp();
        ImageUtils::clearCache();
        ASSERT_TRUE(library.isValid());
        ann = library.addHandle(QStringLiteral("ann@x.org"));
    }

    // A message with one attachment named by the stored file name.
    qint64 withStoredName(const QString &storedFilename, const QString &transferName)
    {
        // The counter gives each message its own later time (101, 102 and so on), so a page read
        // oldest first has the order of the calls.
        const qint64 message = library.addMessage(
            MessageSpec().textOnly(transferName).from(ann).at(LibraryTest::at(100 + ++messages)));
        // With withFilename off the fixture stores no file name, and the UPDATE below can put in
        // any raw string, including paths the fixture would not build itself.
        AttachmentSpec stored = attachment(transferName, QStringLiteral("image/png"));
        stored.withFilename = false;
        const AddedAttachment added = library.addAttachment(message, stored);
        SQLite::Statement rename(library.database(), "UPDATE attachment SET filename = ? WHERE ROWID = ?");
        rename.bind(1, storedFilename.toStdString());
        rename.bind(2, static_cast<int64_t>(added.rowId));
        rename.exec();
        return message;
    }

    // An empty name gives the folder itself, which the test uses to create it.
    QString inAttachments(const QString &name) const
    {
        return library.messagesFolder() + QStringLiteral("/Attachments/") + name;
    }

    ChatDbFixture library;
    qint64 ann = 0;
    int messages = 0;
};

} // namespace

// Six rows name files that must not be read, each for a different reason, and one names a good
// picture. Each consumer is then checked for what it lets through.
TEST_F(AttachmentFolderTest, FilesOutsideTheFolderDevicesAndHugeFilesAreNeverRead)
{
    const QByteArray secret("top secret, kept outside the library");
    ASSERT_TRUE(QDir(library.root()).mkpath(QStringLiteral("outside")));
    QFile outside(library.root() + QStringLiteral("/outside/secret.png"));
    ASSERT_TRUE(outside.open(QIODevice::WriteOnly) && outside.write(secret) == secret.size());
    outside.close();
    // The folder has to exist before links can be made in it.
    ASSERT_TRUE(QDir().mkpath(inAttachments(QString())));
    ASSERT_TRUE(QFile::link(outside.fileName(), inAttachments(QStringLiteral("link.png"))));
    ASSERT_TRUE(QFile::link(QStringLiteral("/etc/passwd"), inAttachments(QStringLiteral("passwd.jpg"))));
    // This device never reaches an end, so a reader that followed the link would not finish.
    ASSERT_TRUE(QFile::link(QStringLiteral("/dev/zero"), inAttachments(QStringLiteral("zero.png"))));
    // A folder on the way that leads outside.
    ASSERT_TRUE(QDir().mkpath(inAttachments(QStringLiteral("ab"))));
    // Here the last path component is a regular file and only a folder above it is a link, so
    // looking at the file alone would not show that it lies outside.
    ASSERT_TRUE(QFile::link(library.root() + QStringLiteral("/outside"), inAttachments(QStringLiteral("ab/cd"))));
    // One byte over the limit, the smallest size that must be refused.
    QFile big(inAttachments(QStringLiteral("big.png"))); // sparse: takes no room
    ASSERT_TRUE(big.open(QIODevice::WriteOnly) && big.resize(AttachmentFile::kSizeLimit + 1));
    big.close();

    // Time 1000 lies after 101 to 106, so this message comes last on the page.
    const qint64 good = library.addMessage(MessageSpec().textOnly("good").from(ann).at(LibraryTest::at(1000)));
    const AddedAttachment goodPicture = library.addAttachment(
        good, attachment(QStringLiteral("good.png"), QStringLiteral("image/png"), pngBytes(QSize(4, 4), Qt::blue)));
    // Three steps up from Attachments lead to the home folder, so this row reaches
    // outside/secret.png by its text alone, without a link.
    withStoredName(QStringLiteral("~/Library/Messages/Attachments/../../../outside/secret.png"),
                   QStringLiteral("secret.png"));
    for (const char *name : {"link.png", "passwd.jpg", "zero.png", "big.png", "ab/cd/secret.png"})
        withStoredName(QStringLiteral("~/Library/Messages/Attachments/") + QLatin1String(name),
                       QLatin1String(name));
    library.close();
    const DatabaseService service(library.databasePath());

    // The views and the exports get a path only for files that may be read at all.
    const QList<Message> page = resultOf(service.getMessages(
        {.key = QStringLiteral("ann@x.org")}, {.limit = 10, .offset = 0, .newestFirst = false}, nullptr));
    // Six stored names and the good picture.
    ASSERT_EQ(page.size(), 7);
    QStringList withPath;
    for (const Message &message : page) {
        if (message.attachmentPath)
            withPath.append(QFileInfo(*message.attachmentPath).fileName());
    }
    // The size limit plays no part in handing out a path: big.png lies inside the folder and keeps
    // its path, and is turned away only when its bytes are wanted.
    EXPECT_EQ(withPath, QStringList({"big.png", "good.png"}));

    // The HTML export embeds the one picture, and no bytes of the others.
    const PictureDataMap pictures = HtmlExportService::resolveImageDataUris(page, {});
    EXPECT_EQ(pictures.keys(), QStringList{goodPicture.path});
    const QString html = HtmlExportService::buildHtml({.displayName = "Ann", .messages = page}, pictures);
    // An embedded picture is base64 text, so the secret is searched for in that form.
    EXPECT_FALSE(html.contains(QString::fromLatin1(secret.toBase64())));
    EXPECT_TRUE(html.contains("[Image: big.png]"));

    // The index opens the one picture; the rest count as missing or unreadable.
    QStringList read;
    index.forDatabase(library.databasePath());
    // The reader passed in only notes the name and returns fixed words, so the list holds exactly
    // the files the indexer let through to it. The list is captured by reference and must outlive
    // the run, which await() ensures.
    const AttachmentIndexer indexer([service] { return service.listAttachments(); }, index,
                                    [&read](const QString &path) {
                                        read.append(QFileInfo(path).fileName());
                                        return QtFuture::makeReadyFuture(AttachmentReadOutcome::readText(
                                            {QStringLiteral("words"), AttachmentTextSource::imageOcr, 0.9}));
                                    });
    const IndexRunReport report = await(indexer.run({}, {}, {}));
    EXPECT_TRUE(report.completed);
    EXPECT_EQ(read, QStringList{"good.png"});
    const IndexProgress progress = await(index.progress());
    // The seven rows add up as 1 + 5 + 1: the good picture, the five that lead outside the folder
    // or to a device, and big.png as unreadable.
    EXPECT_EQ(progress.indexed, 1);
    EXPECT_EQ(progress.missing, 5);
    EXPECT_EQ(progress.unreadable, 1);
}
