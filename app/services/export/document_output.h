#pragma once

#include <QByteArrayView>
#include <QString>
#include <QStringView>

#include <functional>

// A document written as it is built. With a sink, text goes out as UTF-8 in blocks
// (to a file, or into a digest) and only the current block is held; without one,
// all of it is kept, for the functions that answer the whole document. A surrogate
// pair is never cut between two blocks, so the bytes equal those of converting the
// whole text at once.
class DocumentOutput {
public:
    using Sink = std::function<void(QByteArrayView utf8)>;

    DocumentOutput() = default;
    explicit DocumentOutput(Sink sink);

    DocumentOutput &operator<<(QStringView text);
    DocumentOutput &operator<<(const QString &text) { return *this << QStringView(text); }
    DocumentOutput &operator<<(QLatin1StringView text);
    DocumentOutput &operator<<(QChar c);
    // ASCII bytes such as Base64, passed to the sink without a UTF-16 copy.
    void writeAscii(QByteArrayView ascii);

    // Sends everything still held to the sink; the document's last step.
    void finish();

    // All the text, when there is no sink.
    const QString &text() const { return held_; }

private:
    void spillIfFull();
    void spill(qsizetype count);

    Sink sink_{};
    QString held_{};
};
