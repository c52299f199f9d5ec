#include "export_outcome.h"

#include "services/export/export_location.h"
#include "services/platform/desktop_tools.h"

ExportOutcome::ExportOutcome(QObject *parent)
    : QObject(parent), m_desktop{.open = [](const QString &target) { DesktopTools::open(target); },
                                 .reveal = [](const QString &path) { DesktopTools::reveal(path); }}
{
}

void ExportOutcome::show(const ExportResult &result)
{
    m_timer->cancel();
    m_result = result;
    m_shown = true;
    if (result.status == ExportResult::Status::cancelled)
        m_timer->start(kCancelledShownFor, [this] { dismiss(); });
    emit changed();
}

void ExportOutcome::dismiss()
{
    m_timer->cancel();
    if (!m_shown)
        return;
    m_shown = false;
    emit changed();
}

void ExportOutcome::openExport() const
{
    if (is(ExportResult::Status::saved))
        m_desktop.open(m_result.path);
}

void ExportOutcome::showInFolder() const
{
    if (is(ExportResult::Status::saved))
        m_desktop.reveal(m_result.path);
}

void ExportOutcome::openExportFolder() const
{
    m_desktop.open(ExportLocation::exportFolder());
}

void ExportOutcome::useTimer(std::unique_ptr<DelayTimer> timer)
{
    m_timer->cancel();
    m_timer = std::move(timer);
}

QString ExportOutcome::kind() const
{
    return m_shown ? statusName(m_result.status) : QString();
}

QString ExportOutcome::statusName(ExportResult::Status status)
{
    switch (status) {
    case ExportResult::Status::saved:
        return QStringLiteral("saved");
    case ExportResult::Status::cancelled:
        return QStringLiteral("cancelled");
    case ExportResult::Status::refused:
        return QStringLiteral("refused");
    case ExportResult::Status::failed:
        return QStringLiteral("failed");
    }
    return {};
}

QString ExportOutcome::notice() const
{
    return is(ExportResult::Status::cancelled) ? QStringLiteral("Export cancelled") : QString();
}

QString ExportOutcome::savedText() const
{
    return is(ExportResult::Status::saved) ? QStringLiteral("Saved to ") + m_result.path : QString();
}

QString ExportOutcome::digest() const
{
    return is(ExportResult::Status::saved) ? m_result.sha256 : QString();
}

QString ExportOutcome::problemTitle() const
{
    if (is(ExportResult::Status::refused))
        return QStringLiteral("Choose another folder");
    if (is(ExportResult::Status::failed))
        return QStringLiteral("Export Failed");
    return {};
}

QString ExportOutcome::problemText() const
{
    return is(ExportResult::Status::refused) || is(ExportResult::Status::failed) ? m_result.error : QString();
}
