/*
 * Exercises an extractor that turns photos, PDFs, Word and Excel files into plain text, together
 * with the ZIP reader the Office formats rest on. Fixture tests write a file into a temporary
 * folder, start a read and wait for its future, while a fake host channel supplies recognition and
 * PDF answers and records each request. The parser tests call the static functions directly on
 * archives built in memory. The ZIP tests go lower still: they patch single fields or bytes of
 * such archives and expect either the exact content or a refusal. Shared helpers build the host's
 * replies, the XML parts and the archives, so a case states just what differs.
 */
#include "services/index/attachment_text_extractor.h"

#include "models/attachment_kind.h"
#include "services/index/zip_archive.h"

#include "binary_messenger.h"
#include "method_channel.h"
#include "support/event_loop.h"

#include <QFile>
#include <QRandomGenerator>
#include <QSemaphore>
#include <QTemporaryDir>
#include <QThreadPool>

#include <gtest/gtest.h>

#include <zip.h>
#include <zlib.h>

#include <functional>

using embedding::EncodableList;
using embedding::EncodableMap;
using embedding::EncodableValue;
using embedding::MethodCall;
using embedding::MethodResultReply;

namespace {

// The host's recognition channel, answered from a table: method → reply.
// A method without an entry answers "not implemented".
class FakeVision {
public:
    FakeVision()
    {
        // The channel object is a temporary, while the handler stays registered with the
        // messenger. It captures this, so a FakeVision must stay at one address for as long as
        // calls can arrive.
        embedding::MethodChannel(&messenger, VisionOcr::kChannel)
            .setMethodCallHandler([this](const MethodCall &call, MethodResultReply reply) {
                // Recorded before the lookup, so a call that ends as not implemented still appears
                // in the list; the "refused.jpg" case depends on that.
                calls.append(call);
                const auto found = replies.find(call.method);
                if (found == replies.end())
                    reply.notImplemented();
                else
                    reply.success(found->second);
            });
    }

