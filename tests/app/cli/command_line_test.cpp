#include "cli/command_line.h"
#include "cli/export_command_options.h"
#include "man_text.h"

#include <QRegularExpression>

#include <gtest/gtest.h>

namespace {

struct Printed {
    int status;
    std::string out;
    std::string err;
};

Printed run(const QStringList &arguments)
{
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    const int status = CommandLine::run(arguments, nullptr);
    return {status, testing::internal::GetCapturedStdout(), testing::internal::GetCapturedStderr()};
}

TEST(CommandLineTest, HelpAndVersionGoToStandardOutput)
{
    const struct {
        QStringList arguments;
        const char *printed; // a pattern for the whole of standard output
    } cases[] = {
        {{"--version"}, R"(^Larkvault \d+\.\d+\.\d+( \(build \d+\))?\n$)"},
        {{"--help"}, R"(^Usage: larkvault (.|\n)*\nOptions:\n(.|\n)*\nOptions of larkvault export:\n(.|\n)*--out-dir DIR)"},
        {{"-h"}, R"(^Usage: larkvault )"},
        {{"export", "--help"}, R"(^Usage: larkvault export --db PATH (.|\n)*--out-dir DIR)"},
        // Asked for anywhere, help wins over an incomplete request.
        {{"export", "--db", "chat.db", "-h"}, R"(^Usage: larkvault export --db PATH)"},
    };
    for (const auto &c : cases) {
        const Printed result = run(c.arguments);
        const QString arguments = c.arguments.join(' ');
        EXPECT_EQ(result.status, 0) << arguments.toStdString();
        EXPECT_TRUE(QRegularExpression(c.printed).match(QString::fromStdString(result.out)).hasMatch())
            << arguments.toStdString() << " printed:\n"
            << result.out;
        EXPECT_EQ(result.err, "") << arguments.toStdString();
    }
}

TEST(CommandLineTest, AWrongCommandLineGivesTheUsageAndStatusTwo)
{
    const struct {
        QStringList arguments;
        const char *first; // the first line on standard error
    } cases[] = {
        {{"frobnicate"}, "larkvault: unknown command \"frobnicate\""},
        {{"export", "--db", "d", "--all", "--format", "txt", "--out-dir", "o", "--colour", "red"},
         "larkvault export: unknown option --colour"},
        {{"export", "--db", "d", "--conversation", "k", "--format", "pdf", "--out", "-"},
         "larkvault export: --out - writes only txt, csv and json to standard output"},
        {{"export", "--db", "d", "--conversation", "k", "--format", "html", "--out", "-"},
         "larkvault export: --out - writes only txt, csv and json to standard output"},
    };
    for (const auto &c : cases) {
        const Printed result = run(c.arguments);
        EXPECT_EQ(result.status, 2) << c.arguments.join(' ').toStdString();
        const QStringList lines = QString::fromStdString(result.err).split('\n');
        EXPECT_EQ(lines.value(0), c.first);
        EXPECT_TRUE(lines.value(1).startsWith("Usage: larkvault")) << result.err;
        EXPECT_EQ(result.out, "");
    }
}

// The export options are described in the man page; the parser must know each of them.
TEST(CommandLineTest, TheParserTakesEveryOptionTheManPageDescribes)
{
    for (const ManText::Option &option : ManText::larkvault_export::kOptions) {
        const QString name = QString::fromLatin1(option.name);
        if (name == "--help" || name == "-h")
            continue;
        QStringList arguments{name};
        if (option.takesValue)
            arguments << "1/1/2024";
        QString error;
        ExportCommandOptions::parse(arguments, &error);
        EXPECT_FALSE(error.startsWith("unknown option") || error.startsWith("unexpected argument"))
            << option.name << ": " << error.toStdString();
    }
}

} // namespace
