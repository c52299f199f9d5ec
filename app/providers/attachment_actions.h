#pragma once

#include "providers/delay_timer.h"
#include "services/export/export_location.h"

#include <QFuture>
#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <memory>
#include <optional>

class QQmlEngine;
class QJSEngine;

// What the user can do with a message's attachment: open it with the desktop's
// application, show it in its folder, save a copy, or look at it in the preview panel.
// Every action first checks that the file is still there and says so when it is not;
// attachments are only read. The notice line and the preview panel show this holder's
// state. UI thread. In QML the singleton AttachmentActions is the application state's.
class AttachmentActions : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(QString notice READ notice NOTIFY noticeChanged)
    Q_PROPERTY(QString noticeAction READ noticeAction NOTIFY noticeChanged)
    Q_PROPERTY(QString previewPath READ previewPath NOTIFY previewChanged)
    Q_PROPERTY(QString previewName READ previewName NOTIFY previewChanged)
    Q_PROPERTY(bool previewLoading READ previewLoading NOTIFY previewChanged)
    Q_PROPERTY(QString previewSource READ previewSource NOTIFY previewChanged)
public:
    static constexpr std::chrono::milliseconds kMissingNoticeTime{6000};
    static constexpr std::chrono::milliseconds kThumbnailLimit{5000};

    // The desktop's side of the actions; tests replace them.
    struct Tools {
        std::function<void(const QString &)> open;   // a file or an address
        std::function<void(const QString &)> reveal; // a file, selected in its folder
        SaveDialog save;                             // suggested name, folder, types
        // A picture of a file that is not a picture (the first page of a PDF), as an
        // image source; none when there is none.
        std::function<QFuture<std::optional<QString>>(const QString &)> thumbnail;
    };

    explicit AttachmentActions(QObject *parent);
    static AttachmentActions *create(QQmlEngine *engine, QJSEngine *);

    // Unset tools keep the desktop's.
    void setTools(Tools tools);
    void setTimer(std::unique_ptr<DelayTimer> timer) { m_timer = std::move(timer); }
    void setThumbnailTimer(std::unique_ptr<DelayTimer> timer) { m_thumbnailTimer = std::move(timer); }

    // "open", "quicklook", "save", "reveal"; anything else does nothing.
    Q_INVOKABLE void run(const QString &command, const QString &path);
    Q_INVOKABLE void open(const QString &path);
    Q_INVOKABLE void reveal(const QString &path);
    Q_INVOKABLE void preview(const QString &path);
    // The saved copy's path, or none (missing file, cancelled, copy failed).
    QFuture<std::optional<QString>> saveCopy(const QString &path);
    // A web address from a message's text or a shared link.
    Q_INVOKABLE void openLink(const QString &url);

    Q_INVOKABLE void dismissNotice();
    // The notice's action: "Open" opens the saved copy.
    Q_INVOKABLE void triggerNoticeAction();
    Q_INVOKABLE void closePreview();

    // The image source of a picture attachment, decoded off the UI thread.
    Q_INVOKABLE static QString imageSource(const QString &path);

    const QString &notice() const { return m_notice; }
    QString noticeAction() const { return m_savedCopy.isEmpty() ? QString() : QStringLiteral("Open"); }
    const QString &previewPath() const { return m_previewPath; }
    QString previewName() const;
    bool previewLoading() const { return m_previewLoading; }
    const QString &previewSource() const { return m_previewSource; }

signals:
    void noticeChanged();
    void previewChanged();

private:
    bool exists(const QString &path);
    void showNotice(const QString &text, const QString &savedCopy);
    void showPreviewSource(const std::optional<QString> &source);

    Tools m_tools;
    std::unique_ptr<DelayTimer> m_timer;
    std::unique_ptr<DelayTimer> m_thumbnailTimer;
    QString m_notice;
    QString m_savedCopy;
    QString m_previewPath;
    bool m_previewLoading = false;
    QString m_previewSource;
    quint64 m_previews = 0; // answers for an earlier preview are dropped
};