    embedding::LocalMessenger messenger;
    std::map<QString, EncodableValue> replies;
    QList<MethodCall> calls;
};

// One recognised line as the host reports it. The box is the same for each line, because the tests
// check text, order and confidence and never position.
EncodableValue observation(const char *text, double confidence)
{
    return EncodableMap{{"text", text}, {"confidence", confidence}, {"left", 0.1}, {"top", 0.1},
                        {"width", 0.5},   {"height", 0.05}};
}

// The reply for a single image, without a "page" key. PDF tests use it bare to check how
// unnumbered pages are assigned, or through recognisedPage() when the number matters.
EncodableValue recognition(EncodableList observations)
{
    return EncodableMap{{"width", 100}, {"height", 50}, {"milliseconds", 12.5}, {"observations", observations}};
}

EncodableValue pdfText(bool locked, EncodableList pages)
{
    return EncodableMap{{"locked", locked}, {"pages", pages}};
}

// Adds the zero-based page index to a recognition() reply. The map is copied within the one
// expression, because the temporary value it comes from ends with that expression.
EncodableValue recognisedPage(int page, EncodableList observations)
{
    EncodableMap map = *recognition(std::move(observations)).toMap();
    map[EncodableValue("page")] = page;
    return map;
}

// A ZIP archive of the given entries, as Word and Excel write them.
QByteArray zipOf(const std::map<QString, QByteArray> &entries)
{
    // libzip writes to a path here, so the archive takes a detour through a temporary file. The
    // folder is removed on return; the bytes handed back are independent of it. The checks are
    // EXPECT rather than ASSERT because a fatal gtest assertion cannot be used in a function that
    // returns a value.
    QTemporaryDir folder;
    const QByteArray path = folder.filePath(QStringLiteral("doc.zip")).toUtf8();
    int error = 0;
    zip_t *archive = zip_open(path.constData(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    EXPECT_NE(archive, nullptr);
    // The map iterates in key order, so entries land in the archive sorted by name, whatever order
    // the caller's braces list them in.
    for (const auto &[name, bytes] : entries) {
        // The last argument 0 leaves the buffer with the caller: libzip neither copies nor frees
        // it and reads it during zip_close(). The bytes therefore have to stay alive until then,
        // which holds because they belong to the caller's map.
        zip_source_t *source = zip_source_buffer(archive, bytes.constData(), zip_uint64_t(bytes.size()), 0);
        EXPECT_GE(zip_file_add(archive, name.toUtf8().constData(), source, ZIP_FL_ENC_UTF_8), 0);
    }
    // Compression and writing happen here, so the file must not be read before this call has
    // succeeded.
    EXPECT_EQ(zip_close(archive), 0);
    QFile file(QString::fromUtf8(path));
    EXPECT_TRUE(file.open(QIODevice::ReadOnly));
    return file.readAll();
}

// Bound to the prefix w, so test bodies can write <w:p> directly. The spreadsheet namespace below
// is the default one instead, which lets rows and cells go without a prefix.
constexpr auto kWordNs = "xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\"";
constexpr auto kSheetNs = "xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\"";

// Wraps paragraphs into a complete document part. A malformed body makes the whole part malformed,
// which is how the refusal cases are built.
QByteArray word(const QByteArray &body)
{
    return zipOf({{"[Content_Types].xml", "<Types/>"},
                  {"word/document.xml", QByteArray("<?xml version=\"1.0\" encoding=\"UTF-8\"?><w:document ") + kWordNs
                                            + "><w:body>" + body + "</w:body></w:document>"}});
}

QByteArray sheet(const QByteArray &rows)
{
    return QByteArray("<worksheet ") + kSheetNs + "><sheetData>" + rows + "</sheetData></worksheet>";
}

QByteArray sharedStrings(const QByteArray &items)
{
    return QByteArray("<sst ") + kSheetNs + ">" + items + "</sst>";
}

class AttachmentTextExtractorTest : public ::testing::Test {
protected:
    // A fatal failure in SetUp() makes gtest skip the test body, so no test runs against a folder
    // that does not exist.
    void SetUp() override { ASSERT_TRUE(folder.isValid()); }

    // Writes the bytes and returns the path. The QFile is closed as the function returns, so the
    // content is flushed before the caller can start a read. The default bytes are not a ZIP
    // archive, which is what makes "broken.docx" and "broken.xlsx" fail to open.
    QString file(const QString &name, const QByteArray &bytes = "content") const
    {
        const QString path = folder.filePath(name);
        QFile out(path);
        EXPECT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(bytes);
        return path;
    }

    AttachmentReadOutcome read(const QString &path)
    {
        // Waits through waitFor() before asking for the result: continuations of a read can be
        // queued for the application object, and a plain result() would block the very thread that
        // has to run them.
        QFuture<AttachmentReadOutcome> future = extractor.read(path);
        EXPECT_TRUE(waitFor(future));
        return future.result();
    }

    // The order matters: the extractor is built with the address of the messenger inside vision,
    // so vision has to be constructed before it and destroyed after it.
    QTemporaryDir folder;
    FakeVision vision;
    AttachmentTextExtractor extractor{&vision.messenger};
};

} // namespace

// The part after the last dot of the file name decides, ignoring case. A dot in a folder name does
// not count ("/a.pdf/x"), only the final extension does ("b.pdf.zip"), and a name that is nothing
// but an extension still does ("/a/.png"). No such file exists, so the answer cannot depend on
// content. isSupported() must agree with attachmentKindOf() in each case.
TEST(AttachmentKindTest, IsChosenByTheExtensionAlone)
{
    using K = AttachmentKind;
    const std::pair<const char *, std::optional<K>> cases[] = {
        {"/a/IMG_1.HEIC", K::photo}, {"/a/b.jpeg", K::photo},    {"/a/b.webp", K::photo},
        {"/a/b.tiff", K::photo},     {"/a/Scan.PDF", K::pdf},    {"/a/memo.docx", K::word},
        {"/a/t.XLSX", K::excel},     {"/a/b.bmp", std::nullopt}, {"/a/old.doc", std::nullopt},
        {"/a/noext", std::nullopt},  {"/a.pdf/x", std::nullopt}, {"/a/b.pdf.zip", std::nullopt},
        {"/a/.png", K::photo},       {"b.Jpg", K::photo},        {"/a/b.", std::nullopt},
        {"/a/b.pngs", std::nullopt}, {"/a/b.pd", std::nullopt},  {"/a/b.jpeg2", std::nullopt},
        // Case folding beyond ASCII: the long s folds to "s".
        {"/a/b.xl\u017Fx", K::excel}, {"/a/b.p\u00E9f", std::nullopt},
    };
    for (const auto &[path, kind] : cases) {
        EXPECT_EQ(attachmentKindOf(QString::fromUtf8(path)), kind) << path;
        EXPECT_EQ(AttachmentTextExtractor::isSupported(QString::fromUtf8(path)), kind.has_value()) << path;
    }
}

TEST_F(AttachmentTextExtractorTest, PhotoIsRecognisedAccuratelyWithoutLanguageCorrection)
{
    vision.replies["recognize"] = recognition({observation("Parking permit", 0.9), observation("Zone 4", 0.4)});
    const QString path = file(QStringLiteral("sign.webp"));
    const AttachmentReadOutcome outcome = read(path);

    ASSERT_EQ(outcome.kind, AttachmentReadKind::read);
    EXPECT_EQ(outcome.text->text, "Parking permit\nZone 4");
    EXPECT_EQ(outcome.text->source, AttachmentTextSource::imageOcr);
    // The least certain line sets the confidence of the whole text: of 0.9 and 0.4, the result is
    // 0.4, not an average.
    EXPECT_EQ(outcome.text->confidence, 0.4);
    ASSERT_EQ(vision.calls.size(), 1);
    EXPECT_EQ(vision.calls[0].method, "recognize");
    // Compares the complete argument map, so an extra, missing or renamed argument fails as well
    // as a wrong value.
    EXPECT_EQ(vision.calls[0].arguments,
              EncodableValue(EncodableMap{{"path", path}, {"level", "accurate"}, {"languageCorrection", false}}));
}

TEST_F(AttachmentTextExtractorTest, OutcomesByFileAndHostAnswer)
{
    // One page without text and one with just whitespace; both must count as blank and be sent to
    // recognition.
    const auto blank = EncodableList{"", " \n"};
    // Each row is a file, the host's answers and the expected outcome. "bitmap.bmp" is not on disk
    // either, yet comes out as unsupported: the extension is judged before existence. "empty.pdf"
    // has no pages, so nothing is left to recognise and the source stays the text layer.
    // "scan.pdf" has two blank pages whose recognition finds nothing, which is still a successful
    // read with empty text. In "norender.pdf" the second request is refused, and that fails the
    // read as a whole.
    const struct {
        const char *name;
        // When false, the path is only composed and nothing is written.
        bool onDisk;
        std::map<QString, EncodableValue> replies;
        AttachmentReadKind kind;
        QString text;
        std::optional<AttachmentTextSource> source;
        std::optional<double> confidence;
        // The host methods expected, in call order; an empty list means the outcome must be
        // reached without asking the host.
        QStringList methods;
    } cases[] = {
        {"bitmap.bmp", false, {}, AttachmentReadKind::unsupported, {}, {}, {}, {}},
        {"gone.pdf", false, {}, AttachmentReadKind::missing, {}, {}, {}, {}},
        {"gone.docx", false, {}, AttachmentReadKind::missing, {}, {}, {}, {}},
        {"locked.pdf", true, {{"pdfText", pdfText(true, {})}}, AttachmentReadKind::passwordProtected, {}, {}, {},
         {"pdfText"}},
        {"UPPER.PDF", true, {{"pdfText", pdfText(false, {" One ", "Two"})}}, AttachmentReadKind::read, "One\nTwo",
         AttachmentTextSource::pdfTextLayer, {}, {"pdfText"}},
        {"empty.pdf", true, {{"pdfText", pdfText(false, {})}}, AttachmentReadKind::read, "",
         AttachmentTextSource::pdfTextLayer, {}, {"pdfText"}},
        {"scan.pdf", true,
         {{"pdfText", pdfText(false, blank)},
          {"recognizePdfPages", EncodableMap{{"pages", EncodableList{recognisedPage(0, {}), recognisedPage(1, {})}}}}},
         AttachmentReadKind::read, "", AttachmentTextSource::pdfOcr, {}, {"pdfText", "recognizePdfPages"}},
        {"blankphoto.png", true, {{"recognize", recognition({})}}, AttachmentReadKind::read, "",
         AttachmentTextSource::imageOcr, {}, {"recognize"}},
        {"null.jpg", true, {{"recognize", EncodableValue()}}, AttachmentReadKind::couldNotOpen, {}, {}, {},
         {"recognize"}},
        {"refused.jpg", true, {}, AttachmentReadKind::couldNotOpen, {}, {}, {}, {"recognize"}},
        {"null.pdf", true, {{"pdfText", EncodableValue()}}, AttachmentReadKind::couldNotOpen, {}, {}, {},
         {"pdfText"}},
        {"norender.pdf", true, {{"pdfText", pdfText(false, blank)}}, AttachmentReadKind::couldNotOpen, {}, {}, {},
         {"pdfText", "recognizePdfPages"}},
        {"broken.docx", true, {}, AttachmentReadKind::couldNotOpen, {}, {}, {}, {}},
        {"broken.xlsx", true, {}, AttachmentReadKind::couldNotOpen, {}, {}, {}, {}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // The fixture is shared by all rows, so replies and recorded calls are replaced each time;
        // otherwise an answer from an earlier row could satisfy a later one.
        vision.replies = c.replies;
        vision.calls.clear();
        const QString path = c.onDisk ? file(QString::fromUtf8(c.name)) : folder.filePath(QString::fromUtf8(c.name));
        const AttachmentReadOutcome outcome = read(path);
        EXPECT_EQ(outcome.kind, c.kind);
        // Text is present exactly when the outcome is read; for the other kinds the optional has
        // to be empty.
        EXPECT_EQ(outcome.text.has_value(), c.kind == AttachmentReadKind::read);
        if (outcome.text) {
            EXPECT_EQ(outcome.text->text, c.text);
            EXPECT_EQ(outcome.text->source, c.source);
            EXPECT_EQ(outcome.text->confidence, c.confidence);
        }
        QStringList methods;
        for (const MethodCall &call : vision.calls)
            methods.append(call.method);
        EXPECT_EQ(methods, c.methods);
    }
}

TEST_F(AttachmentTextExtractorTest, PdfPagesWithoutTextLayerAreRecognisedAt200Dpi)
{
    // Page indexes count from 0, so the whitespace page is number 1 and the only one to be
    // recognised. Its reply carries page 1, which puts the two recognised lines between "Invoice
    // 2291" and "Total due".
    vision.replies["pdfText"] = pdfText(false, {"Invoice 2291", "  ", "Total due"});
    vision.replies["recognizePdfPages"] =
        EncodableMap{{"pages", EncodableList{recognisedPage(1, {observation("Signed", 0.8),
                                                                observation("J. Doe", 0.6)})}}};
    const QString path = file(QStringLiteral("invoice.pdf"));
    const AttachmentReadOutcome outcome = read(path);

    ASSERT_EQ(outcome.kind, AttachmentReadKind::read);
    EXPECT_EQ(outcome.text->text, "Invoice 2291\nSigned\nJ. Doe\nTotal due");
    // Mixed because pages 0 and 2 come from the text layer and page 1 from recognition. The
    // confidence below covers the recognised lines alone, the lower of 0.8 and 0.6.
    EXPECT_EQ(outcome.text->source, AttachmentTextSource::pdfMixed);
    EXPECT_EQ(outcome.text->confidence, 0.6);
    ASSERT_EQ(vision.calls.size(), 2);
    EXPECT_EQ(vision.calls[1].arguments,
              EncodableValue(EncodableMap{{"path", path}, {"dpi", 200}, {"pages", EncodableList{1}}}));
}

TEST_F(AttachmentTextExtractorTest, RecognitionStopsAtThePageLimitButTheTextLayerIsReadWhole)
{
    // Builds a cover at index 0, then this many pages at indexes 1 onwards, then a back page. The
    // one at i == 10 carries "Middle" and sits at index 11, so the blank pages number blanks - 1,
    // which is the limit plus 17.
    constexpr int blanks = AttachmentTextExtractor::kRecognisedPageLimit + 18;
    EncodableList pages{"Cover"};
    for (int i = 0; i < blanks; ++i)
        pages.emplace_back(i == 10 ? "Middle" : "");
    pages.emplace_back("Back page");
    vision.replies["pdfText"] = pdfText(false, pages);
    // Answers for page 1 only, although many more are asked for. Pages the host leaves out add no
    // line and do not fail the read.
    vision.replies["recognizePdfPages"] =
        EncodableMap{{"pages", EncodableList{recognisedPage(1, {observation("Scanned", 0.7)})}}};
    const AttachmentReadOutcome outcome = read(file(QStringLiteral("long.pdf")));

    ASSERT_EQ(outcome.kind, AttachmentReadKind::read);
    EXPECT_EQ(outcome.text->text, "Cover\nScanned\nMiddle\nBack page");
    EXPECT_EQ(outcome.text->source, AttachmentTextSource::pdfMixed);
    ASSERT_EQ(vision.calls.size(), 2);
    const EncodableList asked = *vision.calls[1].arguments.find("pages")->toList();
    ASSERT_EQ(asked.size(), size_t(AttachmentTextExtractor::kRecognisedPageLimit));
    EXPECT_EQ(asked.front().toInt(), 1);
    // The request skips index 11, so the last of the asked pages lies one further along than the
    // limit itself.
    EXPECT_EQ(asked.back().toInt(), AttachmentTextExtractor::kRecognisedPageLimit + 1); // page 11 has text
    // Limit plus 17 blank pages minus the limit asked for leaves 17. Pages that were asked for but
    // not answered are not part of this count.
    EXPECT_EQ(outcome.pagesNotRead, blanks - 1 - AttachmentTextExtractor::kRecognisedPageLimit);
}

// Elements without "page" take the blank page they were asked for, in order.
TEST_F(AttachmentTextExtractorTest, RecognisedPagesWithoutNumberFollowTheAskedOrder)
{
    // The number 7 is not a string, so the fourth page counts as blank rather than shifting or
    // failing the list. Pages 0, 2 and 3 are therefore asked for.
    vision.replies["pdfText"] = pdfText(false, {"", "Middle", "", 7});
    // "junk" is not a map and must be skipped without using up a page: "First" goes to page 0,
    // "Third" to 2 and "Fourth" to 3. Had it taken page 0, "First" would come out after "Middle".
    // The observation without a confidence is dropped, so its text does not appear either.
    vision.replies["recognizePdfPages"] = EncodableMap{
        {"pages", EncodableList{"junk", recognition({observation("First", 0.7)}),
                                recognition({observation("Third", 0.9), EncodableMap{{"text", "no confidence"}}}),
                                recognition({observation("Fourth", 0.5)})}}};
    const AttachmentReadOutcome outcome = read(file(QStringLiteral("order.pdf")));
    ASSERT_EQ(outcome.kind, AttachmentReadKind::read);
    EXPECT_EQ(outcome.text->text, "First\nMiddle\nThird\nFourth");
    EXPECT_EQ(outcome.text->confidence, 0.5);
    EXPECT_EQ(vision.calls[1].arguments.find("pages")->toList()->size(), 3u);
}

// Both sources are trimmed before use, and a page's own text wins even if a recognised text exists
// for it. Blank pages give no empty line. A recognised index past the last page, such as 5 among
// two pages, is ignored.
TEST(MergePageTextsTest, TakesOwnTextElseRecognisedTextAndSkipsEmptyPages)
{
    const struct {
        QStringList pages;
        std::map<int, QString> recognised;
        QString merged;
    } cases[] = {
        {{}, {}, ""},
        {{" a ", "b"}, {{0, "ignored"}}, "a\nb"},
        {{"a", " ", "c"}, {{1, " b \n"}}, "a\nb\nc"},
        {{"", "", "c"}, {{0, "  "}}, "c"},
        {{"", ""}, {{5, "beyond"}}, ""},
    };
    for (const auto &c : cases)
        EXPECT_EQ(AttachmentTextExtractor::mergePageTexts(c.pages, c.recognised), c.merged) << c.merged.toStdString();
}

TEST(DocxTextTest, ReadsParagraphsInDocumentOrder)
{
    // Paragraphs without text give no line, and table cells read like other paragraphs. A
    // paragraph nested in a text box counts twice: its text belongs to the outer paragraph and
    // then forms its own line, hence "Outer inner" followed by "inner". Names match without regard
    // to prefix or namespace. Unknown or invalid references such as &nope; and &#xZZ; stay as
    // written.
    const struct {
        const char *name;
        // In "unicode" the literal is split after \x9f because a hex escape takes every hex digit
        // that follows, and the next letter is an e. Bodies containing a NUL use
        // QByteArrayLiteral, which keeps the full length; conversion from a plain C string would
        // stop at the NUL.
        QByteArray body;
        // Absent means the document is refused as a whole: text read before the malformed spot is
        // not returned. In the whitespace case, a blank stretch survives when the end tag follows
        // it directly, as in the tab after "kept", and is dropped when a comment or CDATA section
        // follows, as in the blank before "c".
        std::optional<QString> text;
    } cases[] = {
        {"runs", "<w:p><w:r><w:t>Quar</w:t></w:r><w:r><w:t xml:space=\"preserve\">terly </w:t></w:r>"
                 "<w:r><w:t>report</w:t></w:r></w:p>",
         "Quarterly report"},
        {"empty paragraphs", "<w:p><w:r><w:t>One</w:t></w:r></w:p><w:p/><w:p><w:r><w:t></w:t></w:r></w:p>"
                             "<w:tbl><w:tr><w:tc><w:p><w:r><w:t>Cell</w:t></w:r></w:p></w:tc></w:tr></w:tbl>",
         "One\nCell"},
        {"nested", "<w:p><w:r><w:t>Outer </w:t></w:r><w:r><w:pict><w:txbxContent><w:p><w:r><w:t>inner</w:t>"
                   "</w:r></w:p></w:txbxContent></w:pict></w:r></w:p>",
         "Outer inner\ninner"},
        {"unicode", "<w:p><w:r><w:t>Gr\xc3\xbc\xc3\x9f" "e &amp; \xe2\x80\x94 <![CDATA[raw]]></w:t></w:r></w:p>",
         QString::fromUtf8("Grüße & — raw")},
        {"malformed UTF-8", "<w:p><w:r><w:t>bad \xff</w:t></w:r></w:p>", std::nullopt},
        {"malformed XML", "<w:p><w:r><w:t>open", std::nullopt},
        {"references", "<w:p><w:r><w:t>&lt;b&gt; &quot;c&quot; &apos;d&apos; &#65;&#x42;&#x1F600; &nope; &#xZZ; "
                       "AT&amp;T</w:t></w:r></w:p>",
         QString::fromUtf8("<b> \"c\" 'd' AB\xf0\x9f\x98\x80 &nope; &#xZZ; AT&T")},
        {"tabs and breaks are not text",
         "<w:p><w:r><w:t>Name</w:t><w:tab/><w:t>Value</w:t><w:br/><w:t>Next</w:t></w:r></w:p>", "NameValueNext"},
        {"line ends", "<w:p><w:r><w:t xml:space=\"preserve\">one\r\ntwo\rthree</w:t></w:r></w:p>",
         "one\ntwo\nthree"},
        {"blanks kept only alone in an element",
         "<w:p>\n <w:r><w:t>a</w:t></w:r> <w:r><w:t xml:space=\"preserve\"> </w:t></w:r><w:r><w:t>b</w:t></w:r>\n</w:p>"
         "<w:p><w:r><w:t> <![CDATA[c]]></w:t><w:t>  <!-- gone --></w:t><w:t><!-- kept -->\t</w:t></w:r></w:p>",
         "a b\nc\t"},
        {"comments, instructions and CDATA",
         "<w:p><!-- <w:t>not text</w:t> --><w:r><w:t>x<!-- y -->z<?pi <w:t>?><![CDATA[ &amp; <w:t>\r\n]]></w:t>"
         "</w:r></w:p>",
         "xz &amp; <w:t>\n"},
        {"other namespaces and empty elements", "<p><t>plain</t></p><w:p/><x:p><x:r><x:t>prefixed</x:t><x:t/></x:r></x:p>",
         "plain\nprefixed"},
        {"attributes in either quotes", "<w:p w:rsidR='00A1' w:x = \"a>b\"><w:r><w:t>quoted</w:t></w:r></w:p>", "quoted"},
        {"mismatched end tag", "<w:p><w:r><w:t>x</w:r></w:t></w:p>", std::nullopt},
        {"attribute without quotes", "<w:p w:x=1><w:r><w:t>x</w:t></w:r></w:p>", std::nullopt},
        {"attributes not apart", "<w:p w:x=\"1\"w:y=\"2\"><w:r><w:t>x</w:t></w:r></w:p>", std::nullopt},
        {"unknown declaration", "<w:p><!ENTITY x \"y\"></w:p>", std::nullopt},
        {"malformed UTF-8 in a tag", "<w:p w:x=\"\xc0\xaf\"><w:r><w:t>x</w:t></w:r></w:p>", std::nullopt},
        {"surrogate in UTF-8", "<w:p><w:r><w:t>\xed\xa0\x80</w:t></w:r></w:p>", std::nullopt},
        {"NUL inside the body", QByteArrayLiteral("<w:p><w:r><w:t>cut\0</w:t></w:r></w:p>"), std::nullopt},
    };
    for (const auto &c : cases)
        EXPECT_EQ(AttachmentTextExtractor::docxText(word(c.body)), c.text) << c.name;

    // Whole documents: what may stand around the root element.
    const struct {
        const char *name;
        QByteArray xml;
        std::optional<QString> text;
    } documents[] = {
        {"byte order mark and document type",
         "\xef\xbb\xbf<?xml version=\"1.0\"?><!DOCTYPE w:document [<!ELEMENT w:p (#PCDATA)> <!-- ] > -->]>"
         "<w:document><w:p><w:t>typed</w:t></w:p></w:document>",
         "typed"},
        {"NUL after the root ends the document", QByteArrayLiteral("<w:document><w:p><w:t>x</w:t></w:p></w:document>\0<"),
         "x"},
        {"malformed UTF-8 after a NUL", QByteArrayLiteral("<w:document><w:p><w:t>x</w:t></w:p></w:document>\0\xff"),
         std::nullopt},
        {"no root element", "<?xml version=\"1.0\"?><!-- nothing -->", std::nullopt},
        {"end tag without start", "<w:document></w:document></w:p>", std::nullopt},
        {"empty", "", std::nullopt},
    };
    // These archives hold the one part and no content types list, so the part has to be found by
    // its name alone.
    for (const auto &c : documents)
        EXPECT_EQ(AttachmentTextExtractor::docxText(zipOf({{"word/document.xml", c.xml}})), c.text) << c.name;

    // An archive without the expected part and bytes that are no archive both give an absent
    // value; docxText() lets no exception out.
    EXPECT_EQ(AttachmentTextExtractor::docxText(zipOf({{"word/other.xml", "<x/>"}})), std::nullopt);
    EXPECT_EQ(AttachmentTextExtractor::docxText("not a zip"), std::nullopt);
}

TEST(XlsxTextTest, ReadsSheetsInNameOrderWithSharedAndInlineStrings)
{
    // Indexes 0, 1 and 2 are "Name", "Rich" and "Total"; the two runs of the second item are
    // joined without a separator.
    const QByteArray strings = sharedStrings("<si><t>Name</t></si><si><r><t>Ri</t></r><r><t>ch</t></r></si>"
                                             "<si><t>Total</t></si>");
    // Cells without a usable value vanish together with their tab. In sheet1, row 2 has an empty
    // cell, an empty index and index 9 of three strings, so it gives no line at all; row 3 gives
    // the stored value 3 and not its formula. In sheet10, index 5 is out of range, so "Inline" and
    // the raw boolean 1 end up side by side. The relationships part lies below the worksheets
    // folder but is not read as a sheet.
    const QByteArray workbook = zipOf({
        {"xl/sharedStrings.xml", strings},
        {"xl/worksheets/sheet2.xml", sheet("<row r=\"1\"><c r=\"A1\" t=\"s\"><v>2</v></c><c r=\"B1\"><v>42.5</v></c>"
                                           "</row>")},
        {"xl/worksheets/sheet10.xml", sheet("<row r=\"1\"><c t=\"inlineStr\"><is><t>Inline</t></is></c>"
                                            "<c t=\"s\"><v>5</v></c><c t=\"b\"><v>1</v></c></row>")},
        {"xl/worksheets/sheet1.xml", sheet("<row r=\"1\"><c t=\"s\"><v>0</v></c><c t=\"s\"><v>1</v></c></row>"
                                           "<row r=\"2\"><c/><c t=\"s\"><v></v></c><c t=\"s\"><v>9</v></c></row>"
                                           "<row r=\"3\"><c><f>SUM(A1)</f><v>3</v></c></row>")},
        {"xl/worksheets/_rels/sheet1.xml.rels", "<Relationships/>"},
    });
    // sheet1 < sheet10 < sheet2 as plain text.
    EXPECT_EQ(AttachmentTextExtractor::xlsxText(workbook), "Name\tRich\n3\nInline\t1\nTotal\t42.5");

    // The index " 1\n" is trimmed to 1, and a type written as &#115; is decoded to "s" before it
    // is compared. A cell must be a direct child of its row, and its first value element counts
    // even when empty, so "late" is not picked up. Phonetic text is kept along with the rich runs.
    // A row nested in a cell becomes a line after the outer one.
    const struct {
        const char *name;
        QByteArray strings;
        QByteArray rows;
        QString text;
    } cases[] = {
        {"references in strings and values", "<si><t>R&amp;D &#x263A;</t></si>",
         "<row><c t=\"s\"><v>0</v></c><c t=\"str\"><v>&lt;5</v></c></row>", QString::fromUtf8("R&D \xe2\x98\xba\t<5")},
        {"index with blanks, type through a reference", "<si><t>zero</t></si><si><t>one</t></si>",
         "<row><c t=\"s\"><v> 1\n</v></c><c t=\"&#115;\"><v>0</v></c><c t=\"s\"><v>x</v></c></row>", "one\tzero"},
        {"only the first value of a direct cell", "",
         "<row><c><v>first</v><v>second</v></c><x><c><v>deep</v></c></x></row><row><c><v/><v>late</v></c></row>",
         "first"},
        {"inline rich text and phonetic runs", "",
         "<row><c t=\"inlineStr\"><is><r><t>Ka</t></r><r><t xml:space=\"preserve\">ji </t></r><rPh><t>kana</t></rPh></is>"
         "</c></row>",
         "Kaji kana"},
        {"a row inside a cell is a line after it", "",
         "<row><c t=\"inlineStr\"><is><t>out</t><row><c><v>in</v></c></row></is></c></row>", "out\nin"},
    };
    for (const auto &c : cases) {
        const QByteArray book =
            zipOf({{"xl/sharedStrings.xml", sharedStrings(c.strings)}, {"xl/worksheets/sheet1.xml", sheet(c.rows)}});
        EXPECT_EQ(AttachmentTextExtractor::xlsxText(book), c.text) << c.name;
    }

    // A sheet without any values is a successful read with empty text, whereas a workbook without
    // sheets or with a malformed sheet is a failure.
    EXPECT_EQ(AttachmentTextExtractor::xlsxText(zipOf({{"xl/worksheets/sheet1.xml", sheet("<row><c/></row>")}})), "");
    EXPECT_EQ(AttachmentTextExtractor::xlsxText(zipOf({{"xl/workbook.xml", "<workbook/>"}})), std::nullopt);
    EXPECT_EQ(AttachmentTextExtractor::xlsxText(zipOf({{"xl/worksheets/sheet1.xml", "<worksheet>"}})), std::nullopt);
}

// The fixed seed gives the same bytes on each run. Evenly spread random bytes do not shrink under
// deflate, so an entry made of them stays near a ratio of 1 and tests the size limits without
// touching the ratio limit.
QByteArray incompressible(qsizetype size)
{
    QByteArray bytes(size, Qt::Uninitialized);
    QRandomGenerator generator(7);
    for (char &byte : bytes)
        byte = static_cast<char>(generator.bounded(256));
    return bytes;
}

TEST(ZipArchiveTest, RefusesEntriesThatInflatePastTheLimits)
{
    // In order: bytes per entry, ratio, and grace bytes before the ratio applies; the total keeps
    // its default. 1024 equal letters compress far beyond 10 to 1 but lie within the grace. 4000
    // of them are below the 4096 limit, so it is the ratio that refuses them.
    const ZipLimits small{4096, 10, 1024};
    const struct {
        const char *name;
        QByteArray entry;
        bool readable;
    } cases[] = {
        {"at the size limit", incompressible(4096), true},
        {"one byte past the size limit", incompressible(4097), false},
        {"highly compressible within the grace", QByteArray(1024, 'a'), true},
        {"highly compressible past the grace", QByteArray(4000, 'a'), false},
    };
    for (const auto &c : cases) {
        const ZipArchive archive(zipOf({{"part.xml", c.entry}}), small);
        if (c.readable)
            EXPECT_EQ(archive.entry(QStringLiteral("part.xml")), c.entry) << c.name;
        else
            EXPECT_THROW(archive.entry(QStringLiteral("part.xml")), std::runtime_error) << c.name;
    }
}

TEST(ZipArchiveTest, RefusesEntriesThatTogetherInflatePastTheTotal)
{
    // Each part of 4000 bytes passes the entry limit alone. Two make 8000, while a third would
    // make 12000 and cross the total of 10000. The count has to carry over from one entry() call
    // to the next on the same archive object.
    const ZipLimits limits{.entryBytes = 4096, .ratio = 10, .ratioGraceBytes = 1024, .totalBytes = 10000};
    const QByteArray part = incompressible(4000);
    const ZipArchive archive(zipOf({{"a.xml", part}, {"b.xml", part}, {"c.xml", part}}), limits);
    EXPECT_EQ(archive.entry(QStringLiteral("a.xml")), part);
    EXPECT_EQ(archive.entry(QStringLiteral("b.xml")), part);
    EXPECT_THROW(archive.entry(QStringLiteral("c.xml")), std::runtime_error);
}

// Overwrites width bytes from at with the value, lowest byte first, as ZIP stores its numbers:
// 0x04034b50 becomes 50 4b 03 04. The range must already exist, since nothing is inserted or
// appended.
void put(QByteArray &bytes, qsizetype at, quint64 value, int width)
{
    for (int i = 0; i < width; ++i)
        bytes[at + i] = char((value >> (8 * i)) & 0xFF);
}

QByteArray le(quint64 value, int width)
{
    QByteArray bytes(width, '\0');
    put(bytes, 0, value, width);
    return bytes;
}

// Reverses put(), starting at the highest byte and shifting down. The cast to quint8 is needed
// because a char of 0x80 or more may be negative and would otherwise set all the upper bits of the
// result.
quint64 fieldAt(const QByteArray &bytes, qsizetype at, int width)
{
    quint64 value = 0;
    for (int i = width - 1; i >= 0; --i)
        value = (value << 8) | quint8(bytes[at + i]);
    return value;
}

// A stored entry whose sizes and offset are only in the 64-bit records, as some
// writers make them whatever the size.
QByteArray zip64Of(const QByteArray &name, const QByteArray &content)
{
    const quint64 crc = crc32(0, reinterpret_cast<const Bytef *>(content.constData()), uInt(content.size()));
    // The largest 32-bit value in a size or offset field tells the reader to look in the 64-bit
    // extra field instead.
    const QByteArray full = le(0xFFFFFFFF, 4);
    // The local header. Its extra field takes 20 bytes: 4 for the id and length, then two sizes of
    // 8 bytes each. The content is stored uncompressed, so both sizes are the same.
    QByteArray zip = le(0x04034b50, 4) + le(45, 2) + le(0, 2) + le(0, 2) + le(0, 4) + le(crc, 4) + full + full +
                     le(quint64(name.size()), 2) + le(20, 2) + name + le(1, 2) + le(16, 2) +
                     le(quint64(content.size()), 8) + le(quint64(content.size()), 8) + content;
    const quint64 directory = quint64(zip.size());
    // The directory record also moves the local header's offset into the extra field, which makes
    // 4 + 24 = 28 bytes. That offset is 0 because the local header opens the archive.
    zip += le(0x02014b50, 4) + le(45, 2) + le(45, 2) + le(0, 2) + le(0, 2) + le(0, 4) + le(crc, 4) + full + full +
           le(quint64(name.size()), 2) + le(28, 2) + le(0, 2) + le(0, 2) + le(0, 2) + le(0, 4) + full + name +
           le(1, 2) + le(24, 2) + le(quint64(content.size()), 8) + le(quint64(content.size()), 8) + le(0, 8);
    const quint64 record = quint64(zip.size());
    // The 64-bit end record is 56 bytes long, and its own length field leaves out the signature
    // and itself: 56 - 12 = 44. The directory's size is the distance from its start to this
    // record.
    zip += le(0x06064b50, 4) + le(44, 8) + le(45, 2) + le(45, 2) + le(0, 4) + le(0, 4) + le(1, 8) + le(1, 8) +
           le(record - directory, 8) + le(directory, 8);
    zip += le(0x07064b50, 4) + le(0, 4) + le(record, 8) + le(1, 4);
    // The ordinary end record comes last, with counts, size and offset filled with the maximum, so
    // the directory can be found only through the locator and the 64-bit record before it.
    zip += le(0x06054b50, 4) + le(0, 2) + le(0, 2) + le(0xFFFF, 2) + le(0xFFFF, 2) + full + full + le(0, 2);
    return zip;
}

// The reader trusts the central directory's checksum, not its sizes or the local
// header's signature: what it hands out is either the entry or nothing.
TEST(ZipArchiveTest, DamagedArchivesAreReadByTheirChecksumOrRefused)
{
    const ZipLimits small{4096, 10, 1024};
    // 27 bytes repeated 20 times make 540, below the grace of 1024, so the ratio cannot be what
    // refuses a case built on this text.
    const QByteArray text = QByteArray("<w:t>Quarterly report</w:t>").repeated(20);
    // Inflates to 4000 bytes, beyond the grace and the ratio of 10. With a declared size patched
    // to 100 it must still be refused: the limits apply to what comes out, not to what the
    // directory claims.
    const QByteArray padding(4000, 'a');
    // Offsets in an archive of one entry without comment: the directory record, and
    // the end record in the last 22 bytes.
    const auto directory = [](const QByteArray &zip) { return qsizetype(fieldAt(zip, zip.size() - 22 + 16, 4)); };
    const struct {
        const char *name;
        QByteArray archive;
        // Patches a copy of the archive in place. Positions in the directory record are +8 for
        // flags, +10 for the compression method, +16 for the checksum, +20 and +24 for compressed
        // and full size, and +42 for the local header's offset. In the end record, +10 is the
        // total number of entries.
        std::function<void(QByteArray &)> damage;
        std::optional<QByteArray> entry; // absent: refused
    } cases[] = {
        {"intact", zipOf({{"part.xml", text}}), [](QByteArray &) {}, text},
        {"comment after the directory", zipOf({{"part.xml", text}}),
         [](QByteArray &zip) {
             // The comment length is in the last two bytes only as long as nothing has been
             // appended, so it is set to 5 before the five letters of "notes" are added.
             put(zip, zip.size() - 2, 5, 2);
             zip += "notes";
         },
         text},
        {"local signature damaged", zipOf({{"part.xml", text}}), [](QByteArray &zip) { zip[0] = 'X'; }, text},
        {"declared sizes wrong", zipOf({{"part.xml", text}}),
         [&directory](QByteArray &zip) {
             // The compressed size now exceeds the archive and the full size is far below the real
             // 540 bytes, yet the whole text must come back.
             put(zip, directory(zip) + 20, 100000, 4);
             put(zip, directory(zip) + 24, 10, 4);
         },
         text},
        {"checksum differs", zipOf({{"part.xml", text}}),
         [&directory](QByteArray &zip) { zip[directory(zip) + 16] = char(zip[directory(zip) + 16] ^ 1); }, std::nullopt},
        {"inflating past a small declared size", zipOf({{"part.xml", padding}}),
         [&directory](QByteArray &zip) { put(zip, directory(zip) + 24, 100, 4); }, std::nullopt},
        {"encrypted", zipOf({{"part.xml", text}}), [&directory](QByteArray &zip) { zip[directory(zip) + 8] = 1; },
         std::nullopt},
        {"compression not read", zipOf({{"part.xml", text}}),
         [&directory](QByteArray &zip) { put(zip, directory(zip) + 10, 12, 2); }, std::nullopt},
        {"local header past the end", zipOf({{"part.xml", text}}),
         [&directory](QByteArray &zip) { put(zip, directory(zip) + 42, quint64(zip.size()), 4); }, std::nullopt},
        {"more entries than the directory holds", zipOf({{"part.xml", text}}),
         [](QByteArray &zip) { put(zip, zip.size() - 22 + 10, 9, 2); }, std::nullopt},
        {"64-bit records", zip64Of("part.xml", text), [](QByteArray &) {}, text},
    };
    for (const auto &c : cases) {
        QByteArray archive = c.archive;
        c.damage(archive);
        // Stays absent if either the constructor or entry() throws, because a damaged archive may
        // be refused at either point. Only std::runtime_error counts as a refusal; another
        // exception type would escape and fail the test.
        std::optional<QByteArray> read;
        try {
            read = ZipArchive(archive, small).entry(QStringLiteral("part.xml"));
        } catch (const std::runtime_error &) {
        }
        EXPECT_EQ(read, c.entry) << c.name;
    }
}

// Under the sanitizers this finds any read past the archive's bytes.
TEST(ZipArchiveTest, EveryCutAndEveryDamagedByteIsReadOrRefused)
{
    const QByteArray archive = zipOf({{"a.xml", "<a>alpha</a>"}, {"b.xml", QByteArray(300, 'b')}});
    // Walks through all the names and entries and ignores what they contain: damage may leave an
    // entry readable or not. What is checked is that each attempt ends normally or in a
    // std::runtime_error.
    const auto readAll = [](const QByteArray &bytes) {
        try {
            const ZipArchive zip(bytes);
            for (const QString &name : zip.entryNames())
                (void)zip.entry(name);
        } catch (const std::runtime_error &) {
        }
    };
    // Runs through every proper prefix, beginning with no bytes at all; the full length is left to
    // the last check of the test.
    for (qsizetype length = 0; length < archive.size(); ++length)
        readAll(archive.left(length));
    for (qsizetype at = 0; at < archive.size(); ++at) {
        // Flips the lowest bit, the highest bit and then all bits, so a field is both changed
        // slightly and pushed to a very different value. Each round starts from a fresh copy,
        // which keeps the damage to a single byte.
        for (const char mask : {'\x01', '\x80', '\xff'}) {
            QByteArray damaged = archive;
            damaged[at] = char(damaged[at] ^ mask);
            readAll(damaged);
        }
    }
    // The untouched archive has to be readable, or the loops above would also pass with a reader
    // that refuses everything.
    EXPECT_EQ(ZipArchive(archive).entry(QStringLiteral("b.xml")), QByteArray(300, 'b'));
}

TEST_F(AttachmentTextExtractorTest, ZipBombsCouldNotBeOpened)
{
    // 4 MiB of padding deflates to a few KiB: far past any real document's ratio.
    const QByteArray padding(4 << 20, ' ');
    // The padding is plain whitespace in a place where XML allows it, and real content comes
    // before it. Both documents are thus well formed, and the refusal comes from inflation rather
    // than from parsing.
    const std::pair<QString, QByteArray> bombs[] = {
        {QStringLiteral("bomb.docx"), word("<w:p><w:r><w:t>Board memo</w:t></w:r></w:p>" + padding)},
        {QStringLiteral("bomb.xlsx"),
         zipOf({{"xl/worksheets/sheet1.xml", sheet("<row><c><v>7</v></c></row>" + padding)}})},
    };
    for (const auto &[name, bytes] : bombs)
        EXPECT_EQ(read(file(name, bytes)).kind, AttachmentReadKind::couldNotOpen) << name.toStdString();
}

TEST_F(AttachmentTextExtractorTest, OfficeDocumentsAreReadFromDisk)
{
    const AttachmentReadOutcome memo = read(file(QStringLiteral("Memo.DOCX"),
                                                  word("<w:p><w:r><w:t>Board memo</w:t></w:r></w:p>")));
    ASSERT_EQ(memo.kind, AttachmentReadKind::read);
    EXPECT_EQ(memo.text->text, "Board memo");
    EXPECT_EQ(memo.text->source, AttachmentTextSource::docx);
    // Text taken from the document itself carries no confidence, in contrast to recognised text.
    EXPECT_FALSE(memo.text->confidence.has_value());

    const AttachmentReadOutcome table = read(
        file(QStringLiteral("t.xlsx"), zipOf({{"xl/worksheets/sheet1.xml", sheet("<row><c><v>7</v></c></row>")}})));
    ASSERT_EQ(table.kind, AttachmentReadKind::read);
    EXPECT_EQ(table.text->text, "7");
    EXPECT_EQ(table.text->source, AttachmentTextSource::xlsx);
    // Both Office formats are handled without a single request to the host.
    EXPECT_TRUE(vision.calls.isEmpty());
}

// Quitting throws away the continuations still queued for the application object.
// A read waiting on one ends as a file that could not be opened; it never reads the
// result of the step that was cancelled, and the host is never asked.
TEST_F(AttachmentTextExtractorTest, ReadCutOffByQuittingEndsAsCouldNotOpen)
{
    // Both answers are in place, so a read that did get through to the host would succeed;
    // couldNotOpen can then only come from the cut.
    vision.replies["recognize"] = recognition({observation("Parking permit", 0.9)});
    vision.replies["pdfText"] = pdfText(false, {"Invoice"});
    for (const char *name : {"sign.png", "invoice.pdf"}) {
        SCOPED_TRACE(name);
        vision.calls.clear();
        // A file check that finished before read() returned would go on at once, on this
        // thread; held back, it queues what comes next for the application object.
        QSemaphore released;
        QThreadPool *pool = QThreadPool::globalInstance();
        // Occupies each thread of the pool, so the file check started by read() has to wait its
        // turn behind these tasks.
        for (int i = 0; i < pool->maxThreadCount(); ++i)
            pool->start([&released] { released.acquire(); });
        QFuture<AttachmentReadOutcome> future = extractor.read(file(QString::fromUtf8(name)));
        // The order of the next steps is what makes the cut certain. Releasing the threads and
        // waiting for the pool lets the file check finish and queue its continuation, while this
        // thread has not yet processed any events. Removing the posted events then discards that
        // continuation. Waiting for the pool also ensures that no task still refers to the
        // semaphore when it goes out of scope.
        released.release(pool->maxThreadCount());
        pool->waitForDone();
        QCoreApplication::removePostedEvents(QCoreApplication::instance());
        ASSERT_TRUE(waitFor(future));
        // The future has to finish with one real result. Calling result() on a future that was
        // merely cancelled would have nothing to return.
        ASSERT_EQ(future.resultCount(), 1);
        EXPECT_EQ(future.result().kind, AttachmentReadKind::couldNotOpen);
        EXPECT_TRUE(vision.calls.isEmpty());
    }
}
