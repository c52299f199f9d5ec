#include "services/export/document_output.h"

namespace {

// What is held before it goes to the sink, in UTF-16 code units.
constexpr qsizetype kBlock = 1 << 16;

} // namespace

DocumentOutput::DocumentOutput(Sink sink) : sink_(std::move(sink))
{
    held_.reserve(kBlock + 1024);
}

DocumentOutput &DocumentOutput::operator<<(QStringView text)
{
    held_ += text;
    spillIfFull();
    return *this;
}

DocumentOutput &DocumentOutput::operator<<(QLatin1StringView text)
{
    held_ += text;
    spillIfFull();
    return *this;
}

DocumentOutput &DocumentOutput::operator<<(QChar c)
{
    held_ += c;
    spillIfFull();
    return *this;
}

void DocumentOutput::writeAscii(QByteArrayView ascii)
{
    if (!sink_) {
        held_ += QLatin1StringView(ascii);
        return;
    }
    spill(held_.size());
    sink_(ascii);
}

void DocumentOutput::finish()
{
    if (sink_)
        spill(held_.size());
}

void DocumentOutput::spillIfFull()
{
    if (!sink_ || held_.size() < kBlock)
        return;
    // A high surrogate waits for its partner.
    spill(held_.back().isHighSurrogate() ? held_.size() - 1 : held_.size());
}

void DocumentOutput::spill(qsizetype count)
{
    if (count <= 0)
        return;
    sink_(QStringView(held_).first(count).toUtf8());
    held_.remove(0, count);
}
