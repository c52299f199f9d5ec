#pragma once

#include "providers/sidebar_texts.h"

#include <QFont>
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

// The width the rich text takes unwrapped in the font, rounded up, as the bubble's text
// item lays it out.
qreal naturalWidth(const QString &html, const QFont &font);

} // namespace BubbleText
