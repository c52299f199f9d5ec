#include "command_mode.h"

#include "app_library.h"
#include "binary_messenger.h"
#include "channels/channel_registry.h"
#include "engine_interface.h"
#include "man_text.h"

#include <QLibrary>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <iterator>

namespace {

bool is(const char *argument, const char *name)
{
    return std::strcmp(argument, name) == 0;
}

const ManText::Option *windowOption(const char *argument)
{
    const auto &options = ManText::larkvault::kOptions;
    const auto *found = std::find_if(std::begin(options), std::end(options),
                                     [argument](const ManText::Option &option) { return is(argument, option.name); });
    return found == std::end(options) ? nullptr : found;
}

bool usageError(const char *problem, const char *argument)
{
    std::fprintf(stderr, "larkvault: %s %s\n%sTry \"larkvault --help\" for more.\n", problem, argument,
                 ManText::larkvault::kUsage);
    return false;
}

} // namespace

namespace CommandMode {

bool requested(int argc, char **argv)
{
    return argc > 1 && (is(argv[1], "export") || is(argv[1], "--help") || is(argv[1], "-h") ||
                        is(argv[1], "--version"));
}

int run(int argc, char **argv)
{
    QLibrary library(AppLibrary::path());
    const auto entry = reinterpret_cast<LarkvaultAppCommand>(library.resolve(LARKVAULT_APP_COMMAND_SYMBOL));
    if (!entry) {
        std::fprintf(stderr, "Larkvault: could not load the application library: %s\n",
                     qPrintable(library.errorString()));
        return 1;
    }
    // The emoji of PDF documents are drawn by these channels.
    embedding::LocalMessenger messenger;
    ChannelRegistry channels(&messenger);
    return entry(&messenger, argc - 1, argv + 1);
}

bool windowArgumentsAreValid(int argc, const char *const *argv)
{
    for (int i = 1; i < argc; ++i) {
        if (std::strncmp(argv[i], "--", 2) != 0)
            continue;
        const ManText::Option *option = windowOption(argv[i]);
        if (!option)
            return usageError("unknown option", argv[i]);
        if (option->takesValue && ++i >= argc)
            return usageError("a value is missing after", argv[i - 1]);
    }
    return true;
}

} // namespace CommandMode
