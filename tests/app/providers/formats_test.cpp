#include "providers/formats.h"

#include <QLocale>
#include <QQmlComponent>
#include <QQmlEngine>

#include <gtest/gtest.h>

void qml_register_types_Larkvault();

// The views reach the formatting through the module's singleton.
TEST(FormatsTest, ViewsFormatDatesAndCountsInTheApplicationLocale)
{
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    qml_register_types_Larkvault();
    QQmlEngine engine;
    QQmlComponent component(&engine);
    component.setData("import QtQml\nimport Larkvault\nQtObject {\n"
                      "  property string day: Formats.date(new Date(2024, 2, 5, 15, 7), 'yMMMEd')\n"
                      "  property string time: Formats.date(new Date(2024, 2, 5, 15, 7), 'jm')\n"
                      "  property string weekday: Formats.pattern(new Date(2024, 2, 5, 15, 7), 'EEEE')\n"
                      "  property string count: Formats.count(10000)\n}",
                      QUrl("qrc:/formats_test.qml"));
    std::unique_ptr<QObject> object(component.create());
    ASSERT_TRUE(object) << component.errorString().toStdString();
    EXPECT_EQ(object->property("day").toString(), "Tue, Mar 5, 2024");
    EXPECT_EQ(object->property("time").toString(), "3:07\u202fPM");
    EXPECT_EQ(object->property("weekday").toString(), "Tuesday");
    EXPECT_EQ(object->property("count").toString(), "10,000");
    QLocale::setDefault(QLocale::c());
}
