#include "channel_fixture.h"
#include "test_documents.h"

#include <QDir>
#include <QFile>

using embedding::EncodableMap;
using embedding::EncodableValue;
using embedding::MethodResult;

namespace {

const char *const kGrant = ChannelRegistry::kGrant;

class GrantChannelTest : public ChannelFixture {
protected:
    void SetUp() override
    {
        ChannelFixture::SetUp();
        ASSERT_TRUE(QDir().mkpath(folder));
    }

    MethodResult grant(const char *method, EncodableMap arguments = {{"name", "messages"}})
    {
        return call(kGrant, QString::fromLatin1(method), arguments);
    }

    QString bookmark(const QString &name = QStringLiteral("messages")) const
    {
        return dataHome() + QStringLiteral("/Larkvault/grants/") + name + QStringLiteral(".bookmark");
    }

    QTemporaryDir chosen;
    const QString folder = chosen.filePath(QStringLiteral("Messages"));
};

TEST_F(GrantChannelTest, RealHomeNeedsNoArguments)
{
    const MethodResult result = call(kGrant, QStringLiteral("realHome"));
    ASSERT_TRUE(result.successValue());
    EXPECT_TRUE(QDir::isAbsolutePath(*result.value.toText()));
}

TEST_F(GrantChannelTest, ResolvingANameNeverGrantedAnswersNullAndWritesNothing)
{
    const MethodResult result = grant("resolve");
    EXPECT_TRUE(result.isSuccess());
    EXPECT_TRUE(result.value.isNull());
    EXPECT_FALSE(QFile::exists(bookmark()));
    EXPECT_TRUE(grant("forget").isSuccess());
}

TEST_F(GrantChannelTest, RequestAsksWithDefaultsAndKeepsTheGrantAcrossRuns)
{
    pickerChoice = folder;
    const MethodResult granted = grant("request");
    ASSERT_EQ(granted.value, EncodableValue(folder));
    ASSERT_EQ(pickerRequests.size(), 1);
    EXPECT_EQ(pickerRequests[0].prompt, QStringLiteral("Allow"));
    EXPECT_EQ(pickerRequests[0].message, QString());
    EXPECT_EQ(pickerRequests[0].startAt, QString());
    EXPECT_TRUE(QFile::exists(bookmark()));

    restartHost();
    EXPECT_EQ(grant("resolve").value, EncodableValue(folder));
}

TEST_F(GrantChannelTest, RequestPassesPromptMessageAndStartFolder)
{
    pickerChoice = folder;
    grant("request", {{"name", "messages"},
                      {"prompt", "Choose"},
                      {"message", "Pick the Messages folder"},
                      {"startAt", chosen.path()}});
    ASSERT_EQ(pickerRequests.size(), 1);
    EXPECT_EQ(pickerRequests[0].prompt, QStringLiteral("Choose"));
    EXPECT_EQ(pickerRequests[0].message, QStringLiteral("Pick the Messages folder"));
    EXPECT_EQ(pickerRequests[0].startAt, chosen.path());
}

TEST_F(GrantChannelTest, ACancelledRequestAnswersNullAndKeepsNoGrant)
{
    pickerChoice.reset();
    const MethodResult result = grant("request");
    EXPECT_TRUE(result.isSuccess());
    EXPECT_TRUE(result.value.isNull());
    EXPECT_FALSE(QFile::exists(bookmark()));
}

TEST_F(GrantChannelTest, AGrantInUseOutlivesItsFolderUntilTheNextRunFindsItStale)
{
    pickerChoice = folder;
    ASSERT_EQ(grant("request").value, EncodableValue(folder));
    ASSERT_TRUE(QDir(folder).removeRecursively());
    // Active for the rest of this run.
    EXPECT_EQ(grant("resolve").value, EncodableValue(folder));

    restartHost();
    const MethodResult stale = grant("resolve");
    EXPECT_TRUE(stale.isSuccess());
    EXPECT_TRUE(stale.value.isNull());
    EXPECT_FALSE(QFile::exists(bookmark()));
}

TEST_F(GrantChannelTest, ForgetEndsTheGrantAndRemovesItsBookmark)
{
    pickerChoice = folder;
    grant("request");
    const MethodResult forgotten = grant("forget");
    EXPECT_TRUE(forgotten.isSuccess());
    EXPECT_TRUE(forgotten.value.isNull());
    EXPECT_FALSE(QFile::exists(bookmark()));
    EXPECT_TRUE(grant("resolve").value.isNull());
}

TEST_F(GrantChannelTest, NamesThatAreNotPlainNamesNeverTouchFilesOrAskTheUser)
{
    pickerChoice = folder;
    for (const char *name : {"../escape", "a/b", "", ".bookmark"}) {
        SCOPED_TRACE(name);
        EXPECT_TRUE(grant("request", {{"name", name}}).value.isNull());
        EXPECT_TRUE(grant("resolve", {{"name", name}}).value.isNull());
    }
    EXPECT_TRUE(pickerRequests.isEmpty());
    EXPECT_FALSE(QFile::exists(dataHome() + QStringLiteral("/Larkvault/escape.bookmark")));
}

TEST_F(GrantChannelTest, CallsWithoutATextNameAreNotImplemented)
{
    for (const char *method : {"resolve", "forget", "request"}) {
        SCOPED_TRACE(method);
        EXPECT_EQ(grant(method, {}).kind, MethodResult::Kind::NotImplemented);
        EXPECT_EQ(grant(method, {{"name", 3}}).kind, MethodResult::Kind::NotImplemented);
    }
    EXPECT_EQ(grant("revoke").kind, MethodResult::Kind::NotImplemented);
}

} // namespace
