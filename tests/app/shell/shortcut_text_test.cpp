#include "shell/shortcut_text.h"

#include <QKeySequence>

#include <gtest/gtest.h>

namespace {

TEST(ShortcutTextTest, MenusWriteShortcutsThePlatformsWay)
{
    const struct {
        QVariant shortcut;
        QString text;
    } cases[] = {
        {QStringLiteral("Ctrl+G"), "Ctrl+G"},
        {QStringLiteral("Shift+Ctrl+G"), "Ctrl+Shift+G"}, // Qt writes the modifiers in its own order
        {QVariant::fromValue(QKeySequence(Qt::CTRL | Qt::Key_Q)), "Ctrl+Q"},
        {int(QKeySequence::Open), "Ctrl+O"},
        {QVariant(), ""},
    };
    for (const auto &c : cases)
        EXPECT_EQ(ShortcutText::of(c.shortcut), c.text) << c.text.toStdString();
}

} // namespace
