/*
 * Generates libraries with mklibrary and checks the database, attachment files, address books and
 * manifest against one another. The GeneratedLibrary tests share one library: it is built before
 * the first of them, its paths and parsed manifest stay in static members, and every test opens
 * its own read-only connection. Rows are read with plain SQL, blobs with readArchivedString and
 * plistXml, and the findings are compared with the manifest. The last two tests build smaller
 * libraries of their own, for the old schema and for the effect of the seed.
 */
#include "chatdb/library_layout.h"
#include "mklibrary/library_generator.h"
#include "models/demo_contacts.h"

#include "tools/archived_string_reader.h"
#include "tools/plist_xml.h"

#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QImageReader>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>

#include <algorithm>

#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Statement.h>

#include <gtest/gtest.h>

namespace {

QJsonObject readManifest(const QString &path)
{
    // A file that cannot be opened, or that holds no JSON object, gives an empty object. The tests
    // then fail on their counts, not here.
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QJsonDocument::fromJson(file.readAll()).object();
}

QByteArray blobOf(const SQLite::Column &column)
{
    // Makes a copy, because SQLite's pointer is valid only until the statement steps on or is
    // reset; a NULL column becomes an empty array.
    return QByteArray(static_cast<const char *>(column.getBlob()), column.getBytes());
}

QStringList columnNames(SQLite::Database &db, const QString &table)
{
    QStringList names;
    SQLite::Statement query(db, "SELECT name FROM pragma_table_info(?)");
    query.bind(1, table.toStdString());
    while (query.executeStep())
        names.append(QString::fromStdString(query.getColumn(0).getString()));
    return names;
}

// Every index of a table as its comma-joined column list.
QSet<QString> indexedColumns(SQLite::Database &db, const QString &table)
{
    QSet<QString> result;
    SQLite::Statement indexes(db, "SELECT name FROM pragma_index_list(?)");
    indexes.bind(1, table.toStdString());
    while (indexes.executeStep()) {
        QStringList columns;
        // The order by seqno keeps the columns as the index has them, so an index on handle_id and
        // date becomes "handle_id,date" and differs from one on date and handle_id.
        SQLite::Statement info(db, "SELECT name FROM pragma_index_info(?) ORDER BY seqno");
        info.bind(1, indexes.getColumn(0).getString());
        while (info.executeStep())
            columns.append(QString::fromStdString(info.getColumn(0).getString()));
        // Two indexes on the same columns merge into one entry, which is enough for a contains()
        // check.
        result.insert(columns.join(u','));
    }
    return result;
}

// Reads the first column of the first row. The query must give a row, as execAndGet throws
// otherwise; a NULL reads as 0.
qint64 count(SQLite::Database &db, const char *sql)
{
    return db.execAndGet(sql).getInt64();
}

// A small library made once for all tests of this file: every kind of message and
// attachment, but fewer of them than the demo.
class GeneratedLibrary : public ::testing::Test {
protected:
    // GoogleTest calls this before it constructs the first fixture object. The order matters,
    // since the db member opens result.database while that object is being built.
    static void SetUpTestSuite()
    {
        folder = new QTemporaryDir;
        mklibrary::GeneratorOptions options;
        options.outDir = folder->path();
        options.messages = 2000;
        options.attachments = 30;
        result = mklibrary::generateLibrary(options);
        manifest = readManifest(result.manifest);
    }

    static void TearDownTestSuite()
    {
        // Deleting the QTemporaryDir removes the library from disk. Every fixture object is
        // destroyed after its test, so no connection is open any more.
        delete folder;
        folder = nullptr;
    }

    // Indexes the manifest's messages by ROWID for lookups from query results. The hash is built
    // anew on each call, so the tests keep it in a local. For an unknown row value() gives an
    // empty object, whose text then reads as an empty string.
    static QHash<qint64, QJsonObject> messagesByRow()
    {
        QHash<qint64, QJsonObject> rows;
        for (const QJsonValue &value : manifest.value(QStringLiteral("messages")).toArray())
            rows.insert(value[QStringLiteral("rowid")].toInteger(), value.toObject());
        return rows;
    }

