// Opening an encrypted phone backup: the key derivation on its own (the keybag's
// rounds), the floor of decrypting the file list and the messages database and opening
// it, and the whole opening as the application does it (BackupLibrary::open, then the
// database's first query). Budget: whole ≤ derivation + 1.5 × floor.
//
//   LVT_BENCH_BACKUP=/work/bench-backup LVT_BENCH_PASSWORD_FILE=pw backup_open_bench
//
// Generate the backup once with a release build:
//   larkvault-mklibrary /work/bench-backup --messages 1000000 --backup --backup-password PW
#include "services/backup/backup_crypto.h"
#include "services/backup/backup_keybag.h"
#include "services/backup/backup_library.h"
#include "services/backup/backup_plist.h"
#include "services/library/database_service.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Statement.h>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

constexpr int kRuns = 3;
const char kMessages[] = "3d0d7e5fb2ce288813306e4d4636395e047a3d28";

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values.at(values.size() / 2);
}

qint64 countMessages(const QString &database)
{
    SQLite::Database db(database.toStdString(), SQLite::OPEN_READONLY);
    return db.execAndGet("SELECT count(*) FROM message").getInt64();
}

// The unavoidable work after the key is known: unwrap, decrypt both files, open and count.
double floorMs(const QString &backup, const BackupKeybag &keybag, const QByteArray &passwordKey,
               const BackupPlist &manifest)
{
    QElapsedTimer timer;
    timer.start();
    const auto classKeys = BackupCrypto::classKeys(keybag, passwordKey);
    const auto manifestKey = BackupCrypto::fileKey(manifest.data("ManifestKey").value_or(""), *classKeys);
    QTemporaryDir scratch;
    const QString manifestDb = scratch.filePath("Manifest.db");
    BackupCrypto::decryptFile(*manifestKey, backup + "/Manifest.db", manifestDb, std::nullopt);
    QByteArray archive;
    {
        SQLite::Database db(manifestDb.toStdString(), SQLite::OPEN_READONLY);
        SQLite::Statement row(db, "SELECT file FROM Files WHERE fileID = ?");
        row.bind(1, kMessages);
        row.executeStep();
        archive = QByteArray(static_cast<const char *>(row.getColumn(0).getBlob()), row.getColumn(0).getBytes());
    }
    const auto record = BackupPlist::fileRecord(archive);
    const auto key = BackupCrypto::fileKey(*record->encryptionKey, *classKeys);
    const QString sms = scratch.filePath("sms.db");
    BackupCrypto::decryptFile(*key, backup + "/3d/" + kMessages, sms, record->size);
    std::printf("  floor counted %lld messages\n", countMessages(sms));
    return double(timer.nsecsElapsed()) / 1e6;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QString backup = qEnvironmentVariable("LVT_BENCH_BACKUP", "/work/bench-backup");
    QFile passwordFile(qEnvironmentVariable("LVT_BENCH_PASSWORD_FILE"));
    if (!passwordFile.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "LVT_BENCH_PASSWORD_FILE names no readable file\n");
        return 2;
    }
    const QByteArray password = passwordFile.readLine().trimmed();
    const auto manifest = BackupPlist::read(backup + "/Manifest.plist");
    BackupKeybag::Fault fault = BackupKeybag::Fault::none;
    const auto keybag =
        manifest ? BackupKeybag::parse(manifest->data("BackupKeyBag").value_or(""), &fault) : std::nullopt;
    if (!keybag) {
        std::fprintf(stderr, "%s holds no encrypted backup\n", qPrintable(backup));
        return 2;
    }

    std::vector<double> derivation, floors, whole;
    for (int run = 0; run < kRuns; ++run) {
        QElapsedTimer timer;
        timer.start();
        const QByteArray key = BackupCrypto::passwordKey(password, *keybag);
        derivation.push_back(double(timer.nsecsElapsed()) / 1e6);
        floors.push_back(floorMs(backup, *keybag, key, *manifest));

        timer.restart();
        const BackupLibrary::Opened opened = BackupLibrary::open(backup, password);
        if (!opened.library) {
            std::fprintf(stderr, "%s\n", qPrintable(opened.message));
            return 1;
        }
        const DatabaseService database(opened.library->databasePath());
        const bool readable = database.openProblem().isEmpty();
        std::printf("  opened (%s), %lld messages\n", readable ? "readable" : "NOT readable",
                    countMessages(opened.library->databasePath()));
        whole.push_back(double(timer.nsecsElapsed()) / 1e6);
    }
    const double kdf = median(derivation);
    const double floor = median(floors);
    const double total = median(whole);
    const double budget = kdf + 1.5 * floor;
    std::printf("key derivation (DPIC %u + ITER %u rounds): %.0f ms\n", keybag->passwordIterations,
                keybag->iterations, kdf);
    std::printf("decrypt + open the database (floor):     %.0f ms\n", floor);
    std::printf("whole opening:                           %.0f ms (budget %.0f ms) %s\n", total, budget,
                total <= budget ? "within budget" : "OVER BUDGET");
    return total <= budget ? 0 : 1;
}
