#pragma once

#include "delay_timer.h"
#include "services/export/export_request.h"

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <chrono>
#include <functional>
#include <memory>

// How the last export started from the window ended, as the window shows it:
// "Export cancelled" for a few seconds, the saved file with its digest until the user
// closes it, or the dialog of a refused or failed export. Opens the saved file, its
// folder and the export folder on the desktop. UI thread.
class ExportOutcome : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the export holder")
    // "", "cancelled", "saved", "refused" or "failed".
    Q_PROPERTY(QString kind READ kind NOTIFY changed)
    Q_PROPERTY(QString notice READ notice NOTIFY changed)
    Q_PROPERTY(QString path READ path NOTIFY changed)
    Q_PROPERTY(QString savedText READ savedText NOTIFY changed)
    Q_PROPERTY(QString digest READ digest NOTIFY changed)
    Q_PROPERTY(QString problemTitle READ problemTitle NOTIFY changed)
    Q_PROPERTY(QString problemText READ problemText NOTIFY changed)
public:
    static constexpr std::chrono::seconds kCancelledShownFor{8};

    // Hands a file or folder to the desktop.
    using Launch = std::function<void(const QString &)>;
    struct Desktop {
        Launch open;
        Launch reveal;
    };

    explicit ExportOutcome(QObject *parent = nullptr);

    void show(const ExportResult &result);
    // The prompt before an export was answered with Cancel.
    Q_INVOKABLE void showCancelled() { show(ExportResult::cancelled()); }
    Q_INVOKABLE void dismiss();

    Q_INVOKABLE void openExport() const;
    Q_INVOKABLE void showInFolder() const;
    // The folder of the last export, else Documents; for the header's folder button.
    Q_INVOKABLE void openExportFolder() const;

    // "saved", "cancelled", "refused" or "failed".
    static QString statusName(ExportResult::Status status);

    void useTimer(std::unique_ptr<DelayTimer> timer);
    void useDesktop(Desktop desktop) { m_desktop = std::move(desktop); }

    QString kind() const;
    QString notice() const;
    const QString &path() const { return m_result.path; }
    QString savedText() const;
    QString digest() const;
    QString problemTitle() const;
    QString problemText() const;

signals:
    void changed();

private:
    bool is(ExportResult::Status status) const { return m_shown && m_result.status == status; }

    std::unique_ptr<DelayTimer> m_timer = std::make_unique<QtDelayTimer>();
    Desktop m_desktop;
    ExportResult m_result;
    bool m_shown = false;
};
