#pragma once

#include <QFile>
#include <QJsonObject>
#include <QJsonValue>
#include <QString>

namespace mklibrary {

// Writes one JSON object whose large arrays are streamed item by item, so that a
// million-message manifest never sits in memory as one document.
class ManifestStream {
public:
    explicit ManifestStream(const QString &path);
    ~ManifestStream();

    bool isOpen() const { return file_.isOpen(); }

    void field(const QString &name, const QJsonValue &value);
    void beginArray(const QString &name);
    void item(const QJsonObject &object);
    void endArray();
    // Writes the closing brace; answers whether every write succeeded.
    bool finish();

private:
    void write(const QByteArray &bytes);
    void key(const QString &name);

    QFile file_;
    bool firstField_ = true;
    bool firstItem_ = true;
    bool failed_ = false;
};

} // namespace mklibrary
