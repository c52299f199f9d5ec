#include "shell/shortcut_text.h"

#include <QKeySequence>

QString ShortcutText::of(const QVariant &shortcut)
{
    QKeySequence sequence;
    if (shortcut.typeId() == QMetaType::QKeySequence)
        sequence = shortcut.value<QKeySequence>();
    else if (shortcut.typeId() == QMetaType::QString)
        sequence = QKeySequence(shortcut.toString());
    else if (shortcut.canConvert<int>())
        sequence = QKeySequence(QKeySequence::StandardKey(shortcut.toInt()));
    return sequence.toString(QKeySequence::NativeText);
}
