#pragma once

#include "chatdb/random_sequence.h"

#include <QList>
#include <QString>
#include <QStringList>

namespace mklibrary {

// How a message's text is stored in the library.
enum class TextStorage {
    TextAndBody, // text column and attributedBody
    BodyOnly,    // text NULL, the text only in attributedBody
    TextOnly,    // attributedBody NULL (older rows)
    BlankAndBody // text is white space; attributedBody holds the real text
};

// A text that must appear in the demo library exactly once.
struct SpecialText {
    QString label;
    QString text;
    TextStorage storage;
};

// Everyday phrases by language code ("en", "de", "ja", ...).
QStringList phrasesFor(const QString &language);

// A message text in the given languages: one or two phrases, sometimes an emoji.
QString everydayText(chatdb::RandomSequence &random, const QStringList &languages);

// Texts of the business and the short-code sender.
QString appointmentText(chatdb::RandomSequence &random);
QString verificationCodeText(chatdb::RandomSequence &random);

// Emoji sequences, scripts, line breaks, length-prefix boundaries, marker words.
QList<SpecialText> specialTexts();

// A text of at least minBytes UTF-8 bytes made of varied sentences.
QString longText(int minBytes, const QString &title);

// An earlier version of a text, as the sender first typed it.
QString firstDraftOf(const QString &text, chatdb::RandomSequence &random);

} // namespace mklibrary
