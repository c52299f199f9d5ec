// The attachment actions over desktop tools that only record what they were asked: a
// missing file says so and starts nothing, a copy is saved where the dialog says,
// and the preview shows a picture, a thumbnail, or nothing after the time limit.
#include "app/providers/provider_support.h"
#include "providers/attachment_actions.h"

#include <QFile>
#include <QPromise>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

class AttachmentActionsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        auto noticeTimer = std::make_unique<ManualTimer>();
        notices = noticeTimer.get();
        auto limit = std::make_unique<ManualTimer>();
        thumbnailLimit = limit.get();
        actions.setTimer(std::move(noticeTimer));
        actions.setThumbnailTimer(std::move(limit));
        actions.setTools({
            .open = [this](const QString &target) { calls.append("open " + target); },
            .reveal = [this](const QString &path) { calls.append("reveal " + path); },
            .save =
                [this](const QString &name, const std::optional<QString> &, const QList<FileTypeGroup> &) {
                    calls.append("save dialog " + name);
                    return QtFuture::makeReadyFuture(chosen);
                },
            .thumbnail =
                [this](const QString &path) {
                    calls.append("thumbnail " + path);
                    return thumbnail.future();
                },
        });
        present = file("IMG_0001.HEIC", "picture bytes");
        missing = folder.filePath("gone.pdf");
    }

    QString file(const QString &name, const QByteArray &bytes)
    {
        QFile out(folder.filePath(name));
        EXPECT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(bytes);
        return out.fileName();
    }

    QTemporaryDir folder;
    QString present;
    QString missing;
    QStringList calls;
    std::optional<QString> chosen;
    QPromise<std::optional<QString>> thumbnail;
    ManualTimer *notices = nullptr;
    ManualTimer *thumbnailLimit = nullptr;
    AttachmentActions actions{nullptr};
};

TEST_F(AttachmentActionsTest, AMissingFileSaysSoAndStartsNothing)
{
    for (const char *command : {"open", "quicklook", "save", "reveal"}) {
        actions.run(command, missing);
        QCoreApplication::processEvents();
        EXPECT_EQ(actions.notice(), "That attachment is no longer on this computer.\n" + missing) << command;
        EXPECT_EQ(actions.noticeAction(), "") << command;
        EXPECT_EQ(notices->lastDelay, std::chrono::milliseconds(6000));
    }
    EXPECT_TRUE(calls.isEmpty()) << calls.join(", ").toStdString();
    EXPECT_EQ(actions.previewPath(), "");
    notices->fire();
    EXPECT_EQ(actions.notice(), "");
}

TEST_F(AttachmentActionsTest, CommandsReachTheirTools)
{
    actions.run("open", present);
    actions.run("reveal", present);
    actions.run("share", present);
    EXPECT_EQ(calls, (QStringList{"open " + present, "reveal " + present}));
    EXPECT_EQ(actions.notice(), "");
}

TEST_F(AttachmentActionsTest, SavingACopyOffersTheNameAndOpensTheCopy)
{
    chosen = folder.filePath("copy of it.heic");
    actions.run("save", present);
    ASSERT_TRUE(eventually([&] { return !actions.notice().isEmpty(); }));
    EXPECT_EQ(calls, QStringList{"save dialog IMG_0001.HEIC"});
    EXPECT_EQ(actions.notice(), "Saved to " + *chosen);
    EXPECT_EQ(actions.noticeAction(), "Open");
    QFile copy(*chosen);
    ASSERT_TRUE(copy.open(QIODevice::ReadOnly));
    EXPECT_EQ(copy.readAll(), "picture bytes");
    EXPECT_FALSE(notices->isPending()) << "the saved notice stays until dismissed";

    actions.triggerNoticeAction();
    EXPECT_EQ(calls.last(), "open " + *chosen);
    EXPECT_EQ(actions.notice(), "");
}

TEST_F(AttachmentActionsTest, ACopyReplacesTheFileTheDialogChose)
{
    chosen = file("older.heic", "old");
    auto saved = actions.saveCopy(present);
    EXPECT_EQ(awaited(saved), chosen);
    QFile copy(*chosen);
    ASSERT_TRUE(copy.open(QIODevice::ReadOnly));
    EXPECT_EQ(copy.readAll(), "picture bytes");
}

TEST_F(AttachmentActionsTest, CancellingOrAFailedCopySavesNothing)
{
    actions.run("save", present);
    QCoreApplication::processEvents();
    EXPECT_EQ(actions.notice(), "");

    chosen = folder.filePath("no/such/folder/copy.heic");
    EXPECT_EQ(awaited(actions.saveCopy(present)), std::nullopt);
    QCoreApplication::processEvents();
    EXPECT_EQ(actions.notice(), "");
}

TEST_F(AttachmentActionsTest, APicturePreviewShowsThePictureItself)
{
    actions.run("quicklook", present);
    EXPECT_EQ(actions.previewPath(), present);
    EXPECT_EQ(actions.previewName(), "IMG_0001.HEIC");
    EXPECT_FALSE(actions.previewLoading());
    EXPECT_EQ(actions.previewSource(), AttachmentActions::imageSource(present));
    EXPECT_TRUE(calls.isEmpty()) << "no thumbnail for a picture";
    actions.closePreview();
    EXPECT_EQ(actions.previewPath(), "");
}

TEST_F(AttachmentActionsTest, AnotherFileShowsItsThumbnail)
{
    const QString pdf = file("menu.pdf", "%PDF");
    actions.preview(pdf);
    EXPECT_TRUE(actions.previewLoading());
    EXPECT_EQ(calls, QStringList{"thumbnail " + pdf});
    EXPECT_EQ(thumbnailLimit->lastDelay, std::chrono::milliseconds(5000));
    thumbnail.start();
    thumbnail.addResult(QStringLiteral("file:///tmp/lvt_ql_1/menu.png"));
    thumbnail.finish();
    ASSERT_TRUE(eventually([&] { return !actions.previewLoading(); }));
    EXPECT_EQ(actions.previewSource(), "file:///tmp/lvt_ql_1/menu.png");
    EXPECT_FALSE(thumbnailLimit->isPending());
}

TEST_F(AttachmentActionsTest, AThumbnailPastTheLimitShowsNoPreview)
{
    const QString pdf = file("slow.pdf", "%PDF");
    actions.preview(pdf);
    thumbnailLimit->fire();
    EXPECT_FALSE(actions.previewLoading());
    EXPECT_EQ(actions.previewSource(), "");
    // What it makes afterwards is not shown.
    thumbnail.start();
    thumbnail.addResult(QStringLiteral("file:///tmp/late.png"));
    thumbnail.finish();
    QCoreApplication::processEvents();
    EXPECT_EQ(actions.previewSource(), "");
    EXPECT_EQ(actions.previewPath(), pdf);
}

TEST_F(AttachmentActionsTest, OnlyWebLinksAreOpened)
{
    for (const char *url : {"https://example.com/a", "http://x.io", "file:///etc/passwd", "javascript:alert(1)",
                            "/usr/bin/xterm"})
        actions.openLink(url);
    EXPECT_EQ(calls, (QStringList{"open https://example.com/a", "open http://x.io"}));
}

} // namespace
