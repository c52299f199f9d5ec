#pragma once

#include "services/export/export_format.h"

#include <QDate>
#include <QString>
#include <QStringList>

#include <optional>

// What `larkvault export …` was asked to do.
struct ExportCommandOptions {
    QString dbPath{};
    std::optional<QString> conversation{}; // absent with --all
    ExportFormat format = ExportFormat::txt;
    std::optional<QDate> from{};
    std::optional<QDate> to{};
    bool oldestFirst = false;
    QString out{};    // one conversation: the file, or "-" for standard output
    QString outDir{}; // --all: the folder
    // Where an encrypted backup's password is read from: a file, or "-" for standard
    // input. Never the password itself, which would show in the process list.
    std::optional<QString> passwordFrom{};

    // The arguments after "export"; absent with the reason when they do not make a
    // complete request.
    static std::optional<ExportCommandOptions> parse(const QStringList &arguments, QString *error);
    bool toStandardOutput() const;
};
