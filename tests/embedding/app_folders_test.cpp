#include "app_folders.h"

#include "support/qt_print.h"
#include "support/scoped_env.h"

#include <gtest/gtest.h>

#include <pwd.h>
#include <unistd.h>

using embedding::AppFolders;

namespace {

QString accountEntryHome()
{
    const passwd *entry = getpwuid(getuid());
    return entry ? QString::fromLocal8Bit(entry->pw_dir) : QString();
}

} // namespace

TEST(AppFolders, HomeIsHomeElseTheAccountsNeverTheRoot)
{
    const QString account = accountEntryHome();
    ASSERT_TRUE(account.startsWith('/') && account != "/") << "this machine's account has a home folder";
    const struct {
        const char *what;
        std::optional<QByteArray> home;
        QString expected;
    } cases[] = {
        {"HOME set", "/home/ann", "/home/ann"},
        {"HOME with a trailing slash", "/home/ann/", "/home/ann"},
        {"HOME unset", std::nullopt, account},
        {"HOME empty", "", account},
        {"HOME the root", "/", account},
        {"HOME relative", "ann", account},
    };
    const ScopedEnv noData("XDG_DATA_HOME", std::nullopt);
    const ScopedEnv noState("XDG_STATE_HOME", std::nullopt);
    for (const auto &c : cases) {
        const ScopedEnv home("HOME", c.home);
        EXPECT_EQ(AppFolders::home(), c.expected) << c.what;
        EXPECT_EQ(AppFolders::dataDir(), c.expected + "/.local/share/Larkvault") << c.what;
        EXPECT_EQ(AppFolders::logDir(), c.expected + "/.local/state/Larkvault") << c.what;
    }
}

TEST(AppFolders, XdgFoldersWinWhenAbsolute)
{
    const ScopedEnv home("HOME", "/home/ann");
    {
        const ScopedEnv data("XDG_DATA_HOME", "/data");
        const ScopedEnv state("XDG_STATE_HOME", "/state");
        EXPECT_EQ(AppFolders::dataHome(), "/data");
        EXPECT_EQ(AppFolders::dataDir(), "/data/Larkvault");
        EXPECT_EQ(AppFolders::logDir(), "/state/Larkvault");
    }
    const ScopedEnv data("XDG_DATA_HOME", "relative/data");
    const ScopedEnv state("XDG_STATE_HOME", "relative/state");
    EXPECT_EQ(AppFolders::dataDir(), "/home/ann/.local/share/Larkvault");
    EXPECT_EQ(AppFolders::logDir(), "/home/ann/.local/state/Larkvault");
}
