#include "app_library.h"

#include <QCoreApplication>

QString AppLibrary::path()
{
    return QCoreApplication::applicationDirPath() + QLatin1Char('/') + QStringLiteral(LARKVAULT_APP_LIBRARY);
}
