#pragma once

#include <QFuture>
#include <QList>
#include <QString>

#include <optional>

namespace embedding {
class BinaryMessenger;
class EncodableValue;
struct MethodResult;
}

struct OcrObservation {
    QString text;
    double confidence = 0; // 0…1
};

// Recognised lines in the order the recogniser gave them.
struct OcrResult {
    QList<OcrObservation> observations;

    QString text() const;
    std::optional<double> lowestConfidence() const;
};

// Text recognition of photos by the host, over the "com.larkvault.app/vision"
// channel, at the accurate level without language correction.
class VisionOcr {
public:
    static const QString kChannel;

    explicit VisionOcr(embedding::BinaryMessenger *messenger) : messenger_(messenger) {}

    // Absent when the host could not recognise the file or did not answer. Never fails.
    QFuture<std::optional<OcrResult>> recognize(const QString &path) const;

    // The usable observations of a recognition result map: a text and a numeric confidence.
    static QList<OcrObservation> observationsOf(const embedding::EncodableValue &result);
    // A console description of a call that did not succeed.
    static QString describeFailure(const embedding::MethodResult &result);

private:
    embedding::BinaryMessenger *messenger_;
};
