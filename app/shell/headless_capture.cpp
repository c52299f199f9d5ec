#include "shell/headless_capture.h"

#include "shell/keys_dump.h"

#include <QCoreApplication>
#include <QFile>
#include <QQuickItem>
#include <QQuickWindow>

#include <algorithm>
#include <cstdio>

namespace {

constexpr qint64 kPictureWaitMs = 5000;

// A picture still being decoded (Image.Loading) in a shown part of the item; the image
// itself may be hidden behind its loading box until it is ready.
bool pictureLoading(const QQuickItem *item)
{
    const QList<QQuickItem *> children = item->childItems();
    return std::any_of(children.cbegin(), children.cend(), [](const QQuickItem *child) {
        if (child->inherits("QQuickImageBase") && child->property("status").toInt() == 2)
            return true;
        return child->isVisible() && pictureLoading(child);
    });
}

} // namespace

HeadlessCapture::Request HeadlessCapture::Request::fromProcess()
{
    return {QCoreApplication::arguments().contains(QStringLiteral("--quit-after-first-frame"))
                || !qEnvironmentVariableIsEmpty("LVT_QUIT_AFTER_FIRST_FRAME"),
            qEnvironmentVariable("LVT_SCREENSHOT"), qEnvironmentVariable("LVT_KEYS_DUMP")};
}

HeadlessCapture::HeadlessCapture(QQuickWindow *window, Request request)
    : QObject(window), m_window(window), m_request(std::move(request))
{
    // The swap may be reported from the render thread; the capture runs on this one.
    connect(window, &QQuickWindow::frameSwapped, this, [this] {
        if (!m_armed || m_taken || !m_window->contentItem() || m_window->contentItem()->childItems().isEmpty())
            return;
        // Pictures are decoded off this thread and arrive a few frames later: a capture
        // waits for them (for a few seconds at most) rather than show their loading boxes.
        if (pictureLoading(m_window->contentItem()) && m_sinceArmed.elapsed() < kPictureWaitMs) {
            m_window->update();
            return;
        }
        capture();
    });
}

void HeadlessCapture::arm()
{
    m_armed = true;
    m_sinceArmed.start();
    m_window->update();
}

void HeadlessCapture::capture()
{
    // Grabbing renders a frame of its own, which swaps again.
    m_taken = true;
    if (!m_request.keysDump.isEmpty()) {
        QFile file(m_request.keysDump);
        if (!file.open(QIODevice::WriteOnly) || file.write(KeysDump::lines(m_window)) < 0)
            std::fprintf(stderr, "Larkvault: could not write the interface keys\n");
    }
    if (!m_request.screenshot.isEmpty() && !m_window->grabWindow().save(m_request.screenshot))
        std::fprintf(stderr, "Larkvault: could not save the screenshot\n");
    if (m_request.quit || !m_request.screenshot.isEmpty())
        m_window->close(); // as a person quits: closing the window ends the event loop
}
