/*
 * Looks up Qt's own catalogue for a locale and adds it to the application's translators, or
 * returns null.
 */
#include "shell/control_translations.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

QTranslator *ControlTranslations::install(const QString &localeName, QObject *owner)
{
    const QLocale locale(localeName);
    // Qt's source texts are already English.
    if (locale.language() == QLocale::English)
        return nullptr;
    auto *translator = new QTranslator(owner);
    // "qt" gathers the catalogues of every Qt module, Quick Controls included.
    if (!translator->load(locale, QStringLiteral("qt"), QStringLiteral("_"),
                          QLibraryInfo::path(QLibraryInfo::TranslationsPath)) ||
        !QCoreApplication::installTranslator(translator)) {
        // Deleted now, as an unused translator would otherwise stay with owner.
        delete translator;
        return nullptr;
    }
    return translator;
}
