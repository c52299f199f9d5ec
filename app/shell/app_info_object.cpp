/*
 * Answers the QML version and build properties from the AppInfo service.
 */
#include "shell/app_info_object.h"

#include "services/platform/app_info.h"

QString AppInfoObject::version()
{
    return AppInfo::version();
}

QString AppInfoObject::buildNumber()
{
    return AppInfo::buildNumber();
}
