// Parsers warn through Qt's message handler on every bad input; millions of fuzz runs
// would spend their time printing. Sanitizer reports go to stderr directly and stay.
#include <QtGlobal>

namespace {

void dropMessage(QtMsgType, const QMessageLogContext &, const QString &) {}

const bool installed = [] {
    qInstallMessageHandler(dropMessage);
    return true;
}();

} // namespace
