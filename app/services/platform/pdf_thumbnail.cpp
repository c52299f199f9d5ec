#include "services/platform/pdf_thumbnail.h"

#include "method_channel.h"
#include "services/index/vision_ocr.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QUrl>

using embedding::EncodableMap;
using embedding::EncodableValue;

namespace {

std::optional<QString> written(const QByteArray &png, const QString &name)
{
    QTemporaryDir folder(QDir::tempPath() + QStringLiteral("/lvt_ql_XXXXXX"));
    if (!folder.isValid())
        return std::nullopt;
    folder.setAutoRemove(false); // the panel shows the picture from there
    QFile file(folder.filePath(name + QStringLiteral(".png")));
    if (!file.open(QIODevice::WriteOnly) || file.write(png) != png.size())
        return std::nullopt;
    return QUrl::fromLocalFile(file.fileName()).toString();
}

} // namespace

QFuture<std::optional<QString>> PdfThumbnail::make(const QString &path) const
{
    if (!path.endsWith(QLatin1String(".pdf"), Qt::CaseInsensitive) || !messenger_)
        return QtFuture::makeReadyFuture(std::optional<QString>());
    const QString name = path.section(QLatin1Char('/'), -1);
    return embedding::MethodChannel(messenger_, VisionOcr::kChannel)
        .invokeMethod(QStringLiteral("pdfThumbnail"), EncodableMap{{"path", path}, {"maxSide", kMaxSide}})
        .then([name](const embedding::MethodResult &result) -> std::optional<QString> {
            const EncodableValue *reply = result.successValue();
            const EncodableValue *png = reply ? reply->find("png") : nullptr;
            if (!png || !png->getIf<QByteArray>()) {
                if (!result.isSuccess())
                    qWarning().noquote() << "PdfThumbnail: no picture:" << VisionOcr::describeFailure(result);
                return std::nullopt;
            }
            return written(*png->getIf<QByteArray>(), name);
        });
}
