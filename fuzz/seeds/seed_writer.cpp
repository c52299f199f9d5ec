// Writes the seed corpus of every fuzz target into the folder given (fuzz/corpus), from
// what the library generator writes: archived texts, property lists, keyed archives,
// office documents and a small encrypted backup. The output is committed; run it again
// when a format the generator writes changes.
#include "chatdb/backup_writer.h"
#include "chatdb/plist_builder.h"
#include "chatdb/typedstream_writer.h"
#include "files/office_files.h"
#include "services/backup/backup_crypto.h"
#include "services/backup/backup_plist.h"
#include "services/index/zip_archive.h"
#include "services/library/plist_xml.h"
#include "standard_codec.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtEndian>

#include <cstdio>
#include <stdexcept>

namespace {

// The root folder that seed() writes below; main sets it before the first seed.
QString corpus;

// Writes one seed as corpus/target/name, replacing a file of that name. The folder is created
// before the file is opened, since opening does not create it. A failure or a short write throws,
// which ends the run in main.
void seed(const char *target, const char *name, const QByteArray &bytes)
{
    const QString folder = corpus + QLatin1Char('/') + QLatin1String(target);
    QFile file(folder + QLatin1Char('/') + QLatin1String(name));
    if (!QDir().mkpath(folder) || !file.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
        file.write(bytes) != bytes.size())
        throw std::runtime_error("cannot write " + file.fileName().toStdString());
}

// Throws when the file cannot be opened, so that a generator that wrote nothing does not leave an
// empty seed behind.
QByteArray contentsOf(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw std::runtime_error("cannot read " + path.toStdString());
    return file.readAll();
}

// The class keys the fuzz targets unwrap with (class 3 for files, the keybag's fixed key).
const QByteArray kFileClassKey(32, '\x33');
// Has to equal the key in the backup_keybag target, or the "unwrappable" seed no longer reaches
// the success path.
const QByteArray kKeybagKey(32, '\x5a');

// A per-file key as the file record carries it: the protection class in four little-endian bytes,
// then a 32-byte key wrapped with the class key. Class 3 starts with 03 00 00 00. Note the byte
// order, which is the opposite of the keybag's.
QByteArray storedKey(quint32 protectionClass, const QByteArray &classKey)
{
    QByteArray stored(4, Qt::Uninitialized);
    qToLittleEndian(protectionClass, stored.data());
    return stored + BackupCrypto::wrap(classKey, QByteArray(32, '\x42')).value();
}

// One keybag record: a tag of exactly four characters, the length of the value in four big-endian
// bytes, then the value. VERS with the number 3 gives "VERS", 00 00 00 04, 00 00 00 03, twelve
// bytes in all.
QByteArray keybagRecord(const char *tag, const QByteArray &value)
{
    QByteArray length(4, Qt::Uninitialized);
    qToBigEndian(quint32(value.size()), length.data());
    return QByteArray(tag, 4) + length + value;
}

// A literal's bytes, NULs included.
template <size_t N> QByteArray raw(const char (&bytes)[N])
{
    // The array size counts the terminating NUL, hence the minus one. Building a QByteArray from
    // the bare pointer would stop at the first NUL inside the literal.
    return QByteArray(bytes, N - 1);
}

QByteArray bigEndian(quint32 number)
{
    QByteArray bytes(4, Qt::Uninitialized);
    qToBigEndian(number, bytes.data());
    return bytes;
}

void messageSeeds()
{
    seed("attributed_body", "short", chatdb::attributedBody(QStringLiteral("See you at 7?")));
    seed("attributed_body", "attachment", chatdb::attributedBody(QStringLiteral("\uFFFCLook"), {QStringLiteral("at_0_ABC")}));
    // Class names inside the text resemble the archive's own, the emoji takes two UTF-16 units,
    // and the accent is a separate combining character.
    seed("attributed_body", "emoji-and-class-name",
         chatdb::attributedBody(QStringLiteral("NSDictionary 🎉 cafe\u0301 and NSAttributed words")));
    // 300 characters do not fit a length of one byte, so the longer length form gets written.
    seed("attributed_body", "long-length-field", chatdb::attributedBody(QString(300, QLatin1Char('x'))));

    seed("edit_history", "edited",
         chatdb::editedSummaryInfo({{1.0e8, QStringLiteral("first"), {}}, {1.0e8 + 60, QStringLiteral("second 🎉"), {}}}));
    seed("edit_history", "unsent", chatdb::unsentSummaryInfo(12));

    seed("shared_link", "both-addresses",
         chatdb::sharedLinkArchive({QStringLiteral("https://example.org/a"), QStringLiteral("https://example.org/b"),
                                    QStringLiteral("A title"), QStringLiteral("Example"), 0, false}));
    seed("shared_link", "relative-hops",
         chatdb::sharedLinkArchive({std::nullopt, QStringLiteral("http://example.net/x?y=1"), QStringLiteral("T"),
                                    QStringLiteral("S"), 2, true}));
    // The same kind of archive rewritten as an XML property list, so that the target starts with
    // both forms.
    seed("shared_link", "xml-form",
         PlistXml::fromBytes(chatdb::sharedLinkArchive({QStringLiteral("https://example.com"), std::nullopt,
                                                        QStringLiteral("Title"), {}, 1, false}))
             .value());
}

// Writes one document and one workbook to the scratch folder, then seeds them whole for the
// targets that open archives and part by part for those that take XML.
void officeSeeds(const QTemporaryDir &scratch)
{
    const QString docx = scratch.filePath(QStringLiteral("a.docx"));
    const QString xlsx = scratch.filePath(QStringLiteral("a.xlsx"));
    files::writeDocx(docx, {{QStringLiteral("Booking "), QStringLiteral("reference & <code>")}, {QStringLiteral("ÜBER 🎉")}});
    using Cell = files::SheetCell;
    // The cells mix shared, rich shared, inline and plain values, so that text stored in the sheet
    // and text stored in the shared string table both occur.
    files::writeXlsx(xlsx, {{QStringLiteral("One"),
                             {{{Cell::Kind::Shared, QStringLiteral("Name")}, {Cell::Kind::Value, QStringLiteral("42")}},
                              {{Cell::Kind::RichShared, QStringLiteral("rich|text")},
                               {Cell::Kind::Inline, QStringLiteral("inline")}}}},
                            {QStringLiteral("Two"), {{{Cell::Kind::Value, QStringLiteral("1")}}}}});
    for (const char *target : {"office_document", "zip_archive"}) {
        seed(target, "document.docx", contentsOf(docx));
        seed(target, "workbook.xlsx", contentsOf(xlsx));
    }
    const ZipArchive document(contentsOf(docx));
    const ZipArchive workbook(contentsOf(xlsx));
    // The office target packs XML that is not an archive into one itself.
    for (const char *target : {"office_document", "xml_event_reader"}) {
        // If the generator stops writing one of these parts, value() throws and the run fails
        // instead of leaving a seed out.
        seed(target, "document.xml", document.entry(QStringLiteral("word/document.xml")).value());
        seed(target, "sharedStrings.xml", workbook.entry(QStringLiteral("xl/sharedStrings.xml")).value());
        seed(target, "sheet1.xml", workbook.entry(QStringLiteral("xl/worksheets/sheet1.xml")).value());
    }
    // Gathers markup that the generated parts need not contain: a doctype with an entity, a
    // comment, a namespace prefix, named, hexadecimal and decimal references, CDATA, a processing
    // instruction, an empty element and a CRLF line end.
    seed("xml_event_reader", "markup.xml",
         "<?xml version=\"1.0\"?>\n<!DOCTYPE d [<!ENTITY e \"x\">]><!-- c --><a:d x=\"&amp;&#x41;\"><b>&lt;&#233;"
         "</b><![CDATA[<raw>]]><?pi x?>  <e/>\r\n</a:d>");
}

// Generates an encrypted backup in the scratch folder and takes its property lists and keybag as
// seeds, then adds a keybag and file records built here around the fixed keys of the targets.
void backupSeeds(const QTemporaryDir &scratch)
{
    const QString folder = scratch.filePath(QStringLiteral("backup"));
    QDir().mkpath(folder);
    {
        // The inner scope ends the writer's life before its files are read back.
        chatdb::BackupWriter writer(folder, chatdb::BackupPassword{"password", 10, 10});
        writer.finish();
    }
    for (const char *name : {"Manifest.plist", "Info.plist", "Status.plist"})
        seed("backup_plist", name, contentsOf(folder + QLatin1Char('/') + QLatin1String(name)));
    seed("backup_plist", "Info.xml.plist",
         PlistXml::fromBytes(contentsOf(folder + QStringLiteral("/Info.plist"))).value());
    const auto manifest = BackupPlist::read(folder + QStringLiteral("/Manifest.plist"));
    seed("backup_keybag", "generated", manifest.value().data("BackupKeyBag").value());
    // One that the fuzz target's fixed key unwraps, so that the success path is reached.
    const QByteArray uuid(16, '\x01');
    // The first UUID belongs to the header and the second opens the entry of class 3, whose WPKY
    // is a key wrapped with the fixed key. The salts and round counts only have to parse, because
    // the target skips the password derivation.
    seed("backup_keybag", "unwrappable",
         keybagRecord("VERS", bigEndian(3)) + keybagRecord("UUID", uuid) + keybagRecord("SALT", QByteArray(20, 's')) +
             keybagRecord("ITER", bigEndian(10)) + keybagRecord("DPSL", QByteArray(20, 'p')) +
             keybagRecord("DPIC", bigEndian(10)) + keybagRecord("UUID", uuid) + keybagRecord("CLAS", bigEndian(3)) +
             keybagRecord("WRAP", bigEndian(2)) +
             keybagRecord("WPKY", BackupCrypto::wrap(kKeybagKey, QByteArray(32, '\x07')).value()));

    // Without a key the target stops after parsing the record; the next seed carries one and goes
    // on to unwrap it.
    seed("backup_manifest_row", "plain",
         chatdb::backupFileArchive({QStringLiteral("Library/SMS/sms.db"), 4096, 0, 1700000000, std::nullopt}));
    // The class appears both in the record and in front of the stored key. It has to be one the
    // backup_manifest_row target holds a key for, with the same key bytes.
    seed("backup_manifest_row", "encrypted",
         chatdb::backupFileArchive(
             {QStringLiteral("Library/SMS/Attachments/ab/01/x.jpg"), 123456, 3, 1700000000, storedKey(3, kFileClassKey)}));
}

void channelSeeds()
{
    using namespace embedding;
    // Picks values that take different wire types: 1 fits Int32, 1 << 40 needs Int64, and 2.5
    // brings in padding. The byte string is given its length because it begins with a NUL.
    const EncodableMap arguments{{EncodableValue("path"), EncodableValue("/tmp/a b.png")},
                                 {EncodableValue("level"), EncodableValue(1)},
                                 {EncodableValue("scale"), EncodableValue(2.5)},
                                 {EncodableValue("big"), EncodableValue(qint64(1) << 40)},
                                 {EncodableValue("flags"), EncodableList{true, false, nullptr}},
                                 {EncodableValue("bytes"), QByteArray("\x00\x01\xff", 3)}};
    seed("standard_codec", "value", StandardMessageCodec::encode(EncodableValue(arguments)));
    // The method name puts 15 bytes in front of the map (type, size and 13 letters), so the
    // padding before 2.5 differs from that in the "value" seed.
    seed("standard_codec", "call",
         StandardMethodCodec::encodeMethodCall({QStringLiteral("recognizeText"), EncodableValue(arguments)}));
    // The 300 characters need the three-byte size form.
    seed("standard_codec", "success", StandardMethodCodec::encodeSuccess(EncodableList{"ü 🎉", 3.0, QString(300, 'x')}));
    seed("standard_codec", "error", StandardMethodCodec::encodeError(QStringLiteral("denied"), QStringLiteral("No"), 7));
}

void handWrittenSeeds()
{
    // Folded lines: a line break followed by a space or tab continues the line before, so the name
    // reads "Hopper" and the address ends in "example.org". The escaped comma is part of the
    // company name, not a separator.
    seed("vcard", "three", "BEGIN:VCARD\r\nVERSION:3.0\r\nN:Hopp\r\n er;Grace;;;\r\nORG:Smith\\, Jones;Sales\r\n"
                           "item1.TEL;type=pref:+31 20 555 0199\r\nEMAIL:grace@exa\r\n\tmple.org\r\nEND:VCARD\r\n");
    // The soft line break falls between =C3 and =BC, the two bytes of one "ü", so the lines have
    // to be joined before the bytes are decoded as UTF-8.
    seed("vcard", "two-one", "BEGIN:VCARD\r\nVERSION:2.1\r\nN;CHARSET=UTF-8;ENCODING=QUOTED-PRINTABLE:M=C3=BCller;J=C3=\r\n"
                             "=BCrgen;;;\r\nTEL;CELL:0170 555\r\nEND:VCARD\r\n");
    // Bare LF line ends, a number given as a URI, a quoted parameter, and a second card inside the
    // first, so that one END:VCARD does not close the outer card.
    seed("vcard", "four-nested", "BEGIN:VCARD\nVERSION:4.0\nFN:Dr. Who\nTEL;VALUE=uri:tel:+44-1\n"
                                 "TEL;TYPE=\"voice:cell\":+1 555\nAGENT:BEGIN:VCARD\nBEGIN:VCARD\nN:In;I\nEND:VCARD\nEND:VCARD\n");

    // This target archives the text itself, so its seeds are plain UTF-8 and not archives.
    seed("attributed_body_round_trip", "short", "See you at 7?");
    seed("attributed_body_round_trip", "class-names", "NSDictionary 🎉 café and NSAttributed words\nsecond line");
    seed("attributed_body_round_trip", "long", QByteArray(9000, 'x'));

    // The cursor byte, the separators byte, the old text, "\n", the new text.
    seed("date_field", "typing-digit", raw("\x04\x01" "05/0\n05/03"));
    // The header bytes are a literal of their own because a hex escape takes in every hex digit
    // after it, here the "05" of the date.
    seed("date_field", "backspace-slash", raw("\x02\x00" "05/03/2024\n0503/2024"));
    // The old text is empty, and cursor 10 lies beyond the eight characters of the new text.
    seed("date_field", "pasted", raw("\x0a\x02" "\n31.12.99"));
    seed("date_field", "wide-digits", raw("\x01\x00" "\n\xd9\xa1\xd9\xa2/03/2024"));
}

} // namespace

// Exits with 2 for wrong usage, 1 when a seed could not be made and 0 otherwise. Seeds written
// before a failure stay in the corpus folder.
int main(int argc, char **argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s CORPUS_FOLDER\n", argv[0]);
        return 2;
    }
    corpus = QString::fromLocal8Bit(argv[1]);
    try {
        // Removed with its contents when the try block is left, also by an exception.
        QTemporaryDir scratch;
        messageSeeds();
        officeSeeds(scratch);
        backupSeeds(scratch);
        channelSeeds();
        handWrittenSeeds();
    } catch (const std::exception &error) {
        std::fprintf(stderr, "%s\n", error.what());
        return 1;
    }
    return 0;
}
