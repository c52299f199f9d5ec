#include "shell/headless_capture.h"

#include "shell/keys_dump.h"

#include <QCoreApplication>
#include <QFile>
#include <QQuickItem>
#include <QQuickWindow>

#include <cstdio>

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
        if (m_armed && !m_taken && m_window->contentItem() && !m_window->contentItem()->childItems().isEmpty())
            capture();
    });
}

void HeadlessCapture::arm()
{
    m_armed = true;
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
