#include "shell/control_translations.h"

#include <QCoreApplication>
#include <QTranslator>

#include <gtest/gtest.h>

// The standard dialog buttons read in the chosen language; English and a language Qt has
// no catalogue for keep Qt's own English texts.
TEST(ControlTranslationsTest, QtsOwnButtonTextsFollowTheLanguage)
{
    struct Case {
        const char *locale;
        const char *cancel;
    };
    const Case cases[] = {{"de", "Abbrechen"}, {"fr", "Annuler"}, {"en", "Cancel"}, {"eo", "Cancel"}};
    for (const Case &sample : cases) {
        SCOPED_TRACE(sample.locale);
        QObject owner;
        QTranslator *installed = ControlTranslations::install(QString::fromLatin1(sample.locale), &owner);
        EXPECT_EQ(QCoreApplication::translate("QPlatformTheme", "Cancel"), QString::fromUtf8(sample.cancel));
        if (installed)
            QCoreApplication::removeTranslator(installed);
    }
}
