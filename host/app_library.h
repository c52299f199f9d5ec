#pragma once

#include <QString>

namespace AppLibrary {

// liblarkvault_app.so, found from the executable's folder: the build and an
// installation lay them out alike.
QString path();

} // namespace AppLibrary
