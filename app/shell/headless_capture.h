#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QString>

class QQuickWindow;

// A headless run: once the window shows what was asked (see arm()), the next frame is
// saved as a picture (LVT_SCREENSHOT), its interface keys are written (LVT_KEYS_DUMP),
// and with --quit-after-first-frame or a screenshot the window closes.
class HeadlessCapture : public QObject {
    Q_OBJECT
public:
    struct Request {
        bool quit = false;
        QString screenshot; // a PNG file
        QString keysDump;   // a file of JSON lines

        bool any() const { return quit || !screenshot.isEmpty() || !keysDump.isEmpty(); }
        static Request fromProcess();
    };

    HeadlessCapture(QQuickWindow *window, Request request);

    // From now on, the next frame that shows a root item is the one captured.
    void arm();

private:
    void capture();

    QQuickWindow *m_window;
    Request m_request;
    bool m_armed = false;
    bool m_taken = false;
    QElapsedTimer m_sinceArmed;
};
