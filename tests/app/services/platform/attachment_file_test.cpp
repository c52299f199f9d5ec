#include "services/platform/attachment_file.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace {

// What a reader gets for each kind of thing at a path: a pipe must not make it wait
// for a writer, and only regular files within the limit are read.
TEST(AttachmentFileTest, ReadsWholeRegularFilesOnly)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const auto make = [&folder](const QString &name, const QByteArray &bytes) {
        QFile file(folder.filePath(name));
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        return file.fileName();
    };
    const QString pipe = folder.filePath(QStringLiteral("pipe.docx"));
    ASSERT_EQ(::mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
    ASSERT_TRUE(QFile::link(make(QStringLiteral("target.docx"), "linked"), folder.filePath(QStringLiteral("link.docx"))));
    ASSERT_TRUE(QFile::link(folder.filePath(QStringLiteral("gone")), folder.filePath(QStringLiteral("dangling.docx"))));

    const struct {
        QString path;
        std::optional<QByteArray> bytes;
        bool error;
    } cases[] = {
        {make(QStringLiteral("memo.docx"), "PK\x03\x04 memo"), QByteArray("PK\x03\x04 memo"), false},
        {make(QStringLiteral("empty.docx"), ""), QByteArray(""), false},
        {folder.filePath(QStringLiteral("link.docx")), QByteArray("linked"), false},
        {make(QStringLiteral("at-limit.docx"), QByteArray(16, 'x')), QByteArray(16, 'x'), false},
        {make(QStringLiteral("past-limit.docx"), QByteArray(17, 'x')), std::nullopt, true},
        {folder.filePath(QStringLiteral("missing.docx")), std::nullopt, false},
        {folder.filePath(QStringLiteral("missing.docx/inside")), std::nullopt, false},
        {folder.filePath(QStringLiteral("dangling.docx")), std::nullopt, false},
        {folder.path(), std::nullopt, false},
        {pipe, std::nullopt, false},
    };
    for (const auto &c : cases) {
        QString error = QStringLiteral("stale");
        EXPECT_EQ(AttachmentFile::readAll(c.path, error, 16), c.bytes) << c.path.toStdString();
        EXPECT_EQ(!error.isEmpty(), c.error) << c.path.toStdString() << ": " << error.toStdString();
    }
}

} // namespace
