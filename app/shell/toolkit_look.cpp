/*
 * Sets the style, then replaces only the families of the current application font, so its size
 * stays.
 */
#include "shell/toolkit_look.h"

#include <QFont>
#include <QGuiApplication>
#include <QQuickStyle>

void ToolkitLook::apply()
{
    QQuickStyle::setStyle(QStringLiteral("Basic"));
    QFont font = QGuiApplication::font();
    font.setFamilies({QStringLiteral("Noto Sans"), QStringLiteral("Noto Color Emoji")});
    QGuiApplication::setFont(font);
}
