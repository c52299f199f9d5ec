#include "vision_channel.h"

#include "channel_arguments.h"
#include "main_thread_reply.h"
#include "vision_operations.h"

#include <cmath>
#include <limits>

using embedding::EncodableValue;

namespace {

constexpr double kDefaultDpi = 200;
constexpr double kThumbnailSide = 1400;

// A page index taken as an integer; what no integer can hold counts as out of range.
std::int64_t pageIndex(const EncodableValue &value)
{
    if (const auto integer = value.toInt())
        return *integer;
    const double real = *value.toDouble();
    if (!std::isfinite(real) || std::abs(real) > double(std::numeric_limits<int>::max()))
        return -1;
    return static_cast<std::int64_t>(real);
}

// "pages" counts only as a list of numbers; anything else means every page.
std::optional<std::vector<std::int64_t>> pageList(const EncodableValue &arguments)
{
    const EncodableValue *value = arguments.find("pages");
    const auto *list = value ? value->toList() : nullptr;
    if (!list)
        return std::nullopt;
    std::vector<std::int64_t> pages;
    for (const EncodableValue &item : *list) {
        if (!item.toDouble())
            return std::nullopt;
        pages.push_back(pageIndex(item));
    }
    return pages;
}

} // namespace

VisionChannel::VisionChannel()
{
    pool_.setThreadPriority(QThread::LowPriority);
    // Threads keep their recognition engines, so they are kept too.
    pool_.setExpiryTimeout(-1);
}

VisionChannel::~VisionChannel()
{
    close();
}

void VisionChannel::close()
{
    closing_ = true;
    pool_.clear();
}

void VisionChannel::handle(const embedding::MethodCall &call,
                           const embedding::MethodResultReply &reply)
{
    const EncodableValue &arguments = call.arguments;
    const auto path = textArgument(arguments, "path");
    if (!path) {
        reply.notImplemented();
        return;
    }
    std::function<EncodableValue()> work;
    if (call.method == QLatin1String("recognize")) {
        const auto level = textArgument(arguments, "level") == QLatin1String("fast")
            ? TextRecognizer::Level::Fast
            : TextRecognizer::Level::Accurate;
        const bool correction = boolArgument(arguments, "languageCorrection").value_or(false);
        work = [path = *path, level, correction] {
            return VisionOperations::recognizeImageFile(path, level, correction);
        };
    } else if (call.method == QLatin1String("pdfText")) {
        work = [path = *path] { return VisionOperations::readPdfText(path); };
    } else if (call.method == QLatin1String("pdfThumbnail")) {
        const int maxSide = int(numberArgument(arguments, "maxSide").value_or(kThumbnailSide));
        work = [path = *path, maxSide] { return VisionOperations::pdfThumbnail(path, maxSide); };
    } else if (call.method == QLatin1String("recognizePdfPages")) {
        const double dpi = numberArgument(arguments, "dpi").value_or(kDefaultDpi);
        work = [path = *path, dpi, pages = pageList(arguments), closing = &closing_] {
            return VisionOperations::recognizePdfPages(path, dpi, pages, *closing);
        };
    } else {
        reply.notImplemented();
        return;
    }
    answerFromPool(pool_, "VisionChannel", std::move(work), reply);
}
