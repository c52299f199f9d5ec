#pragma once

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

// The application's version for QML, as the singleton AppInfo.
class AppInfoObject : public QObject {
    Q_OBJECT
    QML_NAMED_ELEMENT(AppInfo)
    QML_SINGLETON
    Q_PROPERTY(QString version READ version CONSTANT)
    Q_PROPERTY(QString buildNumber READ buildNumber CONSTANT)
public:
    using QObject::QObject;
    static QString version();
    static QString buildNumber();
};
