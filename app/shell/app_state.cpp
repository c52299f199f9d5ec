/*
 * Keeps what outlives a change of database in AppState itself, and the providers tied to one
 * database in a Holders object. The permission screen, a chosen folder, a retry and an opened
 * backup all end in accessGranted, which builds new Holders, announces them and deletes the old
 * ones later. The getters make their providers on first use around the shared library, and
 * followOpenConversation carries the open conversation on to the hand-off. Temporary files are
 * removed once, at quit or on destruction, whichever comes first.
 */
#include "shell/app_state.h"

#include "providers/attachment_image_provider.h"
#include "services/backup/library_place.h"
#include "services/export/export_location.h"
#include "services/library/contact_lookup_service.h"
#include "services/platform/image_utils.h"

#include <QCoreApplication>
#include <QLocale>
#include <QQmlEngine>

namespace {
// The engine property through which serveTo publishes the state and servedTo finds it again.
constexpr char kServedState[] = "larkvaultAppState";
}

#include <functional>

// buildHolders fills library and attachmentIndex; the other pointers stay null until their getter
// is first called, and null is how the getter knows it must make one.
class AppState::Holders : public QObject {
public:
    using QObject::QObject;

    // Shared, because an export's loading function keeps its own reference and can still be held
    // after these holders are gone.
    std::shared_ptr<DatabaseLibrary> library;
    AttachmentIndexProvider *attachmentIndex = nullptr; // children of this object
    ConversationListProvider *conversations = nullptr;
    MessageListProvider *messages = nullptr;
    ExportProvider *exports = nullptr;
    SearchProvider *search = nullptr;
};

AppState::AppState(DatabaseService database, bool databaseOpened, bool demoMode,
                   ContactLookupService *contacts, FolderGrant folders, std::shared_ptr<EmojiImages> emoji,
                   AttachmentIndexing attachmentIndexing, QObject *parent)
    : QObject(parent), m_database(std::move(database)), m_databaseOpened(databaseOpened),
      m_demoMode(demoMode), m_contacts(contacts), m_folders(std::move(folders)), m_emoji(std::move(emoji)),
      m_attachmentIndexing(std::move(attachmentIndexing)),
      m_localeName(resolveLocale(QLocale::system().uiLanguages(), supportedLanguages()))
{
    // Every date and count shown or exported follows this locale.
    QLocale::setDefault(QLocale(m_localeName));
    // The handler reads m_holders when it runs, so it stops the index of the holders current at
    // quit, not those made at launch.
    connect(QCoreApplication::instance(), &QCoreApplication::aboutToQuit, this, [this] {
        // The indexer and the change check stop here; the host then waits for what is still in flight.
        m_holders->attachmentIndex->dispose();
        removeTemporaryFiles();
    });
    connect(&m_backupOpening, &BackupOpening::opened, this, [this](const QString &databasePath) {
        accessGranted(databasePath);
    });
    connect(&m_backupOpening, &BackupOpening::failed, this, &AppState::explainUnopened);
    m_attachmentActions.setTools({.open = {}, .reveal = {}, .save = m_saveDialog.asker(), .thumbnail = {}});
    // Comes last because it uses the database, contacts and indexing members and may start loading
    // conversations at once.
    buildHolders();
}

AppState::~AppState()
{
    // The holders go first: they were made with this state's members.
    delete m_holders;
    // Another state may have been served to this engine since, and its entry must stay. The
    // QPointer is null if the engine went first.
    if (m_servedEngine && AppState::servedTo(m_servedEngine) == this)
        m_servedEngine->setProperty(kServedState, QVariant());
    m_attachmentsMenu.dispose();
    m_findMenu.dispose();
    removeTemporaryFiles();
}

void AppState::serveTo(QQmlEngine *engine)
{
    engine->setProperty(kServedState, QVariant::fromValue<QObject *>(this));
    // The engine owns its image provider and keeps it when another state is served, so it is added
    // only once.
    if (!engine->imageProvider(QLatin1String(AttachmentImageProvider::kId)))
        engine->addImageProvider(QLatin1String(AttachmentImageProvider::kId), new AttachmentImageProvider);
    m_servedEngine = engine;
}

AppState *AppState::servedTo(QQmlEngine *engine)
{
    // An engine that was never served has no such property, which reads as a null pointer and
    // gives null here.
    return engine ? qobject_cast<AppState *>(engine->property(kServedState).value<QObject *>()) : nullptr;
}

