#include "services/platform/emoji_images.h"

#include "method_channel.h"
#include "services/export/pdf_emoji.h"

#include <QCoreApplication>
#include <QDebug>
#include <QPromise>
#include <QSet>
#include <QtConcurrent>

using embedding::MethodChannel;
using embedding::MethodResult;

namespace {

const QString kChannel = QStringLiteral("com.larkvault.app/emoji");
constexpr double kRenderSize = 64.0;

QStringList distinctClusters(const QStringList &texts)
{
    QStringList clusters;
    QSet<QString> seen;
    for (const QString &text : texts) {
        for (const PdfRun &run : PdfEmoji::segment(text)) {
            if (run.kind == PdfRun::Kind::emoji && !seen.contains(run.text)) {
                seen.insert(run.text);
                clusters.append(run.text);
            }
        }
    }
    return clusters;
}

QString describeFailure(const MethodResult &result)
{
    switch (result.kind) {
    case MethodResult::Kind::Error:
        return result.errorCode + QStringLiteral(": ") + result.errorMessage;
    case MethodResult::Kind::NotImplemented:
        return QStringLiteral("not implemented");
    case MethodResult::Kind::MissingPlugin:
        return QStringLiteral("no handler for ") + kChannel;
    case MethodResult::Kind::Success:
        break;
    }
    return QStringLiteral("the reply was not image data");
}

// Asks for the clusters one after another, collecting the ones that were drawn.
struct PrepareRun : std::enable_shared_from_this<PrepareRun> {
    std::shared_ptr<EmojiImages> images;
    QStringList clusters;
    qsizetype next = 0;
    EmojiImageMap drawn;
    QPromise<EmojiImageMap> promise;

    void askNext()
    {
        if (next == clusters.size()) {
            promise.addResult(drawn);
            promise.finish();
            return;
        }
        const QString cluster = clusters.at(next++);
        images->render(cluster).then(
            qApp, [self = shared_from_this(), cluster](const std::optional<QByteArray> &png) {
                if (png)
                    self->drawn.insert(cluster, *png);
                self->askNext();
            });
    }
};

} // namespace

QFuture<EmojiImageMap> EmojiImages::prepare(const QStringList &texts)
{
    auto run = std::make_shared<PrepareRun>();
    run->images = shared_from_this();
    run->promise.start();
    QFuture<EmojiImageMap> future = run->promise.future();
    QtConcurrent::run(distinctClusters, texts).then(qApp, [run](const QStringList &clusters) {
        run->clusters = clusters;
        run->askNext();
    });
    return future;
}

QFuture<std::optional<QByteArray>> EmojiImages::render(const QString &cluster)
{
    const auto cached = m_rendered.constFind(cluster);
    if (cached != m_rendered.cend())
        return QtFuture::makeReadyFuture(*cached);
    const embedding::EncodableMap arguments{{"text", cluster}, {"size", kRenderSize}};
    return MethodChannel(m_messenger, kChannel)
        .invokeMethod(QStringLiteral("render"), arguments)
        .then(qApp,
              [self = shared_from_this(), cluster](const MethodResult &result) -> std::optional<QByteArray> {
                  std::optional<QByteArray> png;
                  if (const auto *value = result.successValue(); value && value->is<QByteArray>())
                      png = *value->getIf<QByteArray>();
                  else if (!result.isSuccess() || !result.value.isNull())
                      qDebug().noquote()
                          << "EmojiImages: render failed for " + cluster + ": " + describeFailure(result);
                  self->m_rendered.insert(cluster, png);
                  return png;
              });
}
