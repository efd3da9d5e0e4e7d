#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <optional>

namespace talvorn::platform {

// What identifying an application needs of one .desktop file: its id, names and the program it starts.
struct DesktopEntry {
    // The file's path below its applications folder without ".desktop", folders joined by "-"
    // ("kde4/dolphin.desktop" → "kde4-dolphin").
    QString id;
    QString name;
    // Name[<locale>] for the locale the index was built for, when the file has one.
    QString localizedName;
    QString exec;
    QString tryExec;
    QString startupWMClass;
    // Icon: a name in the icon theme ("org.mozilla.firefox"), or an absolute path to an image.
    QString icon;
    // Path: the folder the program starts in; empty for none (it then starts in its starter's).
    QString workingDirectory;
    // The file the entry was read from; filled in by the index.
    QString path;
    // GenericName and X-GNOME-FullName, localised like the name when the file has a translation.
    QString genericName;
    QString fullName;
    // Keywords (localised when translated), Categories, OnlyShowIn and NotShowIn: their ";"-separated
    // items, empty ones dropped.
    QStringList keywords;
    QStringList categories;
    QStringList onlyShowIn;
    QStringList notShowIn;
    bool noDisplay = false;
    // Terminal=true: the program runs in a terminal, with no window of its own.
    bool terminal = false;
    // Hidden=true: the entry is deleted, and so is every entry of the same id in later folders.
    bool hidden = false;
    // Type=Application; another type with this id also shadows later folders' entries.
    bool isApplication = false;

    // The program Exec starts (its first argument after unquoting; behind "env VAR=value …" the program
    // env runs), or empty when Exec is missing or badly quoted.
    QString program;
    // When the program is an interpreter (python3, java, sh …): the first argument that is not an
    // option ("/opt/tool/tool.py", "/opt/app.jar"), which names the application better than the
    // interpreter does.
    QString script;
    // The absolute paths that running `program` and TryExec may show as a process's executable: the
    // file found on the search path and the file its links lead to. Filled in by the index.
    QStringList programPaths;

    QString displayName() const { return localizedName.isEmpty() ? name : localizedName; }
    // Whether a menu of the desktops named in $XDG_CURRENT_DESKTOP (its ":"-separated names) lists the
    // entry by OnlyShowIn and NotShowIn.
    bool isShownIn(const QStringList& currentDesktops) const;

    // Reads the [Desktop Entry] group of a file's content. Nothing when the content has no such group
    // as its first group. `locale` is an LC_MESSAGES value ("de_DE.UTF-8", "sr_RS@latin"); empty for
    // none.
    static std::optional<DesktopEntry> parse(const QString& id, const QByteArray& content,
                                             const QString& locale = {});
    // Splits an Exec value (string escapes already undone) into arguments by the desktop-entry
    // quoting rules, dropping field codes (%f, %U, %i …) and turning "%%" into "%". Nothing when a
    // quote is left open.
    static std::optional<QStringList> splitExec(const QString& exec);
    // Whether a program (a base name) runs other files rather than being the application itself.
    static bool isInterpreter(const QString& programName);
    // The first argument after an interpreter that is not an option; empty when there is none.
    static QString scriptArgument(const QStringList& arguments);
};

} // namespace talvorn::platform
