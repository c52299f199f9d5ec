#include "providers/attachment_actions.h"

#include "providers/settled.h"
#include "services/platform/desktop_tools.h"
#include "services/platform/image_utils.h"
#include "shell/app_state.h"

#include <QDebug>
#include <QFile>
#include <QFileInfo>
#include <QQmlEngine>
#include <QUrl>

namespace {

QString lastPart(const QString &path)
{
    return path.section(QLatin1Char('/'), -1);
}

} // namespace

AttachmentActions::AttachmentActions(QObject *parent)
    : QObject(parent),
      m_tools{.open = [](const QString &target) { DesktopTools::open(target); },
              .reveal = [](const QString &path) { DesktopTools::reveal(path); },
              .save = {},
              .thumbnail = [](const QString &) { return QtFuture::makeReadyFuture(std::optional<QString>()); }},
      m_timer(std::make_unique<QtDelayTimer>()), m_thumbnailTimer(std::make_unique<QtDelayTimer>())
{
}

AttachmentActions *AttachmentActions::create(QQmlEngine *engine, QJSEngine *)
{
    if (AppState *state = AppState::servedTo(engine)) {
        QJSEngine::setObjectOwnership(state->attachmentActions(), QJSEngine::CppOwnership);
        return state->attachmentActions();
    }
    return new AttachmentActions(nullptr);
}

void AttachmentActions::setTools(Tools tools)
{
    if (tools.open)
        m_tools.open = std::move(tools.open);
    if (tools.reveal)
        m_tools.reveal = std::move(tools.reveal);
    if (tools.save)
        m_tools.save = std::move(tools.save);
    if (tools.thumbnail)
        m_tools.thumbnail = std::move(tools.thumbnail);
}

bool AttachmentActions::exists(const QString &path)
{
    if (!path.isEmpty() && QFileInfo(path).isFile())
        return true;
    showNotice(QStringLiteral("That attachment is no longer on this computer.\n") + path, {});
    m_timer->start(kMissingNoticeTime, [this] { dismissNotice(); });
    return false;
}

void AttachmentActions::showNotice(const QString &text, const QString &savedCopy)
{
    m_timer->cancel();
    m_notice = text;
    m_savedCopy = savedCopy;
    emit noticeChanged();
}

void AttachmentActions::run(const QString &command, const QString &path)
{
    if (command == QLatin1String("open"))
        open(path);
    else if (command == QLatin1String("quicklook"))
        preview(path);
    else if (command == QLatin1String("reveal"))
        reveal(path);
    else if (command == QLatin1String("save"))
        continueOn(saveCopy(path), this, [this](const QFuture<std::optional<QString>> &saved) {
            if (saved.resultCount() > 0 && saved.result())
                showNotice(QStringLiteral("Saved to ") + *saved.result(), *saved.result());
        });
}

void AttachmentActions::open(const QString &path)
{
    if (exists(path))
        m_tools.open(path);
}

void AttachmentActions::reveal(const QString &path)
{
    if (exists(path))
        m_tools.reveal(path);
}

void AttachmentActions::openLink(const QString &url)
{
    const QUrl address(url);
    // Only web addresses: a message's text must not open local files or programs.
    if (address.scheme() == QLatin1String("https") || address.scheme() == QLatin1String("http"))
        m_tools.open(address.toString(QUrl::FullyEncoded));
}

QFuture<std::optional<QString>> AttachmentActions::saveCopy(const QString &path)
{
    if (!exists(path) || !m_tools.save)
        return QtFuture::makeReadyFuture(std::optional<QString>());
    return continueOn(
        m_tools.save(lastPart(path), std::nullopt, {}), this,
        [path](const QFuture<std::optional<QString>> &answer) -> std::optional<QString> {
            const std::optional<QString> chosen = answer.resultCount() > 0 ? answer.result() : std::nullopt;
            if (!chosen)
                return std::nullopt;
            // The dialog already asked before replacing a file of that name.
            if (QFileInfo::exists(*chosen))
                QFile::remove(*chosen);
            if (!QFile::copy(path, *chosen)) {
                qWarning().noquote() << "AttachmentActions: could not save a copy";
                return std::nullopt;
            }
            return chosen;
        });
}

void AttachmentActions::dismissNotice()
{
    m_timer->cancel();
    if (m_notice.isEmpty())
        return;
    m_notice.clear();
    m_savedCopy.clear();
    emit noticeChanged();
}

void AttachmentActions::triggerNoticeAction()
{
    const QString copy = m_savedCopy;
    dismissNotice();
    if (!copy.isEmpty())
        open(copy);
}

QString AttachmentActions::imageSource(const QString &path)
{
    return QStringLiteral("image://attachments/") + QString::fromLatin1(QUrl::toPercentEncoding(path));
}

void AttachmentActions::preview(const QString &path)
{
    if (!exists(path))
        return;
    const quint64 request = ++m_previews;
    m_previewPath = path;
    if (ImageUtils::isImagePath(path)) {
        m_previewLoading = false;
        m_previewSource = imageSource(path);
        emit previewChanged();
        return;
    }
    m_previewLoading = true;
    m_previewSource.clear();
    emit previewChanged();
    m_thumbnailTimer->start(kThumbnailLimit, [this, request] {
        if (request == m_previews && m_previewLoading)
            showPreviewSource(std::nullopt);
    });
    continueOn(m_tools.thumbnail(path), this, [this, request](const QFuture<std::optional<QString>> &source) {
        if (request == m_previews && m_previewLoading)
            showPreviewSource(source.resultCount() > 0 ? source.result() : std::nullopt);
    });
}

void AttachmentActions::showPreviewSource(const std::optional<QString> &source)
{
    m_thumbnailTimer->cancel();
    m_previewLoading = false;
    m_previewSource = source.value_or(QString());
    emit previewChanged();
}

void AttachmentActions::closePreview()
{
    ++m_previews;
    m_thumbnailTimer->cancel();
    if (m_previewPath.isEmpty())
        return;
    m_previewPath.clear();
    m_previewLoading = false;
    m_previewSource.clear();
    emit previewChanged();
}

QString AttachmentActions::previewName() const
{
    return lastPart(m_previewPath);
}
