#pragma once

#include <QObject>
#include <QString>

class QTranslator;

// Qt's own texts in its controls (standard dialog buttons, the edit menu of text fields)
// in the application's language, from the translations installed with Qt.
namespace ControlTranslations {

// Installs the catalogue for the locale; nothing for English or when none is installed.
// The translator belongs to owner.
QTranslator *install(const QString &localeName, QObject *owner);

} // namespace ControlTranslations
