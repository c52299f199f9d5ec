#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

struct VCardContact {
    QString first; // given name
    QString last;  // family name
    QString org;   // organisation name
    QStringList phones;
    QStringList emails;
};

// Reads every contact of a vCard file (versions 2.1, 3.0 and 4.0): folded lines,
// property groups, escaped text and quoted-printable values. Unknown properties
// are ignored; a card without a structured name takes its formatted name as the
// given name.
QList<VCardContact> readVCards(const QByteArray &data);
