#pragma once

#include "providers/attachment_index_provider.h"
#include "providers/conversation_list_provider.h"
#include "providers/export_provider.h"
#include "providers/attachment_actions.h"
#include "providers/backup_opening.h"
#include "providers/export_save_dialog.h"
#include "providers/hand_off.h"
#include "providers/message_list_provider.h"
#include "providers/search_provider.h"
#include "services/library/database_service.h"
#include "services/platform/folder_grant.h"
#include "shell/menu_actions.h"
#include "shell/recent_exports_menu.h"

#include <QObject>
#include <QPointer>
#include <QQmlEngine>
#include <QStringList>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <memory>

class ContactLookupService;
class EmojiImages;

// The running application's long-lived state: the database in use, the menu
// actions, the recent-exports list, the export save dialog, and the state holders
// the screens share. The holders belong to the current access state: when access is
// granted they are thrown away and made again for the readable database. The
// conversation list, open conversation, its exports and search are made on first
// use; the attachment index holder at once (started only with access). UI thread.
class AppState : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the launch")
    Q_PROPERTY(bool databaseOpened READ databaseOpened NOTIFY holdersChanged)
    Q_PROPERTY(QString databasePath READ databasePath NOTIFY holdersChanged)
    Q_PROPERTY(QString accessProblem READ accessProblem NOTIFY accessProblemChanged)
    Q_PROPERTY(bool demoMode READ demoMode CONSTANT)
    Q_PROPERTY(QString localeName READ localeName CONSTANT)
    Q_PROPERTY(ConversationListProvider *conversations READ conversations NOTIFY holdersChanged)
    Q_PROPERTY(AttachmentIndexProvider *attachmentIndex READ attachmentIndex NOTIFY holdersChanged)
    Q_PROPERTY(MessageListProvider *messages READ messages NOTIFY holdersChanged)
    Q_PROPERTY(ExportProvider *exports READ exports NOTIFY holdersChanged)
    Q_PROPERTY(SearchProvider *search READ search NOTIFY holdersChanged)
    Q_PROPERTY(AttachmentsMenuAction *attachmentsMenu READ attachmentsMenu CONSTANT)
    Q_PROPERTY(FindMenuAction *findMenu READ findMenu CONSTANT)
    Q_PROPERTY(RecentExportsMenu *recentExports READ recentExports CONSTANT)
    Q_PROPERTY(ExportSaveDialog *saveDialog READ saveDialog CONSTANT)
    Q_PROPERTY(HandOff *handOff READ handOff CONSTANT)
    Q_PROPERTY(AttachmentActions *attachmentActions READ attachmentActions CONSTANT)
    Q_PROPERTY(BackupOpening *backupOpening READ backupOpening CONSTANT)
public:
    // Makes the attachment index holder for a database, started or not.
    using AttachmentIndexing = std::function<AttachmentIndexProvider *(const DatabaseService &, bool start)>;

    // contacts is shared and outlives this state; emoji draws the emoji of PDF exports.
    AppState(DatabaseService database, bool databaseOpened, bool demoMode, ContactLookupService *contacts,
             FolderGrant folders, std::shared_ptr<EmojiImages> emoji, AttachmentIndexing attachmentIndexing,
             QObject *parent = nullptr);
    ~AppState() override;

    // Makes this state the one whose menu holders the engine's QML singletons are.
    void serveTo(QQmlEngine *engine);
    // The state served to the engine, if any.
    static AppState *servedTo(QQmlEngine *engine);

    // From the permission screen once the library can be read; a path replaces the database.
    Q_INVOKABLE void accessGranted(const QString &databasePath = {});
    // Lets the user choose the Messages folder (the "messages" grant); switches to its
    // chat.db when that can be read, else signals messagesFolderUnreadable with the
    // reason. Choosing nothing changes nothing.
    Q_INVOKABLE void chooseMessagesFolder();
    // A phone backup (or a folder of them) given at start-up or chosen: picked, asked
    // for its password and opened by the backup opening, which then grants access.
    bool openBackupFolder(const QString &folder);
    // Records why no library could be opened and signals messagesFolderUnreadable; the
    // permission screen also shows a reason recorded before it appeared.
    void explainUnopened(const QString &problem);
    // Tests the database in use again; switches to it when it can be read, else signals
    // messagesFolderUnreadable with the reason.
    Q_INVOKABLE void tryAgain();

    bool databaseOpened() const { return m_databaseOpened; }
    QString databasePath() const { return m_database.dbPath(); }
    // Why the last attempt to open a library failed; empty before any failure.
    const QString &accessProblem() const { return m_accessProblem; }
    bool demoMode() const { return m_demoMode; }
    const QString &localeName() const { return m_localeName; }
    ConversationListProvider *conversations();
    AttachmentIndexProvider *attachmentIndex() const;
    MessageListProvider *messages();
    ExportProvider *exports();
    SearchProvider *search();
    AttachmentsMenuAction *attachmentsMenu() { return &m_attachmentsMenu; }
    FindMenuAction *findMenu() { return &m_findMenu; }
    RecentExportsMenu *recentExports() { return &m_recentExports; }
    ExportSaveDialog *saveDialog() { return &m_saveDialog; }
    HandOff *handOff() { return &m_handOff; }
    AttachmentActions *attachmentActions() { return &m_attachmentActions; }
    BackupOpening *backupOpening() { return &m_backupOpening; }

    // Languages the application offers, English first (the fallback).
    static QStringList supportedLanguages();
    // The first preferred locale whose language is supported, with its country kept
    // ("de_CH"), else the first supported language. Deprecated codes count as their
    // replacements.
    static QString resolveLocale(const QStringList &preferred, const QStringList &supportedLanguages);

signals:
    void holdersChanged();
    void messagesFolderUnreadable(const QString &reason);
    void accessProblemChanged();

private:
    // Everything made for one access state, deleted together.
    class Holders;

    void buildHolders();
    // Switches to the database when it opens, else records and signals why not.
    void openOrExplain(const DatabaseService &database);
    void removeTemporaryFiles();
    // The reply command follows the conversation that is open.
    void followOpenConversation();

    DatabaseService m_database;
    bool m_databaseOpened;
    bool m_demoMode;
    ContactLookupService *m_contacts;
    FolderGrant m_folders;
    std::shared_ptr<EmojiImages> m_emoji;
    AttachmentIndexing m_attachmentIndexing;
    QString m_localeName;
    QString m_accessProblem;
    AttachmentsMenuAction m_attachmentsMenu{nullptr};
    FindMenuAction m_findMenu{nullptr};
    RecentExportsMenu m_recentExports;
    ExportSaveDialog m_saveDialog;
    HandOff m_handOff{nullptr};
    AttachmentActions m_attachmentActions{nullptr};
    BackupOpening m_backupOpening{nullptr};
    Holders *m_holders = nullptr; // a child of this state
    QPointer<QQmlEngine> m_servedEngine;
    bool m_cleanedUp = false;
};
