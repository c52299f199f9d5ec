#pragma once

#include <QList>
#include <QString>
#include <QStringList>

namespace files {

// A Word document: each paragraph is a list of text runs.
bool writeDocx(const QString &path, const QList<QStringList> &paragraphs);

// A spreadsheet cell: a shared string, a shared string made of several formatted runs
// (text split at "|"), an inline string, or a number / boolean stored as its value.
struct SheetCell {
    enum class Kind { Shared, RichShared, Inline, Value };
    Kind kind = Kind::Shared;
    QString text; // empty: the cell is left out
};

struct Sheet {
    QString name;
    QList<QList<SheetCell>> rows;
};

// Worksheets are stored as xl/worksheets/sheet<N>.xml, N counting from 1.
bool writeXlsx(const QString &path, const QList<Sheet> &sheets);

} // namespace files