void AppState::removeTemporaryFiles()
{
    if (m_cleanedUp)
        return;
    // Set before the work starts, so the destructor's call does nothing after the one at quit.
    m_cleanedUp = true;
    // The process is ending: wait for the worker so that nothing is left behind.
    ImageUtils::cleanup().waitForFinished();
    m_backupOpening.close();
}

void AppState::accessGranted(const QString &databasePath)
{
    // An empty path keeps the present database, which has now become readable.
    if (!databasePath.isEmpty())
        m_database = DatabaseService(databasePath);
    // Must be set before buildHolders, which decides by it whether to start the index and load the
    // conversations.
    m_databaseOpened = true;
    Holders *old = m_holders;
    // The old index stops before a new one is made. The local pointer is needed because
    // buildHolders overwrites m_holders.
    old->attachmentIndex->dispose();
    buildHolders();
    emit holdersChanged();
    // Views still bound to the old holders let go of them once they have rebound.
    old->deleteLater();
}

void AppState::chooseMessagesFolder()
{
    // With this as context, the continuation runs on the state's own thread, and not at all if the
    // state is destroyed first.
    m_folders.request(QStringLiteral("messages")).then(this, [this](const OptionalText &folder) {
        if (!folder)
            return;
        const LibraryPlace place = LibraryPlace::of(*folder);
        // Backups in the folder are tried first; if none can be begun, the folder's database is
        // tested instead.
        if (!place.backups.isEmpty() && openBackupFolder(*folder))
            return;
        openOrExplain(DatabaseService(place.database));
    });
}

bool AppState::openBackupFolder(const QString &folder)
{
    return m_backupOpening.begin(folder);
}

void AppState::tryAgain()
{
    openOrExplain(m_database);
}

void AppState::openOrExplain(const DatabaseService &database)
{
    // An empty text means that the database opened.
    const QString problem = database.openProblem();
    if (problem.isEmpty()) {
        accessGranted(database.dbPath());
        return;
    }
    explainUnopened(problem);
}

void AppState::explainUnopened(const QString &problem)
{
    // Stored before either signal, so that a handler reading accessProblem sees the new reason.
    m_accessProblem = problem;
    emit accessProblemChanged();
    emit messagesFolderUnreadable(problem);
}

void AppState::buildHolders()
{
    m_holders = new Holders(this);
    m_holders->library = std::make_shared<DatabaseLibrary>(m_database);
    // The contact service outlives the holders, so it is pointed at the new library before any
    // provider made here uses it.
    m_contacts->setLibraryPath(m_database.dbPath());
    m_holders->attachmentIndex = m_attachmentIndexing(m_database, m_databaseOpened);
    // The indexing function returns an object of its own making; as a child it is deleted with the
    // other holders.
    m_holders->attachmentIndex->setParent(m_holders);
    // The conversations are read from the start, while the window is still being made,
    // so that its first frame can show them.
    if (m_databaseOpened)
        conversations();
}

AttachmentIndexProvider *AppState::attachmentIndex() const
{
    return m_holders->attachmentIndex;
}

ConversationListProvider *AppState::conversations()
{
    if (!m_holders->conversations) {
        m_holders->conversations = new ConversationListProvider(m_holders->library, m_contacts, m_holders);
        connect(m_holders->conversations, &ConversationListProvider::changed, this,
                &AppState::followOpenConversation);
        // Loading waits until the pointer is set and the signal connected, because
        // followOpenConversation calls this getter again and must find the provider. Without
        // access the provider exists but loads nothing.
        if (m_databaseOpened)
            m_holders->conversations->loadConversations();
    }
    return m_holders->conversations;
}

MessageListProvider *AppState::messages()
{
    if (!m_holders->messages) {
        m_holders->messages = new MessageListProvider(m_holders->library, m_contacts, m_holders);
        connect(m_holders->messages, &MessageListProvider::changed, this, &AppState::followOpenConversation);
    }
    return m_holders->messages;
}

void AppState::followOpenConversation()
{
    // Both getters may create their provider here, so the first change in the list also makes the
    // message provider.
    const QVariantMap open = conversations()->conversation(messages()->handleIdText());
    if (open.isEmpty()) {
        m_handOff.follow(std::nullopt);
        return;
    }
    m_handOff.follow(Handle{.id = open.value(QStringLiteral("handleId")).toString(),
                            .service = open.value(QStringLiteral("service")).toString(),
                            .displayName = std::nullopt,
                            .isGroup = open.value(QStringLiteral("isGroup")).toBool()});
}

