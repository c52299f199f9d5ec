#include "providers/attachment_image_provider.h"

#include "services/platform/image_utils.h"

#include <QBuffer>
#include <QImageReader>
#include <QQuickTextureFactory>
#include <QThreadPool>
#include <QUrl>

namespace {

class AttachmentImageResponse : public QQuickImageResponse, public QRunnable {
public:
    AttachmentImageResponse(QString path, QSize requestedSize)
        : m_path(std::move(path)), m_requestedSize(requestedSize)
    {
        setAutoDelete(false);
    }

    void run() override
    {
        decode();
        emit finished();
    }

    QQuickTextureFactory *textureFactory() const override
    {
        return QQuickTextureFactory::textureFactoryForImage(m_image);
    }
    QString errorString() const override { return m_error; }

private:
    void decode()
    {
        std::optional<QByteArray> bytes = ImageUtils::imageBytes(m_path);
        if (!bytes) {
            m_error = QStringLiteral("The picture is not there or could not be converted");
            return;
        }
        QBuffer buffer(&*bytes);
        QImageReader reader(&buffer);
        reader.setAutoTransform(true);
        const QSize size = reader.size();
        if (size.isValid() && m_requestedSize.isValid() && !m_requestedSize.isEmpty()) {
            const QSize bounded = size.scaled(m_requestedSize, Qt::KeepAspectRatio);
            if (bounded.width() < size.width())
                reader.setScaledSize(bounded);
        }
        m_image = reader.read();
        if (m_image.isNull())
            m_error = reader.errorString();
    }

    QString m_path;
    QSize m_requestedSize;
    QImage m_image;
    QString m_error;
};

} // namespace

QQuickImageResponse *AttachmentImageProvider::requestImageResponse(const QString &id, const QSize &requestedSize)
{
    auto *response = new AttachmentImageResponse(QUrl::fromPercentEncoding(id.toUtf8()), requestedSize);
    QThreadPool::globalInstance()->start(response);
    return response;
}
