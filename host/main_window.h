#pragma once

#include <QQuickView>
#include <QRect>

#include <optional>

// The single main window: a QML view that keeps at least 1050 x 600 and remembers
// its frame between runs (the desktop's stand-in for restorable window state).
class MainWindow : public QQuickView {
public:
    static constexpr int kMinimumWidth = 1050;
    static constexpr int kMinimumHeight = 600;

    MainWindow();
    ~MainWindow() override;

    // Grows a saved frame that is too small to the minimum, keeping its origin.
    static QRect fitToMinimum(const QRect &frame);

private:
    // Absent without a home folder: the frame is then not remembered.
    static std::optional<QString> geometryFile();
    void restoreGeometry();
    void saveGeometry() const;
};
