#pragma once

#include <QImage>
#include <QRectF>
#include <QString>

#include <optional>
#include <vector>

// One recognised line of text.
struct RecognizedLine {
    QString text;
    double confidence = 0; // 0...1
    QRectF box;            // normalised to 0...1, origin at the top-left
};

struct Recognition {
    std::vector<RecognizedLine> lines;
    double milliseconds = 0; // time spent recognising, monotonic clock
};

// English text recognition with Tesseract's LSTM engine. Each thread keeps its
// own engines (starting one takes a while), so calls on different threads share
// nothing.
class TextRecognizer {
public:
    enum class Level { Accurate, Fast };

    // Recognises an upright image; nothing when the engine cannot start or the
    // image is empty.
    static std::optional<Recognition> recognize(const QImage &image, Level level,
                                                bool languageCorrection);
};
