#pragma once

#include "TALVORN/kit/LocalOpenError.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <expected>
#include <functional>

namespace talvorn {

// The command that an application's desktop entry starts: its Exec line split into an argument vector
// (quoting and escapes as freedesktop.org's desktop entry format has them, field codes for files and URLs
// dropped since none are passed, %i, %c and %k filled in), with the program as an absolute path. Never
// shell text. The entry's Path, when it names one, is the folder the program starts in.
struct DesktopEntryCommand {
    QString program;
    QStringList arguments;
    // Empty: the program starts in the folder TALVORN runs in.
    QString workingDirectory = {};

    // Finds a program name on the search path; empty when it is not there.
    using ProgramLookup = std::function<QString(const QString& name)>;

    // Reads the entry at `path` (a regular file of at most 1 MiB); for worker threads.
    static std::expected<DesktopEntryCommand, LocalOpenError> read(const QString& path);
    // read(), refused with a sentence when the folder the entry's Path names is not there, so the
    // program never starts in another folder; for worker threads (that folder may be slow to answer).
    static std::expected<DesktopEntryCommand, LocalOpenError> readToStart(const QString& path);
    static std::expected<DesktopEntryCommand, LocalOpenError>
    parse(const QByteArray& contents, const QString& path, const ProgramLookup& lookup);
    // The Exec value (already unescaped as a string value) split into arguments; none when a quote is
    // left open.
    static std::expected<QStringList, LocalOpenError> splitExec(const QString& exec);
    // The program and arguments of any entry's Exec line, lone field codes dropped, whatever its type,
    // terminal or search path say: what the entry would run, for judging it. None without an Exec line.
    static std::expected<QStringList, LocalOpenError> execArguments(const QByteArray& contents);
    static QString systemLookup(const QString& name);

    friend bool operator==(const DesktopEntryCommand&, const DesktopEntryCommand&) = default;
};

} // namespace talvorn
