#pragma once

#include "providers/sidebar_texts.h"

#include <QList>
#include <QString>

// A bubble's text as rich text for a selectable text item: escaped, line breaks kept,
// web addresses as links, marked runs on the highlight colour.
namespace BubbleText {

// Where addresses stand in the text: (start, length) pairs, left to right. Trailing
// punctuation that usually ends a sentence is not part of an address.
QList<std::pair<qsizetype, qsizetype>> links(const QString &text);

// The address a link of the text opens: "www." addresses get "https://".
QString linkTarget(const QString &address);

QString html(const QList<TextRun> &runs, const QString &linkColour);

} // namespace BubbleText