    // Opened once per test, as GoogleTest makes a new fixture object for each; read-only, because
    // all of them share the same files.
    SQLite::Database db{result.database.toStdString(), SQLite::OPEN_READONLY};
    static inline QTemporaryDir *folder = nullptr;
    static inline mklibrary::GeneratorResult result;
    static inline QJsonObject manifest;
};

TEST_F(GeneratedLibrary, PassesTheIntegrityCheckWithItsNewestRowsStillInTheWal)
{
    EXPECT_EQ(db.execAndGet("PRAGMA integrity_check").getString(), "ok");
    EXPECT_EQ(db.execAndGet("PRAGMA journal_mode").getString(), "wal");
    // The generator must leave the -wal beside the database. The count of 2000 below includes the
    // rows that SQLite reads from it, and the manifest marks the last message as one of them.
    EXPECT_GT(QFileInfo(result.database + QStringLiteral("-wal")).size(), 0);
    EXPECT_EQ(count(db, "SELECT COUNT(*) FROM message"), 2000);
    const QJsonArray messages = manifest.value(QStringLiteral("messages")).toArray();
    ASSERT_EQ(messages.size(), 2000);
    EXPECT_TRUE(messages.last()[QStringLiteral("inWal")].toBool());
}

TEST_F(GeneratedLibrary, SchemaHasTheTablesColumnsIndexesAndTriggerOfARealLibrary)
{
    QStringList tables;
    // SQLite adds sqlite_sequence by itself once a table uses AUTOINCREMENT, so it belongs in the
    // expected list. An extra table fails the comparison just as a missing one does.
    SQLite::Statement query(db, "SELECT name FROM sqlite_master WHERE type = 'table' ORDER BY name");
    while (query.executeStep())
        tables.append(QString::fromStdString(query.getColumn(0).getString()));
    EXPECT_EQ(tables, QStringList({"attachment", "chat", "chat_handle_join", "chat_message_join", "handle",
                                   "message", "message_attachment_join", "sqlite_sequence"}));

    // The lists are compared whole, so a column that is missing, added or moved fails. Adjacent
    // literals are joined by the compiler: each piece but the last must end in a space, or two
    // names would run together.
    const QHash<QString, QString> columns{
        {"handle", "ROWID id country service uncanonicalized_id person_centric_id"},
        {"chat",
         "ROWID guid style state account_id properties chat_identifier service_name room_name account_login "
         "is_archived last_addressed_handle display_name group_id is_filtered successful_query engram_id "
         "server_change_token ck_sync_state original_group_id last_read_message_timestamp cloudkit_record_id "
         "last_addressed_sim_id is_blackholed syndication_date syndication_type is_recovered"},
        {"chat_message_join", "chat_id message_id message_date"},
        {"chat_handle_join", "chat_id handle_id"},
        {"message_attachment_join", "message_id attachment_id"},
        {"attachment",
         "ROWID guid created_date start_date filename uti mime_type transfer_state is_outgoing user_info "
         "transfer_name total_bytes is_sticker sticker_user_info attribution_info hide_attachment "
         "ck_sync_state ck_server_change_token_blob ck_record_id original_guid is_commsafety_sensitive"},
        {"message",
         "ROWID guid text replace service_center handle_id subject country attributedBody version type "
         "service account "
         "account_guid error date date_read date_delivered is_delivered is_finished is_emote is_from_me "
         "is_empty "
         "is_delayed is_auto_reply is_prepared is_read is_system_message is_sent has_dd_results "
         "is_service_message "
         "is_forward was_downgraded is_archive cache_has_attachments cache_roomnames was_data_detected "
         "was_deduplicated is_audio_message is_played date_played item_type other_handle group_title "
         "group_action_type share_status share_direction is_expirable expire_state message_action_type "
         "message_source associated_message_guid associated_message_type balloon_bundle_id payload_data "
         "expressive_send_style_id associated_message_range_location associated_message_range_length "
         "time_expressive_send_played message_summary_info ck_sync_state ck_record_id ck_record_change_tag "
         "destination_caller_id is_corrupt reply_to_guid sort_id is_spam has_unseen_mention "
         "thread_originator_guid "
         "thread_originator_part syndication_ranges synced_syndication_ranges was_delivered_quietly "
         "did_notify_recipient date_retracted date_edited was_detonated part_count is_stewie is_kt_verified "
         "is_sos "
         "is_critical bia_reference_id fallback_hash date_recovered sent_or_received_off_grid "
         "associated_message_emoji"},
    };
    for (auto it = columns.constBegin(); it != columns.constEnd(); ++it)
        EXPECT_EQ(columnNames(db, it.key()), it.value().split(u' ')) << qPrintable(it.key());

    // Untyped flag columns of a real library are INTEGER DEFAULT 0.
    EXPECT_EQ(
        db.execAndGet(
              "SELECT type || ' ' || dflt_value FROM pragma_table_info('message') WHERE name = 'is_spam'")
            .getString(),
        "INTEGER 0");
    EXPECT_EQ(db.execAndGet("SELECT COUNT(*) FROM pragma_table_info('attachment') WHERE name IN ('guid', "
                            "'original_guid') AND \"notnull\" = 1")
                  .getInt(),
              2);

    // Each entry is a table and the full column list of one index, in order. An index on chat_id
    // alone is therefore not satisfied by the longer one that starts with chat_id. Further indexes
    // are allowed, as only presence is checked.
    const QList<QPair<QString, QString>> indexes{
        {"message", "date"},
        {"message", "handle_id,date"},
        {"message", "handle_id"},
        {"message", "associated_message_guid"},
        {"message", "thread_originator_guid"},
        {"message", "cache_has_attachments"},
        {"chat_message_join", "chat_id"},
        {"chat_message_join", "message_id"},
        {"chat_message_join", "chat_id,message_date,message_id"},
        {"chat_handle_join", "handle_id"},
        {"message_attachment_join", "message_id"},
        {"message_attachment_join", "attachment_id"},
        {"chat", "chat_identifier"},
    };
    for (const auto &[table, indexed] : indexes)
        EXPECT_TRUE(indexedColumns(db, table).contains(indexed)) << qPrintable(table + u'(' + indexed + u')');

    // The join table keeps a copy of each message's date. This finds the trigger that mentions the
    // copy, and the next query checks the result: no join row may differ from its message.
    EXPECT_EQ(count(db, "SELECT COUNT(*) FROM sqlite_master WHERE type = 'trigger' AND tbl_name = 'message' "
                        "AND sql LIKE '%message_date%'"),
              1);
    EXPECT_EQ(count(db, "SELECT COUNT(*) FROM chat_message_join j JOIN message m ON m.ROWID = j.message_id "
                        "WHERE j.message_date != m.date"),
              0);
}

TEST_F(GeneratedLibrary, EveryArchivedTextReadsBackAsTheManifestText)
{
    const QHash<qint64, QJsonObject> expected = messagesByRow();
    QSet<int> prefixes;
    int bodies = 0;
    SQLite::Statement query(db, "SELECT ROWID, attributedBody FROM message WHERE attributedBody IS NOT NULL");
    while (query.executeStep()) {
        const qint64 row = query.getColumn(0).getInt64();
        const auto read = readArchivedString(blobOf(query.getColumn(1)));
        ASSERT_TRUE(read.has_value()) << row;
        EXPECT_EQ(read->text, expected.value(row)[QStringLiteral("text")].toString()) << row;
        prefixes.insert(read->lengthBytes);
        ++bodies;
    }
    // Keeps the test from passing on an empty result: the loop must have compared more than 1500
    // of the 2000 messages.
    EXPECT_GT(bodies, 1500);
    // All three ways to write the length must occur: one byte, 0x81 with 16 bits and 0x82 with 32
    // bits. The library therefore has to hold at least one text written in the longest form.
    EXPECT_EQ(prefixes, QSet<int>({1, 3, 5}));

    // The versions of each edited message, archived the same way inside its summary.
    int edited = 0;
    // The comparison leaves out both NULL and 0, the two values of messages that were never
    // edited.
    SQLite::Statement edits(db, "SELECT ROWID, message_summary_info FROM message WHERE date_edited > 0");
    while (edits.executeStep()) {
        const QString xml = plistXml(blobOf(edits.getColumn(1)));
        QStringList versions;
        // Captures the base64 data directly after each "t" key, in document order. The capture may
        // span lines, so whitespace is taken out before decoding.
        const QRegularExpression data(QStringLiteral("<key>t</key>\\s*<data>([^<]*)</data>"));
        for (const auto &match : data.globalMatch(xml)) {
            const QByteArray bytes =
                QByteArray::fromBase64(match.captured(1).remove(QRegularExpression("\\s")).toLatin1());
            // A version that cannot be read becomes an empty text instead of being skipped, so the
            // list keeps its length and the comparison with the history shows the gap.
            versions.append(readArchivedString(bytes).value_or(ArchivedString{}).text);
        }
        const QJsonArray history =
            expected.value(edits.getColumn(0).getInt64())[QStringLiteral("edits")].toArray();
        EXPECT_EQ(QJsonArray::fromStringList(versions), history) << edits.getColumn(0).getInt64();
        ++edited;
    }
    EXPECT_GE(edited, 3);
}

TEST_F(GeneratedLibrary, PropertyListsConvertToXmlWithTheirKeys)
{
    SQLite::Statement edited(db, "SELECT message_summary_info FROM message WHERE date_edited > 0 LIMIT 1");
    ASSERT_TRUE(edited.executeStep());
    const QString edit = plistXml(blobOf(edited.getColumn(0)));
    // The keys may stand anywhere in the XML, as their nesting is not checked here. The "t"
    // entries are the ones whose archived texts the test above decodes.
    for (const char *key : {"ec", "0", "d", "t", "bcg", "ep", "rp", "otr"})
        EXPECT_TRUE(edit.contains(QStringLiteral("<key>%1</key>").arg(QLatin1String(key)))) << key;
    // At least one value must be stored as a floating-point number; a whole number would be
    // written as an integer element.
    EXPECT_TRUE(edit.contains(QStringLiteral("<real>")));

    SQLite::Statement unsent(db, "SELECT message_summary_info FROM message WHERE date_retracted > 0 LIMIT 1");
    ASSERT_TRUE(unsent.executeStep());
    EXPECT_TRUE(plistXml(blobOf(unsent.getColumn(0))).contains(QStringLiteral("<key>rp</key>")));

    // Link previews: in the message row and in the .pluginPayloadAttachment file.
    int links = 0;
    // Gives one row per attachment of a link message. The inner joins drop link messages without
    // an attachment, so the final count of links covers only those that have both copies of the
    // payload.
    SQLite::Statement payloads(db, "SELECT m.payload_data, a.filename FROM message m "
                                   "JOIN message_attachment_join j ON j.message_id = m.ROWID "
                                   "JOIN attachment a ON a.ROWID = j.attachment_id "
                                   "WHERE m.balloon_bundle_id = 'com.apple.messages.URLBalloonProvider'");
    const chatdb::LibraryLayout layout{folder->path()};
    // Maps an attachment's stored name to the URL it previews. Attachments whose sharedLinkUrl is
    // absent or null are passed over.
    QHash<QString, QString> urls;
    for (const QJsonValue &a : manifest.value(QStringLiteral("attachments")).toArray())
        if (a[QStringLiteral("sharedLinkUrl")].isString())
            urls.insert(a[QStringLiteral("storedFilename")].toString(),
                        a[QStringLiteral("sharedLinkUrl")].toString());
    while (payloads.executeStep()) {
        const QString stored = QString::fromStdString(payloads.getColumn(1).getString());
        QFile file(layout.fileFor(stored));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << qPrintable(stored);
        const QByteArray fromFile = file.readAll();
        // The payload is stored twice, in the message row and in the attachment file, and both
        // copies must be equal byte for byte.
        EXPECT_EQ(fromFile, blobOf(payloads.getColumn(0)));
        const QString xml = plistXml(fromFile);
        for (const char *key : {"$objects", "$archiver", "NS.relative", "URL", "CF$UID"})
            EXPECT_TRUE(xml.contains(QStringLiteral("<key>%1</key>").arg(QLatin1String(key)))) << key;
        // The URL is escaped as it would be in XML text, so an ampersand in a query string is
        // searched for as its entity.
        EXPECT_TRUE(
            xml.contains(QStringLiteral("<string>%1</string>").arg(urls.value(stored).toHtmlEscaped())));
        ++links;
    }
    EXPECT_GE(links, 3);
}

TEST_F(GeneratedLibrary, AttachmentFilesAreOnDiskAsTheManifestSays)
{
    // Rooted at the test's folder, so that stored names beginning with "~/Library/Messages/" lead
    // into the generated library.
    const chatdb::LibraryLayout layout{folder->path()};
    QSet<QString> states;
    for (const QJsonValue &value : manifest.value(QStringLiteral("attachments")).toArray()) {
        const QJsonObject a = value.toObject();
        const QString state = a[QStringLiteral("state")].toString();
        const QString stored = a[QStringLiteral("storedFilename")].toString();
        SCOPED_TRACE(qPrintable(stored + u' ' + state));
        states.insert(state);
        SQLite::Statement row(db, "SELECT filename FROM attachment WHERE ROWID = ?");
        row.bind(1, static_cast<int64_t>(a[QStringLiteral("rowid")].toInteger()));
        ASSERT_TRUE(row.executeStep());
        // Such an attachment has a row but a NULL filename, so there is no path left to check.
        if (state == u"noFilename") {
            EXPECT_TRUE(row.getColumn(0).isNull());
            continue;
        }
        EXPECT_EQ(QString::fromStdString(row.getColumn(0).getString()), stored);
        EXPECT_TRUE(stored.startsWith(QStringLiteral("~/Library/Messages/Attachments/")));
        const QString path = layout.fileFor(stored);
        // One comparison covers both directions: a file marked "present" must exist, and one in
        // any other state must not.
        EXPECT_EQ(QFileInfo(path).isFile(), state == u"present");
        if (state != u"present")
            continue;
        const QString extension = QFileInfo(path).suffix().toLower();
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        // Sixteen bytes cover the signatures below, which reach no further than the first twelve.
        const QByteArray head = file.read(16);
        if (extension == u"jpeg" || extension == u"png" || extension == u"webp") {
            // These are decoded in full and not just recognised by their first bytes; a null image
            // means that Qt could not read the file.
            EXPECT_FALSE(QImageReader(path).read().isNull());
        } else if (extension == u"heic") {
            // The first four bytes hold the size of the leading box, so the type "ftyp" starts at
            // offset 4, followed by a brand of four characters.
            EXPECT_EQ(head.mid(4, 8), QByteArray("ftypheic"));
        } else if (extension == u"pdf") {
            EXPECT_TRUE(head.startsWith("%PDF-"));
        } else if (extension == u"docx" || extension == u"xlsx") {
            // Office documents are ZIP archives and begin with the signature of a local file
            // header.
            EXPECT_TRUE(head.startsWith("PK\x03\x04"));
        } else if (extension == u"mov") {
            // A brand has four characters, so "qt" is filled up with two spaces.
            EXPECT_EQ(head.mid(4, 8), QByteArray("ftypqt  "));
        } else if (extension == u"caf") {
            EXPECT_TRUE(head.startsWith("caff"));
        }
        // If qpdf cannot be started, execute() returns a negative number, so these tests need the
        // program installed.
        if (a[QStringLiteral("read")].toString() == u"passwordProtected") {
            // qpdf exits with 0 when the file needs a password to open.
            EXPECT_EQ(
                QProcess::execute(QStringLiteral("qpdf"), {QStringLiteral("--requires-password"), path}), 0);
        }
    }
    // Every state must have come up in the loop, or one of the branches above was never exercised.
    EXPECT_EQ(states, QSet<QString>({"present", "missing", "noFilename"}));
}

TEST_F(GeneratedLibrary, HasTheShapesOfRealLibraries)
{
    // Share of messages whose text is found only in the archived body, among those that have a
    // text in either form. Both counts become doubles first, since an integer division would give
    // 0. Between 15 and 25 percent is accepted.
    const double bodyOnly =
        double(count(db, "SELECT COUNT(*) FROM message WHERE text IS NULL AND attributedBody IS NOT NULL")) /
        double(
            count(db, "SELECT COUNT(*) FROM message WHERE attributedBody IS NOT NULL OR text IS NOT NULL"));
    EXPECT_GT(bodyOnly, 0.15);
    EXPECT_LT(bodyOnly, 0.25);
    // A handle_id of 0 belongs to the user's own messages and to no others; this query and the
    // next check both directions.
    EXPECT_EQ(count(db, "SELECT COUNT(*) FROM message WHERE is_from_me = 1 AND handle_id != 0"), 0);
    EXPECT_EQ(count(db, "SELECT COUNT(*) FROM message WHERE is_from_me = 0 AND handle_id = 0"), 0);
    // Some messages must belong to no chat at all, so that readers joining through
    // chat_message_join meet rows they would lose.
    EXPECT_GT(count(db, "SELECT COUNT(*) FROM message m WHERE NOT EXISTS "
                        "(SELECT 1 FROM chat_message_join j WHERE j.message_id = m.ROWID)"),
              0);
    // Some messages must belong to exactly two chats; a join over the chats returns such a message
    // twice.
    EXPECT_GT(count(db, "SELECT COUNT(*) FROM (SELECT message_id FROM chat_message_join GROUP BY message_id "
                        "HAVING COUNT(*) = 2)"),
              0);
    // NULL, 0 and a real date must all occur in both columns. The array from toUtf8() lives until
    // the end of the full expression, so the pointer passed to count() stays valid during the
    // query.
    for (const char *column : {"date_edited", "date_retracted"}) {
        EXPECT_GT(
            count(db, QStringLiteral("SELECT COUNT(*) FROM message WHERE %1 IS NULL").arg(column).toUtf8()),
            0);
        EXPECT_GT(count(db, QStringLiteral("SELECT COUNT(*) FROM message WHERE %1 = 0").arg(column).toUtf8()),
                  0);
        EXPECT_GT(count(db, QStringLiteral("SELECT COUNT(*) FROM message WHERE %1 > 0").arg(column).toUtf8()),
                  0);
    }
    // Integer divisions turn nanoseconds into seconds, days and years of 365 days, each rounded
    // down: a span of 1900 days gives 5 and passes, one of 1800 days gives 4 and fails.
    EXPECT_GE(count(db, "SELECT (MAX(date) - MIN(date)) / 1000000000 / 86400 / 365 FROM message"), 5);
    // The largest group comes first, so this reads how many handle rows share the most repeated
    // address. Above 1 means that one address has several handles.
    EXPECT_GT(count(db, "SELECT COUNT(*) FROM handle GROUP BY id ORDER BY COUNT(*) DESC LIMIT 1"), 1);

    QList<qint64> groupSizes;
    // Groups are recognised by an identifier that begins with "chat". The sizes must include a
    // group with a single handle and reach 12 at most; a group without handles would not appear,
    // because of the inner join.
    SQLite::Statement groups(db, "SELECT COUNT(*) FROM chat c JOIN chat_handle_join j ON j.chat_id = c.ROWID "
                                 "WHERE c.chat_identifier LIKE 'chat%' GROUP BY c.ROWID");
    while (groups.executeStep())
        groupSizes.append(groups.getColumn(0).getInt64());
    EXPECT_TRUE(groupSizes.contains(1));
    EXPECT_EQ(*std::max_element(groupSizes.begin(), groupSizes.end()), 12);
    EXPECT_GT(
        count(db, "SELECT COUNT(*) FROM chat WHERE chat_identifier LIKE 'chat%' AND display_name IS NULL"),
        0);
    EXPECT_GT(
        count(db,
              "SELECT COUNT(*) FROM chat WHERE chat_identifier LIKE 'chat%' AND display_name IS NOT NULL"),
        0);
}

TEST_F(GeneratedLibrary, HandlesCarryTheDemoContactsAndTheAddressBooksNamePeople)
{
    // Each demo phone entry names a handle whose number ends in the entry's last 8 digits.
    QHash<QString, QString> demoNames;
    // Collects only the handles that the manifest ties to a demo contact. The keys are in lower
    // case, so an email address is found whatever case its handle was stored in.
    for (const QJsonValue &h : manifest.value(QStringLiteral("handles")).toArray())
        if (h[QStringLiteral("demoName")].isString())
            demoNames.insert(h[QStringLiteral("id")].toString().toLower(),
                             h[QStringLiteral("demoName")].toString());
    for (const auto &entry : demo_contacts::kPhones) {
        const QString number = QString::fromUtf8(entry.address.data(), qsizetype(entry.address.size()));
        const QString name = QString::fromUtf8(entry.name.data(), qsizetype(entry.name.size()));
        EXPECT_EQ(number.size(), 10);
        // Everything but digits is removed from the handle first. For the number 3125550188 the
        // tail is 25550188, in which "+1 312 555 0188" also ends once the plus and the spaces are
        // gone.
        const auto match = std::find_if(demoNames.keyBegin(), demoNames.keyEnd(), [&](const QString &id) {
            return QString(id).remove(QRegularExpression(QStringLiteral("\\D"))).endsWith(number.right(8));
        });
        // An ASSERT, since the next line dereferences the iterator and must not do so at the end
        // of the range.
        ASSERT_NE(match, demoNames.keyEnd()) << qPrintable(number);
        EXPECT_EQ(demoNames.value(*match), name);
    }
    for (const auto &entry : demo_contacts::kEmails) {
        const QString address = QString::fromUtf8(entry.address.data(), qsizetype(entry.address.size()));
        EXPECT_TRUE(address.endsWith(QStringLiteral(".example.com")) ||
                    address.contains(QStringLiteral("@example.")));
        EXPECT_EQ(demoNames.value(address),
                  QString::fromUtf8(entry.name.data(), qsizetype(entry.name.size())));
    }

    const QJsonArray books = manifest[QStringLiteral("contacts")][QStringLiteral("addressBooks")].toArray();
    ASSERT_EQ(books.size(), 3);
    for (const QJsonValue &book : books) {
        const QString file = folder->filePath(book[QStringLiteral("file")].toString());
        SCOPED_TRACE(qPrintable(file));
        SQLite::Database addressBook(file.toStdString(), SQLite::OPEN_READONLY);
        // Each book must hold as many records as the manifest lists cards for it.
        EXPECT_EQ(addressBook.execAndGet("SELECT COUNT(*) FROM ZABCDRECORD").getInt64(),
                  book[QStringLiteral("cards")].toArray().size());
        // Adds up the phone numbers and email addresses whose owner is an existing record. The sum
        // must be above 0, so a book may have only phones or only emails, but not records without
        // either.
        EXPECT_GT(
            addressBook
                    .execAndGet(
                        "SELECT COUNT(*) FROM ZABCDPHONENUMBER p JOIN ZABCDRECORD r ON r.Z_PK = p.ZOWNER "
                        "WHERE p.ZFULLNUMBER IS NOT NULL")
                    .getInt64() +
                addressBook
                    .execAndGet("SELECT COUNT(*) FROM ZABCDEMAILADDRESS e JOIN ZABCDRECORD r "
                                "ON r.Z_PK = e.ZOWNER WHERE e.ZADDRESS IS NOT NULL")
                    .getInt64(),
            0);
    }
    EXPECT_TRUE(books.at(1)[QStringLiteral("file")].toString().contains(QStringLiteral("/Sources/")));
}

// Share of reaction rows among the rows of iMessage chats of one style (45 one-to-one, 43 group).
double reactionShare(SQLite::Database &db, int style)
{
    // BETWEEN yields 1 or 0, so its average is the share itself. The join counts a message once
    // for every chat it belongs to.
    SQLite::Statement query(
        db, "SELECT AVG(m.associated_message_type BETWEEN 2000 AND 3007) FROM message m "
            "JOIN chat_message_join j ON j.message_id = m.ROWID JOIN chat c ON c.ROWID = j.chat_id "
            "WHERE c.service_name = 'iMessage' AND c.style = ?");
    query.bind(1, style);
    // An aggregate without GROUP BY gives exactly one row. If no message matched, the average is
    // NULL and reads as 0.0, which lies outside both ranges checked below.
    query.executeStep();
    return query.getColumn(0).getDouble();
}

TEST_F(GeneratedLibrary, HoldsEveryKindOfRowInRealisticShares)
{
    // The tolerances accept 5.5 to 10.5 percent in one-to-one chats and 16 to 24 percent in
    // groups.
    EXPECT_NEAR(reactionShare(db, 45), 0.08, 0.025);
    EXPECT_NEAR(reactionShare(db, 43), 0.20, 0.04);

    QSet<qint64> types;
    SQLite::Statement typeQuery(db, "SELECT DISTINCT associated_message_type FROM message");
    while (typeQuery.executeStep())
        types.insert(typeQuery.getColumn(0).getInt64());
    // Types 2000 to 2007 are reactions and 3000 to 3007 their removals, each removal being 1000
    // above the reaction it takes back. Every reaction type is required here, but only one
    // removal.
    for (qint64 type : {1000, 2000, 2001, 2002, 2003, 2004, 2005, 2006, 2007, 3000, 4000})
        EXPECT_TRUE(types.contains(type)) << type;
    // Of the remaining removals any one will do. The bounds leave out 3000 and 4000, which are
    // already required by name above.
    EXPECT_TRUE(std::any_of(types.cbegin(), types.cend(), [](qint64 t) { return t > 3000 && t < 4000; }));

    // Every group event, a rename without a name among them.
    QSet<QString> events;
    // SQLite evaluates the comparisons, so they arrive as 1 or 0; a comparison with a NULL handle
    // is NULL and reads as 0.
    SQLite::Statement eventQuery(db,
                                 "SELECT item_type, group_action_type, share_status, group_title IS NULL, "
                                 "other_handle = handle_id, text IS NULL FROM message WHERE item_type != 0");
    while (eventQuery.executeStep()) {
        EXPECT_EQ(eventQuery.getColumn(5).getInt(), 1) << "group events have no text";
        const int item = eventQuery.getColumn(0).getInt();
        // The key starts as item type and action, such as "3/4", and then gains what tells further
        // cases apart. A row of type 2 with no title becomes "2/0 untitled", and one of type 1
        // whose two handles are equal becomes "1/0 own number".
        QString key = QStringLiteral("%1/%2").arg(item).arg(eventQuery.getColumn(1).getInt());
        if (item == 4)
            key += QStringLiteral(" share %1").arg(eventQuery.getColumn(2).getInt());
        if (item == 2)
            key += eventQuery.getColumn(3).getInt() ? QStringLiteral(" untitled") : QStringLiteral(" titled");
        if (item == 1 && eventQuery.getColumn(4).getInt())
            key += QStringLiteral(" own number");
        events.insert(key);
    }
    // Rows with equal handles have a key of their own, so the plain "1/0" can only come from a row
    // in which the two handles differ.
    for (const char *event : {"1/0", "1/1", "1/0 own number", "2/0 titled", "2/0 untitled", "3/0", "3/1",
                              "3/2", "3/4", "3/6", "4/0 share 0", "4/0 share 1", "5/0", "6/0", "9/0"})
        EXPECT_TRUE(events.contains(QLatin1String(event))) << event;

    // Character 65533 is U+FFFD. At least one payment must have it as its whole text; the test of
    // app payloads below looks for a payment with U+FFFC instead.
    EXPECT_GT(
        count(db, "SELECT COUNT(*) FROM message WHERE balloon_bundle_id LIKE '%PeerPaymentMessagesExtension' "
                  "AND payload_data IS NOT NULL AND text = char(65533)"),
        0);
    // A leading percent sign lets LIKE accept whatever stands before the bundle's name. The text
    // must be a lone U+FFFC, the object replacement character.
    for (const char *bundle :
         {"com.apple.Handwriting.HandwritingProvider", "com.apple.DigitalTouchBalloonProvider",
          "%:com.apple.SafetyMonitorApp.SafetyMonitorMessages", "%:com.apple.messages.Polls"})
        EXPECT_GT(count(db, QStringLiteral("SELECT COUNT(*) FROM message WHERE balloon_bundle_id LIKE '%1' "
                                           "AND text = char(65532)")
                                .arg(QLatin1String(bundle))
                                .toUtf8()),
                  0)
            << bundle;
    EXPECT_GT(
        count(db, "SELECT COUNT(*) FROM message WHERE expressive_send_style_id LIKE '%CKConfettiEffect'"), 0);
    // The service is stored for the chat and for each message, and the two may differ: every one
    // of these must occur on a message inside an iMessage chat.
    for (const char *service : {"SMS", "RCS", "iMessageLite"})
        EXPECT_GT(count(db, QStringLiteral("SELECT COUNT(*) FROM message m JOIN chat_message_join j ON "
                                           "j.message_id = m.ROWID JOIN chat c ON c.ROWID = j.chat_id WHERE "
                                           "c.service_name = 'iMessage' AND m.service = '%1'")
                                .arg(QLatin1String(service))
                                .toUtf8()),
                  0)
            << service;
    // At least one message must carry several pictures, which the grouping by message finds.
    EXPECT_GT(
        count(db,
              "SELECT COUNT(*) FROM (SELECT j.message_id FROM message_attachment_join j JOIN attachment a "
              "ON a.ROWID = j.attachment_id WHERE a.mime_type LIKE 'image/%' GROUP BY j.message_id "
              "HAVING COUNT(*) > 1)"),
        0);
    // A voice message carries its recording alone.
    EXPECT_GT(count(db, "SELECT COUNT(*) FROM message WHERE is_audio_message = 1"), 0);
    // Counts the exceptions: voice messages that do not have exactly one attachment with this name
    // and type. A result of 0 means that each has its one recording.
    EXPECT_EQ(count(db,
                    "SELECT COUNT(*) FROM message m WHERE m.is_audio_message = 1 AND (SELECT COUNT(*) FROM "
                    "message_attachment_join j JOIN attachment a ON a.ROWID = j.attachment_id WHERE "
                    "j.message_id = m.ROWID AND a.transfer_name = 'Audio Message.caf' "
                    "AND a.mime_type = 'audio/x-caf') != 1"),
              0);
}

TEST_F(GeneratedLibrary, StickersAndAppPayloadsAreWrittenAsMessagesWritesThem)
{
    // A sticker comes either as a message of type 1000 or as a reaction of type 2007; both are
    // read here.
    SQLite::Statement stickers(
        db, "SELECT a.filename, a.mime_type FROM attachment a JOIN message_attachment_join j "
            "ON j.attachment_id = a.ROWID JOIN message m ON m.ROWID = j.message_id "
            "WHERE a.is_sticker = 1 AND m.associated_message_type IN (1000, 2007)");
    int seen = 0;
    while (stickers.executeStep()) {
        const QString stored = QString::fromStdString(stickers.getColumn(0).getString());
        EXPECT_TRUE(stored.startsWith(QStringLiteral("~/Library/Messages/StickerCache/")))
            << qPrintable(stored);
        // format() is empty when the file is missing or no reader accepts its contents, so this
        // also shows that the picture is on disk.
        QImageReader picture(chatdb::LibraryLayout{folder->path()}.fileFor(stored));
        EXPECT_EQ(picture.format(), "png") << qPrintable(stored);
        ++seen;
    }
    EXPECT_GT(seen, 1);
    // A sticker attached to a message of another type, or to none, was not met by the loop and
    // would make this count larger than seen.
    EXPECT_EQ(count(db, "SELECT COUNT(*) FROM attachment WHERE is_sticker = 1"), seen);

    SQLite::Statement payment(db, "SELECT payload_data FROM message WHERE balloon_bundle_id LIKE "
                                  "'%PeerPaymentMessagesExtension' AND text = char(65532) LIMIT 1");
    ASSERT_TRUE(payment.executeStep());
    const QString xml = plistXml(blobOf(payment.getColumn(0)));
    // In a keyed archive the objects refer to each other through CF$UID numbers, so a name and its
    // value need not stand side by side. Each part is therefore looked for anywhere in the XML.
    for (const char *part : {"<key>$objects</key>", "<key>$top</key>", "CF$UID", "<string>caption</string>",
                             "<string>ldtext</string>", "<string>URL</string>", "Sent $20 with Apple Pay."})
        EXPECT_TRUE(xml.contains(QLatin1String(part))) << part;
}

TEST_F(GeneratedLibrary, ReactionsFollowTheirTargetAndRemovalsCancelAnEarlierReaction)
{
    // Each classic reaction (or emoji, or sticker) placed on a message that exists is dated after it.
    EXPECT_EQ(
        count(db,
              "SELECT COUNT(*) FROM message r JOIN message t ON t.guid = substr(r.associated_message_guid, "
              "instr(r.associated_message_guid, '/') + 1) OR 'bp:' || t.guid = r.associated_message_guid "
              "WHERE r.associated_message_type >= 1000 AND t.date >= r.date"),
        0);
    // Some reactions must point to a message that is not in the library. A target is written as
    // "p:", the part and a slash before the guid, or as "bp:" before it, and NOT EXISTS tries each
    // form.
    EXPECT_GT(count(db,
                    "SELECT COUNT(*) FROM message r WHERE r.associated_message_type BETWEEN 2000 AND 2007 "
                    "AND NOT EXISTS (SELECT 1 FROM message t WHERE r.associated_message_guid "
                    "IN ('p:0/' || t.guid, 'p:1/' || t.guid, 'bp:' || t.guid))"),
              0);
    // Some reactions must come late: 86400e9 is one day in nanoseconds, so this asks for more than
    // 60 days between a message and its reaction.
    EXPECT_GT(
        count(db,
              "SELECT COUNT(*) FROM message r JOIN message t ON r.associated_message_guid = 'p:0/' || t.guid "
              "WHERE r.associated_message_type BETWEEN 2000 AND 2007 AND r.date - t.date > 60 * 86400e9"),
        0);
    EXPECT_GT(count(db, "SELECT COUNT(*) FROM message WHERE associated_message_guid LIKE 'bp:%'"), 0);
    EXPECT_GT(count(db, "SELECT COUNT(*) FROM message WHERE associated_message_type BETWEEN 2000 AND 2007 "
                        "AND text IS NULL"),
              0);
    // An emoji reaction must have its emoji in a column of its own as well as a text that quotes
    // the target in curly quotes.
    EXPECT_GT(count(db, "SELECT COUNT(*) FROM message WHERE associated_message_type = 2006 AND text LIKE "
                        "'Reacted % to “%' "
                        "AND associated_message_emoji IS NOT NULL"),
              0);

    // A removal either cancels the latest earlier reaction of the same sender, target and
    // part, or stands alone (its reaction was never stored); both occur.
    qint64 cancelling = 0;
    qint64 alone = 0;
    // Subtracting 1000 turns a removal into the reaction it takes back, 3001 into 2001. The
    // subselect takes the latest earlier row of the same sender on the same target, whatever its
    // type, so a different reaction or another removal in between makes the comparison fail. The
    // sender is handle_id together with is_from_me, because the user's own rows all have handle 0.
    SQLite::Statement removals(
        db, "SELECT r.ROWID, r.associated_message_type - 1000, (SELECT e.associated_message_type "
            "FROM message e WHERE e.associated_message_guid = r.associated_message_guid AND "
            "e.handle_id = r.handle_id AND e.is_from_me = r.is_from_me AND e.date < r.date "
            "ORDER BY e.date DESC LIMIT 1) FROM message r "
            "WHERE r.associated_message_type BETWEEN 3000 AND 3007");
    while (removals.executeStep()) {
        // Nothing earlier from this sender on this target: the removal stands alone and there is
        // no type to compare.
        if (removals.getColumn(2).isNull()) {
            ++alone;
            continue;
        }
        EXPECT_EQ(removals.getColumn(2).getInt(), removals.getColumn(1).getInt())
            << "removal " << removals.getColumn(0).getInt64();
        ++cancelling;
    }
    EXPECT_GT(cancelling, 0);
    EXPECT_GT(alone, 0);
}

TEST_F(GeneratedLibrary, ReactionTextsAreWordedAsMessagesWordsThemQuotingTheirPart)
{
    // The verb for each type; %1 marks where the emoji of types 2006 and 3006 goes. A type that is
    // not listed fails the test when it turns up with a text.
    const QHash<int, QString> wording{{2000, "Loved"},
                                      {2001, "Liked"},
                                      {2002, "Disliked"},
                                      {2003, "Laughed at"},
                                      {2004, "Emphasized"},
                                      {2005, "Questioned"},
                                      {2006, "Reacted %1 to"},
                                      {2007, "Reacted with a sticker to"},
                                      {3000, "Removed a heart from"},
                                      {3001, "Removed a like from"},
                                      {3002, "Removed a dislike from"},
                                      {3003, "Removed a laugh from"},
                                      {3004, "Removed an exclamation from"},
                                      {3005, "Removed a question mark from"},
                                      {3006, "Removed %1 from"},
                                      {3007, "Removed a sticker from"}};
    const QHash<qint64, QJsonObject> written = messagesByRow();
    // The target has the form "p:", part, slash, guid. The part starts at character 3 and ends
    // before the slash: in "p:12/X" the slash is character 5, so 5 - 3 = 2 characters are cut out
    // and give 12. Targets that begin with "bp:" do not match the join.
    SQLite::Statement reactions(
        db,
        "SELECT r.ROWID, r.associated_message_type, r.text, COALESCE(r.associated_message_emoji, ''), "
        "t.ROWID, "
        "CAST(substr(r.associated_message_guid, 3, instr(r.associated_message_guid, '/') - 3) AS INTEGER) "
        "FROM message r JOIN message t ON r.associated_message_guid LIKE 'p:%/' || t.guid "
        "WHERE r.associated_message_type BETWEEN 2000 AND 3007 AND r.text IS NOT NULL");
    QSet<int> seen;
    while (reactions.executeStep()) {
        const int type = reactions.getColumn(1).getInt();
        SCOPED_TRACE(reactions.getColumn(0).getInt64());
        ASSERT_TRUE(wording.contains(type)) << type;
        const QJsonObject target = written.value(reactions.getColumn(4).getInt64());
        // U+FFFC stands in the text where an attachment sits, and a quotation leaves it out.
        const QString targetText = target[QStringLiteral("text")].toString().remove(QChar(0xFFFC));
        const qsizetype attachments = target[QStringLiteral("attachments")].toArray().size();
        // The attachments take the first part numbers and the text the one after them. With two
        // attachments, parts 0 and 1 are the attachments and part 2 is the text; without any, the
        // text is part 0. Any other part, or a target without text, is worded as "an attachment".
        const QString object = reactions.getColumn(5).getInt() == attachments && !targetText.isEmpty()
                                   ? QStringLiteral("\u201C%1\u201D").arg(targetText)
                                   : QStringLiteral("an attachment");
        QString verb = wording.value(type);
        // Only the emoji wordings have a placeholder, and QString::arg prints a warning when it
        // finds none to fill.
        if (verb.contains(QStringLiteral("%1")))
            verb = verb.arg(QString::fromStdString(reactions.getColumn(3).getString()));
        // Verb and object are joined by a space, so type 2001 on the text hello must read: Liked
        // “hello”.
        EXPECT_EQ(reactions.getColumn(2).getString(), (verb + u' ' + object).toStdString());
        seen.insert(type);
    }
    // The loop judges only the types it meets, so these must have occurred with a text at least
    // once.
    for (int type : {2000, 2001, 2003, 2006, 3000})
        EXPECT_TRUE(seen.contains(type)) << type;
}

TEST_F(GeneratedLibrary, RepliesNameTheirOriginalAndThePreviousMessageNeverTheOriginal)
{
    // The subselect finds the message just before the reply in the same chat. It compares pairs of
    // date and ROWID, so messages with equal dates are ordered by ROWID and the reply never counts
    // as its own predecessor.
    SQLite::Statement replies(
        db, "SELECT m.ROWID, m.thread_originator_part, m.reply_to_guid, o.guid, o.date, m.date, "
            "(SELECT p.guid FROM chat_message_join pj JOIN message p ON p.ROWID = pj.message_id "
            "WHERE pj.chat_id = j.chat_id AND (pj.message_date, p.ROWID) < (j.message_date, m.ROWID) "
            "ORDER BY pj.message_date DESC, p.ROWID DESC LIMIT 1) "
            "FROM message m JOIN chat_message_join j ON j.message_id = m.ROWID "
            "LEFT JOIN message o ON o.guid = m.thread_originator_guid "
            "WHERE m.thread_originator_guid IS NOT NULL");
    int seen = 0;
    int monthsLater = 0;
    while (replies.executeStep()) {
        SCOPED_TRACE(replies.getColumn(0).getInt64());
        // The LEFT JOIN keeps a reply whose original is absent, so that it fails here instead of
        // dropping out of the result.
        ASSERT_FALSE(replies.getColumn(3).isNull()) << "the original is in the library";
        EXPECT_TRUE(QString::fromStdString(replies.getColumn(1).getString())
                        .contains(QRegularExpression(QStringLiteral("^0:0:\\d+$"))));
        // reply_to_guid must name the message directly before, and that may not be the original. A
        // reply placed right behind its original would break one of these two checks.
        EXPECT_NE(replies.getColumn(2).getString(), replies.getColumn(3).getString());
        EXPECT_EQ(replies.getColumn(2).getString(), replies.getColumn(6).getString());
        // The comparison adds 1 or 0, counting the replies that come more than 60 days after their
        // original.
        monthsLater += replies.getColumn(5).getInt64() - replies.getColumn(4).getInt64() > 60 * 86400e9;
        ++seen;
    }
    EXPECT_GT(seen, 10);
    EXPECT_GT(monthsLater, 0);
}

TEST_F(GeneratedLibrary, ManifestListsTheExpectedLineOfEachKind)
{
    // Collects the expected lines under their kind. One kind may have many lines, so they are
    // appended to a list.
    QHash<QString, QStringList> byKind;
    for (const QJsonValue &kind : manifest.value(QStringLiteral("kinds")).toArray())
        byKind[kind[QStringLiteral("kind")].toString()].append(kind[QStringLiteral("expected")].toString());
    // One who is added by themselves reads as a changed number, and only then.
    SQLite::Statement numberChanges(db,
                                    "SELECT ROWID FROM message WHERE item_type = 1 AND group_action_type = 0 "
                                    "AND other_handle = handle_id");
    QSet<qint64> changedNumber;
    while (numberChanges.executeStep())
        changedNumber.insert(numberChanges.getColumn(0).getInt64());
    EXPECT_FALSE(changedNumber.isEmpty());
    for (const QJsonValue &kind : manifest.value(QStringLiteral("kinds")).toArray()) {
        if (kind[QStringLiteral("kind")] == QStringLiteral("groupEvent")) {
            // Both sides are bools that must agree: the wording has to appear for rows in which a
            // person adds themselves, and may not appear for any other group event.
            EXPECT_EQ(
                kind[QStringLiteral("expected")].toString().endsWith(QStringLiteral(" changed their number")),
                changedNumber.contains(kind[QStringLiteral("rowid")].toInteger()))
                << kind[QStringLiteral("expected")].toString().toStdString();
        }
    }
    for (const char *kind : {"reaction", "removal", "reactions", "sticker", "vote", "reply", "groupEvent",
                             "appMessage", "effect", "service", "voice", "attachments"})
        EXPECT_FALSE(byKind.value(QLatin1String(kind)).isEmpty()) << kind;
    // These lines may stand under any kind, so all the lists are searched. The literals are
    // decoded as UTF-8 because of the middle dot in the first.
    for (const char *line :
         {"Apple Pay \u00B7 Sent $20 with Apple Pay.", "Handwriting", "Sent with Confetti", "Voice message"})
        EXPECT_TRUE(std::any_of(byKind.cbegin(), byKind.cend(), [line](const QStringList &lines) {
            return lines.contains(QString::fromUtf8(line));
        })) << line;
    for (const QString &line : byKind.value(QStringLiteral("reactions")))
        EXPECT_TRUE(line.startsWith(QStringLiteral("Reactions: "))) << qPrintable(line);
    for (const QString &line : byKind.value(QStringLiteral("reply")))
        EXPECT_TRUE(line.startsWith(QStringLiteral("\u21B3 reply to "))) << qPrintable(line);
    // A departure is worded differently for the user and for others; one line of either sort is
    // enough.
    EXPECT_TRUE(
        byKind.value(QStringLiteral("groupEvent")).contains(QStringLiteral("You left the conversation")) ||
        std::any_of(byKind.value(QStringLiteral("groupEvent")).cbegin(),
                    byKind.value(QStringLiteral("groupEvent")).cend(), [](const QString &line) {
                        return line.endsWith(QStringLiteral(" left the conversation"));
                    }));
}

TEST(LibraryGenerator, AnOldSchemaLibraryLacksTheNewerColumns)
{
    QTemporaryDir folder;
    mklibrary::GeneratorOptions options;
    options.outDir = folder.path();
    options.messages = 600;
    options.attachments = 4;
    options.oldSchema = true;
    const mklibrary::GeneratorResult result = mklibrary::generateLibrary(options);
    SQLite::Database db(result.database.toStdString(), SQLite::OPEN_READONLY);
    EXPECT_EQ(db.execAndGet("PRAGMA integrity_check").getString(), "ok");
    const QStringList columns = columnNames(db, QStringLiteral("message"));
    // None of these columns may exist in the old schema, so a reader that names one in a query
    // would fail on this library. The list after it holds columns that must still be there.
    for (const char *column :
         {"associated_message_emoji", "thread_originator_guid", "thread_originator_part", "date_edited",
          "date_retracted", "message_summary_info", "expressive_send_style_id"})
        EXPECT_FALSE(columns.contains(QLatin1String(column))) << column;
    for (const char *column :
         {"associated_message_guid", "associated_message_type", "item_type", "balloon_bundle_id"})
        EXPECT_TRUE(columns.contains(QLatin1String(column))) << column;
    EXPECT_EQ(count(db, "SELECT COUNT(*) FROM message"), 600);
    // The reactions of types 2000 to 2005 remain. Types 2006 and 3006 need the emoji column, which
    // this schema lacks, so no such rows may be written.
    EXPECT_GT(count(db, "SELECT COUNT(*) FROM message WHERE associated_message_type BETWEEN 2000 AND 2005"),
              0);
    EXPECT_EQ(count(db, "SELECT COUNT(*) FROM message WHERE associated_message_type IN (2006, 3006)"), 0);
}

TEST(LibraryGenerator, EqualSeedsGiveEqualLibrariesAndOtherSeedsDiffer)
{
    // Builds a library from the seed and returns one line per message, so that two libraries can
    // be compared as plain lists of text.
    auto generate = [](const QString &folder, quint64 seed) {
        mklibrary::GeneratorOptions options;
        options.outDir = folder;
        options.seed = seed;
        options.messages = 400;
        options.attachments = 4;
        const mklibrary::GeneratorResult result = mklibrary::generateLibrary(options);
        SQLite::Database db(result.database.toStdString(), SQLite::OPEN_READONLY);
        QStringList rows;
        // hex() makes the blobs comparable as text, and COALESCE tells a NULL from an empty text
        // or an edit date of 0. The LEFT JOIN keeps messages that are in no chat, while the
        // grouping gathers the chats of one message into a single line.
        SQLite::Statement query(db, "SELECT m.guid, m.date, m.handle_id, COALESCE(m.text, '<null>'), "
                                    "hex(m.attributedBody), hex(m.message_summary_info), "
                                    "COALESCE(m.date_edited, -1), group_concat(j.chat_id) "
                                    "FROM message m LEFT JOIN chat_message_join j ON j.message_id = m.ROWID "
                                    "GROUP BY m.ROWID ORDER BY m.ROWID");
        while (query.executeStep()) {
            QStringList fields;
            for (int i = 0; i < query.getColumnCount(); ++i)
                fields.append(QString::fromStdString(query.getColumn(i).getString()));
            rows.append(fields.join(u'|'));
        }
        return rows;
    };
    QTemporaryDir a, b, c;
    const QStringList first = generate(a.path(), 7);
    // Two empty lists would be equal, so the number of rows is settled before the comparison.
    ASSERT_EQ(first.size(), 400);
    EXPECT_EQ(generate(b.path(), 7), first);
    // A different seed must change at least one compared field; otherwise the equality above would
    // hold even if the seed were ignored.
    EXPECT_NE(generate(c.path(), 8), first);
    EXPECT_EQ(readManifest(a.filePath("manifest.json"))[QStringLiteral("messages")],
              readManifest(b.filePath("manifest.json"))[QStringLiteral("messages")]);
}

} // namespace
