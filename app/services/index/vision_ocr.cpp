/*
 * Sends a photo's path to the host and turns the reply into recognised lines with confidences.
 * recognize() makes the call, observationsOf() filters the reply into typed observations, and
 * OcrResult derives the joined text and lowest confidence from them. A failed call comes back as
 * an absent result, which differs from a present result without lines.
 */
#include "services/index/vision_ocr.h"

#include "method_channel.h"

#include <QDebug>
#include <QStringList>

#include <algorithm>

using embedding::EncodableMap;
using embedding::EncodableValue;

const QString VisionOcr::kChannel = QStringLiteral("com.larkvault.app/vision");

QString OcrResult::text() const
{
    QStringList lines;
    for (const auto &observation : observations)
        lines.append(observation.text);
    return lines.join(QLatin1Char('\n'));
}

std::optional<double> OcrResult::lowestConfidence() const
{
    // min_element answers the end iterator for an empty list, and that must not be dereferenced.
    if (observations.isEmpty())
        return std::nullopt;
    return std::min_element(observations.cbegin(), observations.cend(),
                            [](const auto &a, const auto &b) { return a.confidence < b.confidence; })
        ->confidence;
}

QList<OcrObservation> VisionOcr::observationsOf(const EncodableValue &result)
{
    QList<OcrObservation> observations;
    const EncodableValue *list = result.find("observations");
    if (!list || !list->toList())
        return observations;
    for (const EncodableValue &element : *list->toList()) {
        const EncodableValue *text = element.find("text");
        const EncodableValue *confidence = element.find("confidence");
        // An entry lacking either part, or holding the wrong type, is dropped by itself; the
        // others keep their order.
        if (text && confidence && text->toText() && confidence->toDouble())
            observations.append({*text->toText(), *confidence->toDouble()});
    }
    return observations;
}

QString VisionOcr::describeFailure(const embedding::MethodResult &result)
{
    using Kind = embedding::MethodResult::Kind;
    switch (result.kind) {
    case Kind::Error:
        return result.errorCode + QStringLiteral(": ") + result.errorMessage;
    case Kind::NotImplemented:
        return QStringLiteral("not implemented");
    case Kind::MissingPlugin:
        return QStringLiteral("no handler for ") + kChannel;
    case Kind::Success:
        break;
    }
    return QStringLiteral("null reply");
}

QFuture<std::optional<OcrResult>> VisionOcr::recognize(const QString &path) const
{
    const EncodableMap arguments{{"path", path}, {"level", "accurate"}, {"languageCorrection", false}};
    // The continuation captures this name and not the object, so the VisionOcr may go away before
    // the reply arrives.
    const QString name = path.section(QLatin1Char('/'), -1);
    return embedding::MethodChannel(messenger_, kChannel)
        .invokeMethod(QStringLiteral("recognize"), arguments)
        .then([name](const embedding::MethodResult &result) -> std::optional<OcrResult> {
            if (const EncodableValue *reply = result.successValue())
                return OcrResult{observationsOf(*reply)};
            // A null reply to a successful call gives an absent result without a warning.
            if (!result.isSuccess())
                qWarning().noquote() << "VisionOcr: recognition failed for" << name + QLatin1Char(':')
                                     << describeFailure(result);
            return std::nullopt;
        });
}
