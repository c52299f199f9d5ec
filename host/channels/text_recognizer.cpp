#include "text_recognizer.h"

#include <QDebug>
#include <QElapsedTimer>
#include <QPainter>

#include <tesseract/baseapi.h>
#include <tesseract/resultiterator.h>

#include <omp.h>

#include <algorithm>
#include <memory>
#include <string>

namespace {

// Images larger than this are halved for the fast level.
constexpr int kFastMaxSide = 2000;

struct EngineDeleter {
    void operator()(tesseract::TessBaseAPI *api) const
    {
        api->End();
        delete api;
    }
};
using Engine = std::unique_ptr<tesseract::TessBaseAPI, EngineDeleter>;

Engine startEngine(bool languageCorrection)
{
    // Tesseract's worker teams are several times slower than one thread on a
    // shared machine, and several recognitions already run side by side. The
    // setting belongs to the calling thread, so it is made here, per worker.
    omp_set_max_active_levels(0);

    // The dictionaries are the language correction; they can only be chosen
    // when the engine starts.
    const std::string load = languageCorrection ? "1" : "0";
    const std::vector<std::string> names{"load_system_dawg", "load_freq_dawg"};
    const std::vector<std::string> values{load, load};
    Engine api(new tesseract::TessBaseAPI);
    if (api->Init(nullptr, "eng", tesseract::OEM_LSTM_ONLY, nullptr, 0, &names, &values, false)
        != 0) {
        qWarning("TextRecognizer: could not start Tesseract with English data");
        return nullptr;
    }
    // Tesseract's progress notes would otherwise go to the console.
    api->SetVariable("debug_file", "/dev/null");
    return api;
}

tesseract::TessBaseAPI *engineFor(bool languageCorrection)
{
    thread_local Engine engines[2];
    thread_local bool tried[2] = {false, false};
    const int slot = languageCorrection ? 1 : 0;
    if (!tried[slot]) {
        tried[slot] = true;
        engines[slot] = startEngine(languageCorrection);
    }
    return engines[slot].get();
}

QImage prepared(const QImage &image, TextRecognizer::Level level)
{
    QImage grey = image;
    if (grey.hasAlphaChannel()) {
        // Transparent pixels would otherwise read as black.
        QImage onWhite(grey.size(), QImage::Format_RGB32);
        onWhite.fill(Qt::white);
        QPainter(&onWhite).drawImage(0, 0, grey);
        grey = onWhite;
    }
    if (level == TextRecognizer::Level::Fast
        && std::max(grey.width(), grey.height()) > kFastMaxSide)
        grey = grey.scaled(grey.size() / 2, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    // Grey input halves Tesseract's thresholding time against colour.
    return grey.convertToFormat(QImage::Format_Grayscale8);
}

QString lineText(tesseract::ResultIterator &it)
{
    std::unique_ptr<char[]> utf8(it.GetUTF8Text(tesseract::RIL_TEXTLINE));
    return utf8 ? QString::fromUtf8(utf8.get()).trimmed() : QString();
}

} // namespace

std::optional<Recognition> TextRecognizer::recognize(const QImage &image, Level level,
                                                     bool languageCorrection)
{
    if (image.isNull())
        return std::nullopt;
    tesseract::TessBaseAPI *api = engineFor(languageCorrection);
    if (!api)
        return std::nullopt;

    const QImage grey = prepared(image, level);
    QElapsedTimer clock;
    clock.start();
    api->SetImage(grey.constBits(), grey.width(), grey.height(), 1,
                  static_cast<int>(grey.bytesPerLine()));
    const bool ok = api->Recognize(nullptr) == 0;
    Recognition result;
    if (ok) {
        std::unique_ptr<tesseract::ResultIterator> it(api->GetIterator());
        const double w = grey.width();
        const double h = grey.height();
        if (it) {
            do {
                const QString text = lineText(*it);
                int x1 = 0, y1 = 0, x2 = 0, y2 = 0;
                if (text.isEmpty() || !it->BoundingBox(tesseract::RIL_TEXTLINE, &x1, &y1, &x2, &y2))
                    continue;
                const double confidence
                    = std::clamp(it->Confidence(tesseract::RIL_TEXTLINE) / 100.0, 0.0, 1.0);
                result.lines.push_back(
                    {text, confidence, QRectF(x1 / w, y1 / h, (x2 - x1) / w, (y2 - y1) / h)});
            } while (it->Next(tesseract::RIL_TEXTLINE));
        }
    }
    api->Clear();
    if (!ok)
        return std::nullopt;
    result.milliseconds = clock.nsecsElapsed() / 1e6;
    return result;
}
