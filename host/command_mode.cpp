#include "command_mode.h"

#include "binary_messenger.h"
#include "channels/channel_registry.h"
#include "engine_interface.h"

#include <QCoreApplication>
#include <QLibrary>

#include <cstdio>
#include <cstring>

namespace {

bool isHelp(const char *argument)
{
    return std::strcmp(argument, "--help") == 0 || std::strcmp(argument, "-h") == 0;
}

const char *const kHostUsage =
    "larkvault [CHAT_DB_OR_FOLDER]     open the window on a Messages library\n"
    "  --quit-after-first-frame        quit once the first frame is shown\n"
    "  --open-conversation KEY         start with that conversation open\n"
    "  --at-message ROWID              ... at that message, focused like a search hit\n"
    "larkvault --probe-vision FILE     print the text recognised in a picture or PDF\n"
    "larkvault --help                  this text\n"
    "\n";

} // namespace

namespace CommandMode {

bool requested(int argc, char **argv)
{
    return argc > 1 && (std::strcmp(argv[1], "export") == 0 || isHelp(argv[1]));
}

int run(int argc, char **argv)
{
    if (isHelp(argv[1]))
        std::printf("%s", kHostUsage);
    std::fflush(stdout);
    QLibrary library(QCoreApplication::applicationDirPath() + QStringLiteral("/../lib/liblarkvault_app.so"));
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

} // namespace CommandMode
