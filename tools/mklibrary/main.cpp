// larkvault-mklibrary OUT_DIR [--seed N] [--messages N] [--attachments N] [--wal-messages N]
//                     [--old-schema] [--backup [--backup-password PW] [--backup-rounds N]]
// Writes a synthetic Messages library (see chatdb::LibraryLayout) and its manifest, or
// the same library as a phone backup.
#include "mklibrary/backup_output.h"
#include "mklibrary/library_generator.h"

#include <QCommandLineParser>
#include <QElapsedTimer>
#include <QGuiApplication>

#include <cstdio>
#include <exception>

namespace {

// Leaves value untouched when the option is absent, so whatever the caller put there beforehand is
// the default. When it answers false the error is already printed and value may be overwritten, so
// the caller has to stop.
bool readNumber(const QCommandLineParser &parser, const QString &name, qint64 minimum, qint64 &value)
{
    if (!parser.isSet(name))
        return true;
    bool ok = false;
    // toLongLong clears ok and gives 0 for text that is not a whole number or does not fit 64
    // bits. The range check below therefore needs ok as well: with a minimum of 0, "abc" would
    // otherwise pass as 0.
    value = parser.value(name).toLongLong(&ok);
    if (ok && value >= minimum)
        return true;
    std::fprintf(stderr, "--%s needs a whole number of at least %lld\n", qPrintable(name), minimum);
    return false;
}

} // namespace

int main(int argc, char **argv)
{
    // Pictures and PDFs are drawn with fonts, which needs a GUI application but no display.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // Has to come after the variable is set, because the constructor loads the platform plugin. A
    // platform already chosen in the environment is kept.
    QGuiApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("larkvault-mklibrary"));

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral(
        "Writes a synthetic Messages library: OUT_DIR/Library/Messages/chat.db with its Attachments, "
        "the address books in OUT_DIR/Library/Application Support/AddressBook, and OUT_DIR/manifest.json."));
    parser.addHelpOption();
    parser.addPositionalArgument(QStringLiteral("OUT_DIR"),
                                 QStringLiteral("Folder to write the library into."));
    parser.addOption({QStringLiteral("seed"),
                      QStringLiteral("Seed; equal seeds give equal libraries (default 1)."),
                      QStringLiteral("N")});
    parser.addOption({QStringLiteral("messages"), QStringLiteral("Number of messages (default 5000)."),
                      QStringLiteral("N")});
    parser.addOption(
        {QStringLiteral("attachments"),
         QStringLiteral("Number of attachment rows (default 150, or 3 % of messages above 5000)."),
         QStringLiteral("N")});
    parser.addOption(
        {QStringLiteral("wal-messages"),
         QStringLiteral("Newest messages left in chat.db-wal, as in a running library (default 25)."),
         QStringLiteral("N")});
    parser.addOption(
        {QStringLiteral("old-schema"),
         QStringLiteral("Write an older library, without the columns of emoji reactions, replies, "
                        "edits, unsending and effects.")});
    parser.addOption({QStringLiteral("backup"),
                      QStringLiteral("Write the library as a phone backup (Manifest.db, files by fileID).")});
    parser.addOption({QStringLiteral("backup-password"),
                      QStringLiteral("Encrypt the backup with this password (a test tool: never a real one)."),
                      QStringLiteral("PW")});
    parser.addOption({QStringLiteral("backup-rounds"),
                      QStringLiteral("Rounds of the slow password derivation (default 10000000, as phones use)."),
                      QStringLiteral("N")});
    // Prints help or an unknown-option error and exits by itself, so the code below sees known
    // options only. Their values are still unchecked text.
    parser.process(app);
    // showHelp exits with status 2 and does not return, so first() below has exactly one element
    // to take.
    if (parser.positionalArguments().size() != 1)
        parser.showHelp(2);

    mklibrary::GeneratorOptions options;
    options.outDir = parser.positionalArguments().first();
    qint64 seed = 1;
    // Marks "not given". readNumber refuses negative input, so -1 cannot come from the command
    // line, and --attachments 0 (no attachments) stays distinct from leaving the count to the
    // generator.
    qint64 attachments = -1;
    qint64 wal = options.walMessages;
    // The || chain stops at the first bad option, so one error is printed per run. Status 2 means
    // wrong usage, as with showHelp above; status 1 is kept for a failed generation.
    if (!readNumber(parser, QStringLiteral("seed"), 0, seed) ||
        !readNumber(parser, QStringLiteral("messages"), 1, options.messages) ||
        !readNumber(parser, QStringLiteral("attachments"), 0, attachments) ||
        !readNumber(parser, QStringLiteral("wal-messages"), 0, wal))
        return 2;
    // Takes the default from the struct itself, so the tool and the backup code cannot drift
    // apart.
    qint64 rounds = chatdb::BackupPassword().slowRounds;
    if (!readNumber(parser, QStringLiteral("backup-rounds"), 1, rounds))
        return 2;
    // Stays empty unless --backup-password is given; the rounds matter only together with a
    // password.
    std::optional<chatdb::BackupPassword> password;
    if (parser.isSet(QStringLiteral("backup-password")))
        password = chatdb::BackupPassword{.password = parser.value(QStringLiteral("backup-password")).toUtf8(),
                                          .slowRounds = quint32(rounds)};
    options.seed = quint64(seed);
    options.walMessages = int(wal);
    options.oldSchema = parser.isSet(QStringLiteral("old-schema"));
    if (attachments >= 0)
        options.attachments = int(attachments);

    QElapsedTimer timer;
    timer.start();
    // The generators report failure by throwing. Catching std::exception covers both
    // std::runtime_error and SQLite::Exception, which derives from it.
    try {
        // Both paths return the same GeneratorResult, so one report serves a plain library and a
        // backup. The password goes to the backup path only.
        const mklibrary::GeneratorResult result = parser.isSet(QStringLiteral("backup"))
                                                      ? mklibrary::generateBackup(options, password)
                                                      : mklibrary::generateLibrary(options);
        // The temporaries behind qPrintable live until the end of this statement, so the pointers
        // stay valid during the call. Elapsed milliseconds become seconds: 1530 prints as 1.5.
        std::printf("%lld messages, %d attachments (%d files) in %.1f s\n%s\n%s\n", result.messages,
                    result.attachments, result.filesWritten, double(timer.elapsed()) / 1000.0,
                    qPrintable(result.database), qPrintable(result.manifest));
        return 0;
    } catch (const std::exception &error) {
        std::fprintf(stderr, "larkvault-mklibrary: %s\n", error.what());
        return 1;
    }
}
