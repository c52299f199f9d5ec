#pragma once

class ChannelRegistry;

namespace embedding {
class LocalMessenger;
}

// Quitting in order. By the time the event loop has ended, the application
// library has stopped its indexer and its change check (it does so when the
// application is about to quit). Then the channels stop their long work, and the
// event loop runs on until every call in flight has been answered and every
// continuation of finished work has run, while the objects they belong to are
// all still there; a call not answered in time is answered with nothing. Only
// afterwards may the channels be unregistered, and the window go after them.
namespace Shutdown {

void settle(embedding::LocalMessenger &messenger, ChannelRegistry &channels);

} // namespace Shutdown
