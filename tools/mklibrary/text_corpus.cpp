/*
 * Supplies the message texts of the demo library, partly from fixed lists and partly put together
 * by random draws. Static tables hold phrases by language, emoji and long-text sentences;
 * everydayText() combines the first two, while longText() cycles through the third. specialTexts()
 * returns a fixed list of edge cases, some of them built by padded() and longText() to reach a
 * wanted size. firstDraftOf() works the other way round and derives a changed version from a
 * finished text. The tables are built on first use and are not modified afterwards, so a result
 * depends only on the arguments and the draws taken from the RandomSequence.
 */
#include "mklibrary/text_corpus.h"

#include <QHash>

namespace mklibrary {

namespace {

// Keyed by language code. The "en" entry has to stay, because phrasesFor() falls back to it. The
// reference stays valid for the rest of the run, so callers may keep references into the table.
// Adding or removing phrases can change which text the same random draws lead to.
const QHash<QString, QStringList> &phraseBook()
{
    static const QHash<QString, QStringList> book{
        {QStringLiteral("en"),
         {QStringLiteral("On my way!"),
          QStringLiteral("Running ten minutes late, sorry"),
          QStringLiteral("Did you see the game last night?"),
          QStringLiteral("Can you pick up milk on the way home?"),
          QStringLiteral("Sounds good to me"),
          QStringLiteral("Let's do Thursday instead"),
          QStringLiteral("I just landed"),
          QStringLiteral("Thanks so much for dinner"),
          QStringLiteral("Where did you park?"),
          QStringLiteral("The meeting moved to 3pm"),
          QStringLiteral("Haha that's amazing"),
          QStringLiteral("Call me when you're free"),
          QStringLiteral("I left the keys under the mat"),
          QStringLiteral("Can't wait for the weekend"),
          QStringLiteral("Do we need anything from the store?"),
          QStringLiteral("Happy Friday"),
          QStringLiteral("Good luck with the interview tomorrow"),
          QStringLiteral("Just finished the report"),
          QStringLiteral("That restaurant was great, we should go back"),
          QStringLiteral("Are we still on for lunch?"),
          QStringLiteral("Yes"),
          QStringLiteral("No worries"),
          QStringLiteral("ok"),
          QStringLiteral("Love you"),
          QStringLiteral("The train is delayed again"),
          QStringLiteral("Send me the address please"),
          QStringLiteral("I'll bring dessert"),
          QStringLiteral("Did you get my email about the invoice?"),
          QStringLiteral("The kids are asleep finally"),
          QStringLiteral("Remember to water the plants"),
          QStringLiteral("What time does the movie start?"),
          QStringLiteral("Traffic is terrible on the bridge"),
          QStringLiteral("Let me check my calendar"),
          QStringLiteral("Congrats on the new job!!"),
          QStringLiteral("I'm outside"),
          QStringLiteral("Booked the flights for March"),
          QStringLiteral("The dog ate my sandwich"),
          QStringLiteral("Can you send the photos from Saturday?"),
          QStringLiteral("We're out of coffee"),
          QStringLiteral("See you soon")}},
        {QStringLiteral("de"),
         {QStringLiteral("Bin gleich da"), QStringLiteral("Wie war dein Wochenende?"),
          QStringLiteral("Treffen wir uns um halb acht?"), QStringLiteral("Schöne Grüße aus München"),
          QStringLiteral("Kannst du Brötchen mitbringen?"), QStringLiteral("Die Straßenbahn fällt heute aus"),
          QStringLiteral("Alles Gute zum Geburtstag!"), QStringLiteral("Danke, das ist sehr nett")}},
        {QStringLiteral("fr"),
         {QStringLiteral("J'arrive dans cinq minutes"), QStringLiteral("On se voit ce soir ?"),
          QStringLiteral("Merci beaucoup pour hier"), QStringLiteral("Tu as vu la météo ? Il va pleuvoir"),
          QStringLiteral("Le café était délicieux"), QStringLiteral("À demain, bisous"),
          QStringLiteral("Je t'appelle après la réunion"), QStringLiteral("Où est-ce qu'on dîne ?")}},
        {QStringLiteral("es"),
         {QStringLiteral("¿Dónde estás?"), QStringLiteral("¡Qué buena noticia!"),
          QStringLiteral("Llego en diez minutos"), QStringLiteral("Mañana no puedo, ¿el jueves?"),
          QStringLiteral("Gracias por todo, de verdad"), QStringLiteral("¿Vamos a la playa el sábado?"),
          QStringLiteral("La reunión se canceló")}},
        {QStringLiteral("pl"),
         {QStringLiteral("Dzięki, do zobaczenia jutro"), QStringLiteral("Już jadę"),
          QStringLiteral("Zadzwoń, jak będziesz mógł"), QStringLiteral("Żółta łódź płynie po jeziorze"),
          QStringLiteral("Smacznego!"), QStringLiteral("Gdzie się spotykamy?")}},
        {QStringLiteral("ru"),
         {QStringLiteral("Привет! Как дела?"), QStringLiteral("Я уже в пути"),
          QStringLiteral("Спасибо большое"), QStringLiteral("Встретимся у метро в шесть"),
          QStringLiteral("С днём рождения!")}},
        {QStringLiteral("el"),
         {QStringLiteral("Καλημέρα! Τι κάνεις;"), QStringLiteral("Ευχαριστώ πολύ"),
          QStringLiteral("Τα λέμε αύριο")}},
        {QStringLiteral("ar"),
         {QStringLiteral("مرحبا! كيف حالك اليوم؟"), QStringLiteral("شكرا جزيلا"),
          QStringLiteral("أنا في الطريق"), QStringLiteral("نلتقي غدا في الساعة العاشرة")}},
        {QStringLiteral("he"),
         {QStringLiteral("שלום, נתראה מחר בבוקר"), QStringLiteral("תודה רבה!"),
          QStringLiteral("אני כבר בדרך")}},
        {QStringLiteral("hi"),
         {QStringLiteral("नमस्ते, आप कैसे हैं?"), QStringLiteral("मैं रास्ते में हूँ"), QStringLiteral("बहुत धन्यवाद"),
          QStringLiteral("कल मिलते हैं")}},
        {QStringLiteral("zh"),
         {QStringLiteral("你好！今天怎么样？"), QStringLiteral("我马上到"), QStringLiteral("谢谢你的帮助"),
          QStringLiteral("周末一起吃饭吧")}},
        {QStringLiteral("ja"),
         {QStringLiteral("おはようございます"), QStringLiteral("今から向かいます"),
          QStringLiteral("ありがとう！また明日"), QStringLiteral("東京は雨が降っています"),
          QStringLiteral("ラーメン食べに行こう")}},
        {QStringLiteral("ko"),
         {QStringLiteral("안녕하세요! 잘 지내요?"), QStringLiteral("지금 가는 중이에요"),
          QStringLiteral("고마워요")}},
        {QStringLiteral("th"), {QStringLiteral("สวัสดีครับ สบายดีไหม"), QStringLiteral("ขอบคุณมาก")}},
        {QStringLiteral("tr"),
         {QStringLiteral("Görüşürüz, iyi akşamlar"), QStringLiteral("Çok teşekkür ederim"),
          QStringLiteral("Yoldayım, geliyorum")}},
        {QStringLiteral("pt"),
         {QStringLiteral("Obrigado, até amanhã"), QStringLiteral("Já estou a caminho"),
          QStringLiteral("Que saudade!")}},
    };
    return book;
}

// Entries are strings, not single characters, because many emoji take several code points: a flag
// is two regional indicators, and the family is four people held together by zero-width joiners.
// Picking a whole entry keeps such a sequence in one piece.
const QStringList &emoji()
{
    static const QStringList list{
        QStringLiteral("😂"),
        QStringLiteral("❤️"),
        QStringLiteral("👍🏽"),
        QStringLiteral("🎉"),
        QStringLiteral("🙏🏾"),
        QStringLiteral("👨‍👩‍👧‍👦"),
        QStringLiteral("🇨🇦"),
        QStringLiteral("🇯🇵"),
        QStringLiteral("1️⃣"),
        QStringLiteral("😅"),
        QStringLiteral("🤷🏻‍♀️"),
        QStringLiteral("☕"),
        QStringLiteral("🏳️‍🌈"),
        QStringLiteral("🐶"),
        QStringLiteral("✈️"),
    };
    return list;
}

// The order matters, since longText() walks the list from the start and wraps around. Several
// sentences hold Greek, Japanese, Korean or emoji characters, so their UTF-8 size is larger than
// their QString length.
const QStringList &longTextSentences()
{
    static const QStringList list{
        QStringLiteral("We left early in the morning and drove along the coast for most of the day."),
        QStringLiteral("The weather changed every hour: sun, then fog, then a short heavy rain."),
        QStringLiteral(
            "Lunch was at a small place by the harbour where the owner spoke only Greek (καλημέρα!)."),
        QStringLiteral("In the evening we walked to the old town and found a bookshop that was still open."),
        QStringLiteral("Tomorrow the plan is the museum, then the train to the next city at 16:40."),
        QStringLiteral("Notes for later: 東京 in April, 서울 in May, and maybe Zürich in the autumn."),
        QStringLiteral("Budget so far is fine, about €420 each including the hotel."),
        QStringLiteral("The kids loved the aquarium 🐠🐙 and want to go back."),
    };
    return list;
}

// Extends start to exactly the given number of UTF-8 bytes. This works because the filler is pure
// ASCII and goes in one character, so one byte, at a time; a start that is already long enough
// gets no filler.
QString padded(const QString &start, int bytes)
{
    QString text = start;
    static const QString filler = QStringLiteral(" lorem ipsum dolor sit amet");
    int i = 0;
    while (text.toUtf8().size() < bytes)
        text.append(filler.at(i++ % filler.size()));
    // Swaps a final space for another one-byte character, so the size stays right and nothing is
    // lost if the end is trimmed. The 127-byte text needs this: its start has 39 bytes, the 88th
    // filler character is filler.at(87 % 27), which is the space after "lorem", and it becomes
    // "x". The 128-byte text ends one character later, on the "i" of "ipsum", and is left alone.
    if (text.endsWith(u' '))
        text.back() = u'x';
    return text;
}

} // namespace

QStringList phrasesFor(const QString &language)
{
    // An unknown code yields the English list rather than an empty one.
    return phraseBook().value(language, phraseBook().value(QStringLiteral("en")));
}

// Picks one language and takes every phrase from it, so phrases of two languages are not mixed in
// one text. Phrases are drawn independently, which means the same one can occur twice in a
// message.
QString everydayText(chatdb::RandomSequence &random, const QStringList &languages)
{
    // Each language passed in must be a key of phraseBook(): on a const hash, [] gives an empty
    // list for an unknown key, without the English fallback of phrasesFor().
    const QStringList &phrases = phraseBook()[random.pick(languages)];
    QString text = random.pick(phrases);
    // Now and then a longer message of several sentences (over 127 bytes).
    const qint64 more = random.chance(0.06) ? random.between(3, 6) : random.chance(0.25) ? 1 : 0;
    // The second chance is drawn only when the first fails. About 6% of texts therefore get
    // several extra phrases, 23.5% (0.25 of the other 94%) get exactly one, and 70.5% stay a
    // single phrase.
    for (qint64 i = 0; i < more; ++i)
        text += QStringLiteral(". ") + random.pick(phrases);
    if (random.chance(0.12))
        text += u' ' + random.pick(emoji());
    return text;
}

// Each arg() fills the lowest-numbered marker left, so the calls must stay in the order day, hour,
// minutes. The draws happen in that order too, and moving them would change the text that the same
// sequence gives. The hour is not padded: a draw of 8 with the first minute choice reads "at
// 8:00".
QString appointmentText(chatdb::RandomSequence &random)
{
    static const QStringList days{QStringLiteral("Monday"), QStringLiteral("Tuesday"),
                                  QStringLiteral("Wednesday"), QStringLiteral("Thursday"),
                                  QStringLiteral("Friday")};
    return QStringLiteral(
               "Harbor Street Dental: reminder of your appointment on %1 at %2:%3. Reply C to confirm "
               "or call 617-555-0110 to reschedule.")
        .arg(random.pick(days))
        .arg(random.between(8, 17))
        .arg(random.chance(0.5) ? QStringLiteral("00") : QStringLiteral("30"));
}

QString verificationCodeText(chatdb::RandomSequence &random)
{
    // The lower bound keeps the code at six digits without any zero padding.
    return QStringLiteral("Your verification code is %1. Do not share it with anyone.")
        .arg(random.between(100000, 999999));
}

// Builds the whole list anew on each call, including the long texts of up to about 40,000 bytes,
// so a caller that needs several entries does better to keep the result.
QList<SpecialText> specialTexts()
{
    using S = TextStorage;
    return {
        {QStringLiteral("emoji-skin-tones"),
         QStringLiteral("Happy birthday!!! 🎂🎉🥳 Love you 👍🏽"), S::BodyOnly},
        {QStringLiteral("emoji-zwj-family"),
         QStringLiteral("Family photo night 👨‍👩‍👧‍👦👩‍❤️‍👨 bring snacks"),
         S::TextAndBody},
        {QStringLiteral("emoji-flags"),
         QStringLiteral(
             "Flags for the quiz: 🇩🇪 🇯🇵 🇧🇷 🇺🇦 🏴󠁧󠁢󠁳󠁣󠁴󠁿"),
         S::BodyOnly},
        {QStringLiteral("emoji-keycaps"),
         QStringLiteral("Press 1️⃣ for yes, 2️⃣ for no, #️⃣ to repeat, *️⃣ for help"),
         S::TextAndBody},
        {QStringLiteral("emoji-all-tones"),
         QStringLiteral("👋🏻👋🏼👋🏽👋🏾👋🏿 hello from everyone"), S::BodyOnly},
        {QStringLiteral("emoji-professions"),
         QStringLiteral("🧑🏽‍💻 shipping it tonight ❤️‍🔥"), S::TextAndBody},
        {QStringLiteral("emoji-only"), QStringLiteral("🎉"), S::BodyOnly},
        {QStringLiteral("crlf"), QStringLiteral("Shopping list:\r\n- milk\r\n- eggs\r\n- bread"),
         S::BodyOnly},
        {QStringLiteral("lf"), QStringLiteral("Address:\n12 Harbor Street\nSpringfield"), S::TextAndBody},
        {QStringLiteral("tabs"), QStringLiteral("Name\tQty\nApples\t3\nPears\t5"), S::TextAndBody},
        {QStringLiteral("marker-words"),
         QStringLiteral("Swift tip: bridge an NSDictionary to [String: Any] and an NSAttributedString to "
                        "AttributedString."),
         S::BodyOnly},
        {QStringLiteral("marker-words-2"),
         QStringLiteral("NSAttributed strings are annoying, says the NSString guide; NSDictionary too"),
         S::BodyOnly},
        {QStringLiteral("bytes-127"), padded(QStringLiteral("This message is exactly 127 bytes long:"), 127),
         S::BodyOnly},
        {QStringLiteral("bytes-128"), padded(QStringLiteral("This message is exactly 128 bytes long:"), 128),
         S::BodyOnly},
        {QStringLiteral("bytes-300-mixed"),
         QStringLiteral("Recap: Привет всем! 今日はありがとう。 مرحبا بالجميع. שלום לכולם. नमस्ते सभी को। "
                        "สวัสดีทุกคน. 안녕하세요 여러분! Ευχαριστώ! Thanks everyone for coming, see you next "
                        "time 🙌🏼"),
         S::BodyOnly},
        {QStringLiteral("bytes-10k"), longText(10000, QStringLiteral("Trip diary")), S::BodyOnly},
        {QStringLiteral("bytes-40k"), longText(40000, QStringLiteral("Long trip diary")), S::BodyOnly},
        {QStringLiteral("bytes-40k-text"), longText(36000, QStringLiteral("Pasted article")), S::TextAndBody},
        {QStringLiteral("rtl-arabic"), QStringLiteral("مرحبا! هل وصلت إلى البيت بالسلامة؟"), S::BodyOnly},
        {QStringLiteral("rtl-mixed"), QStringLiteral("הפגישה ב-10:30 ב Room 4, אל תשכח"), S::TextAndBody},
        {QStringLiteral("combining-marks"), QStringLiteral("Zoë and Beyoncé at the cafe\u0301, very naïve"),
         S::BodyOnly},
        {QStringLiteral("astral-letters"), QStringLiteral("𝒜𝓁𝓅𝒽𝒶 math letters 𝟙𝟚𝟛 and 𓂀"), S::BodyOnly},
        {QStringLiteral("blank-text-column"), QStringLiteral("Okay, deal"), S::BlankAndBody},
        {QStringLiteral("spaces-around"), QStringLiteral("  spaced out  "), S::TextOnly},
        {QStringLiteral("markup-characters"),
         QStringLiteral("<b>not bold</b> & \"quotes\" 'single' </script>"), S::TextAndBody},
        {QStringLiteral("like-wildcards"), QStringLiteral("50% off_today at C:\\Users\\me\\deals"),
         S::TextAndBody},
        {QStringLiteral("single-letter"), QStringLiteral("k"), S::BodyOnly},
    };
}

// Puts the title on its own line, then adds whole sentences until the size is reached, so the
// result can run past minBytes by part of a sentence. When the title alone is big enough, the loop
// does not run and only the title with its colon is left.
QString longText(int minBytes, const QString &title)
{
    QString text = title + QStringLiteral(":\n");
    const QStringList &sentences = longTextSentences();
    // Measures UTF-8 bytes, not QString length, because the two differ as soon as a sentence holds
    // non-ASCII characters.
    for (int i = 0; text.toUtf8().size() < minBytes; ++i) {
        text += sentences.at(i % sentences.size());
        // Every fifth sentence ends a paragraph. As there are eight sentences, paragraphs open
        // with sentence 0, 5, 2, 7, 4, 1, 6 and 3 in turn, and the pattern repeats only after 40
        // sentences.
        text += (i % 5 == 4) ? QStringLiteral("\n\n") : QStringLiteral(" ");
    }
    // Drops the separator that follows the last sentence.
    return text.trimmed();
}

// The result always differs from text: it is shorter, has two unequal letters exchanged, or has a
// question mark added. The number of draws varies with the text and the path taken, which affects
// whatever is drawn from the same sequence afterwards.
QString firstDraftOf(const QString &text, chatdb::RandomSequence &random)
{
    // A typo: two neighbouring letters swapped, or a word missing at the end.
    const qsizetype space = text.lastIndexOf(u' ');
    // Cuts at the last space, so "Sounds good to me" becomes "Sounds good to". Requiring space > 0
    // rules out texts without a space (-1) and those whose only space comes first, which would
    // leave an empty draft. In both cases no chance is drawn.
    if (space > 0 && random.chance(0.4))
        return text.left(space);
    QString draft = text;
    // Starts at a random place after the first character and searches forward only. In "Sounds
    // good to me" a start of 3 gives "Soudns good to me". qMax keeps the bound for below() at 1 or
    // more for texts of up to two characters; for those the loop body never runs.
    for (qsizetype i = 1 + random.below(qMax<qsizetype>(1, text.size() - 2)); i + 1 < draft.size(); ++i) {
        // Unequal letters are required because swapping equal ones would change nothing. Halves of
        // a surrogate pair are not letters to QChar, so an emoji is never torn apart.
        if (draft.at(i).isLetter() && draft.at(i + 1).isLetter() && draft.at(i) != draft.at(i + 1)) {
            std::swap(draft[i], draft[i + 1]);
            return draft;
        }
    }
    // Reached when no suitable pair follows the starting point, as with "ok", which becomes "ok?",
    // or with a text made only of emoji.
    return text + QStringLiteral("?");
}

} // namespace mklibrary
