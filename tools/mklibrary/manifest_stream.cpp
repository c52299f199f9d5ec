/*
 * Builds the JSON text by hand, strictly in call order: opening brace on construction, then a
 * separator and a name before each member, then the closing brace in finish(). Items belong
 * between beginArray() and endArray(), since nothing here checks the nesting. A failed write is
 * remembered in failed_ and reported only by finish().
 */
#include "mklibrary/manifest_stream.h"

#include <QJsonArray>
#include <QJsonDocument>

namespace mklibrary {

namespace {

QByteArray encoded(const QJsonValue &value)
{
    // QJsonDocument only holds objects and arrays; wrap and strip for a single value.
    const QByteArray array = QJsonDocument(QJsonArray{value}).toJson(QJsonDocument::Compact);
    // The text abc becomes ["abc"], and dropping the first and last byte leaves "abc" with its
    // quotes and escapes.
    return array.mid(1, array.size() - 2);
}

} // namespace

ManifestStream::ManifestStream(const QString &path) : file_(path)
{
    if (file_.open(QIODevice::WriteOnly | QIODevice::Truncate))
        write("{\n");
}

ManifestStream::~ManifestStream()
{
    file_.close();
}

void ManifestStream::write(const QByteArray &bytes)
{
    if (file_.write(bytes) != bytes.size())
        failed_ = true;
}

void ManifestStream::key(const QString &name)
{
    write(firstField_ ? QByteArray() : QByteArray(",\n"));
    firstField_ = false;
    write(encoded(name) + ": ");
}

void ManifestStream::field(const QString &name, const QJsonValue &value)
{
    key(name);
    write(encoded(value));
}

void ManifestStream::beginArray(const QString &name)
{
    key(name);
    write("[");
    firstItem_ = true;
}

void ManifestStream::item(const QJsonObject &object)
{
    write(firstItem_ ? QByteArray("\n") : QByteArray(",\n"));
    firstItem_ = false;
    write(QJsonDocument(object).toJson(QJsonDocument::Compact));
}

void ManifestStream::endArray()
{
    write("\n]");
}

bool ManifestStream::finish()
{
    write("\n}\n");
    // Flushing pushes out buffered bytes, so an error that appears only then counts too.
    return !failed_ && file_.flush();
}

} // namespace mklibrary
