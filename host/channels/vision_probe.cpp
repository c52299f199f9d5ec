#include "vision_probe.h"

#include "binary_messenger.h"
#include "channel_registry.h"
#include "method_channel.h"

#include <QCoreApplication>
#include <QFileInfo>

#include <cstdio>
#include <cstring>

using embedding::EncodableMap;
using embedding::EncodableValue;
using embedding::MethodResult;

namespace {

void printRecognition(const QString &heading, const EncodableValue &result)
{
    const auto *observations = result.find("observations");
    const auto *lines = observations ? observations->toList() : nullptr;
    std::printf("%s: %lld x %lld pixels, %zu lines, %.0f ms\n", qPrintable(heading),
                static_cast<long long>(result.find("width")->toInt().value_or(0)),
                static_cast<long long>(result.find("height")->toInt().value_or(0)),
                lines ? lines->size() : 0, result.find("milliseconds")->toDouble().value_or(0));
    if (!lines)
        return;
    for (const EncodableValue &line : *lines) {
        std::printf("  %.2f  %s\n", line.find("confidence")->toDouble().value_or(0),
                    qPrintable(line.find("text")->toText().value_or(QString())));
    }
}

} // namespace

namespace VisionProbe {

std::optional<QString> requestedFile(int argc, char **argv)
{
    for (int i = 1; i + 1 < argc; ++i) {
        if (std::strcmp(argv[i], "--probe-vision") == 0)
            return QString::fromLocal8Bit(argv[i + 1]);
    }
    return std::nullopt;
}

int run(const QString &file)
{
    embedding::LocalMessenger messenger;
    ChannelRegistry channels(&messenger);
    const QString path = QFileInfo(file).absoluteFilePath();
    const bool pdf = path.endsWith(QLatin1String(".pdf"), Qt::CaseInsensitive);
    // The same requests the attachment reader sends.
    const auto future
        = embedding::MethodChannel(&messenger, QString::fromLatin1(ChannelRegistry::kVision))
              .invokeMethod(pdf ? QStringLiteral("recognizePdfPages") : QStringLiteral("recognize"),
                            pdf ? EncodableMap{{"path", path}, {"dpi", 200.0}}
                                : EncodableMap{{"path", path},
                                               {"level", "accurate"},
                                               {"languageCorrection", false}});
    while (!future.isFinished())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);

    const MethodResult result = future.result();
    if (!result.successValue()) {
        std::fprintf(stderr, "Larkvault: no text could be read from %s\n", qPrintable(file));
        return 1;
    }
    if (!pdf) {
        printRecognition(file, result.value);
        return 0;
    }
    for (const EncodableValue &page : *result.value.find("pages")->toList()) {
        printRecognition(QStringLiteral("%1, page %2").arg(file).arg(page.find("page")->toInt().value_or(0) + 1),
                         page);
    }
    return 0;
}

} // namespace VisionProbe