ExportProvider *AppState::exports()
{
    if (!m_holders->exports) {
        // loadAll captures the library and the contacts rather than this, so an export under way
        // keeps the library it began with even when access is granted anew.
        ExportJobSources sources{
            .loadAll =
                [library = m_holders->library, contacts = m_contacts](const ConversationRange &range,
                                                                      bool newestFirst) {
                    return library->getAllMessages(range, newestFirst, contacts);
                },
            .attachmentTexts = {},
            .chooseSaveLocation = ExportLocation::dialogChooser(m_saveDialog.asker(), m_folders),
            .emoji = m_emoji,
        };
        // Without an index, attachmentTexts stays empty.
        if (const auto &index = m_holders->attachmentIndex->index())
            sources.attachmentTexts =
                std::bind_front(&AttachmentIndexService::attachmentsForMessages, *index);
        m_holders->exports = new ExportProvider(
            messages(), std::move(sources),
            [this] {
                // Looks up the search provider only when called, and clears just the date filter.
                // With no such filter it returns a finished future, so the caller can wait in
                // either case.
                const auto range = search()->filters().dateRange();
                return range ? search()->removeFilter(*range) : QtFuture::makeReadyFuture();
            },
            m_holders);
    }
    return m_holders->exports;
}

SearchProvider *AppState::search()
{
    if (!m_holders->search) {
        // Without an index, search is made with no attachment finder.
        const auto &index = m_holders->attachmentIndex->index();
        m_holders->search = new SearchProvider(
            m_holders->library,
            index ? std::optional<AttachmentFinder>(AttachmentFinder::over(AttachmentSearch(*index)))
                  : std::nullopt,
            m_holders);
    }
    return m_holders->search;
}

QStringList AppState::supportedLanguages()
{
    // The languages Qt's own controls are translated into.
    return {QStringLiteral("en"), QStringLiteral("ar"), QStringLiteral("bg"), QStringLiteral("ca"),
            QStringLiteral("cs"), QStringLiteral("da"), QStringLiteral("de"), QStringLiteral("es"),
            QStringLiteral("fa"), QStringLiteral("fi"), QStringLiteral("fr"), QStringLiteral("gd"),
            QStringLiteral("he"), QStringLiteral("hr"), QStringLiteral("hu"), QStringLiteral("it"),
            QStringLiteral("ja"), QStringLiteral("ko"), QStringLiteral("lv"), QStringLiteral("nl"),
            QStringLiteral("nn"), QStringLiteral("pl"), QStringLiteral("pt"), QStringLiteral("ru"),
            QStringLiteral("sk"), QStringLiteral("tr"), QStringLiteral("uk"), QStringLiteral("zh")};
}

// The order of preferred decides, not that of supportedLanguages: with this application's list,
// "sv-SE" then "de-CH" gives "de_CH", as "sv" is not offered.
QString AppState::resolveLocale(const QStringList &preferred, const QStringList &supportedLanguages)
{
    // QLocale knows the deprecated codes ("iw", "in", …) by their current names.
    const auto languageOf = [](const QString &name) {
        return QLocale::languageToCode(
            QLocale(QString(name).replace(QLatin1Char('-'), QLatin1Char('_'))).language());
    };
    // Both sides go through languageOf, so that old and current codes compare equal: "iw-IL"
    // matches "he" and gives "he_IL".
    QStringList supported;
    for (const QString &language : supportedLanguages)
        supported.append(languageOf(language));
    for (const QString &name : preferred) {
        const QString language = languageOf(name);
        if (!supported.contains(language))
            continue;
        const QStringList parts =
            QString(name).replace(QLatin1Char('-'), QLatin1Char('_')).split(QLatin1Char('_'));
        // The country is the two-letter or three-digit part, after any script.
        for (const QString &part : parts.mid(1)) {
            // "zh-Hant-TW" skips the four-letter script and gives "zh_TW", and "es-419" gives
            // "es_419"; "zh-Hans" has no country and falls through to plain "zh".
            if ((part.size() == 2 && part.at(0).isLetter()) || (part.size() == 3 && part.at(0).isDigit()))
                return language + QLatin1Char('_') + part.toUpper();
        }
        return language;
    }
    return supported.isEmpty() ? QStringLiteral("en") : supported.first();
}
