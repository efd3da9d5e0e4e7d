#pragma once

#include <QString>
#include <QStringList>
#include <QtGlobal>
#include <optional>
#include <utility>

namespace talvorn::platform {

// Who made the clipboard's contents, with the applications that ran the copier (see describeCopier).
struct CopierIdentity {
    // Converts from a bare identifier: a copier told by nothing but itself.
    CopierIdentity(QString identifier = {}, QStringList starters = {}, bool startersUnknown = false)
        : id(std::move(identifier))
        , starters(std::move(starters))
        , startersUnknown(startersUnknown) {}
    // The application credited with the copy: the nearest installed application that ran the copier,
    // else the copier itself (a desktop-file id, or an executable's file name).
    QString id;
    // Every application and program found to have run the copier, nearest first, the copier itself
    // first of all: a copy is left out when any of them is.
    QStringList starters;
    // The copier is a program that copies for whoever runs it (xclip, xsel, wl-copy, a shell), and
    // nothing that still runs tells who did: it may have copied for any application.
    bool startersUnknown = false;
    friend bool operator==(const CopierIdentity&, const CopierIdentity&) = default;
};

// Which application a window or a process belongs to, as its desktop-file id ("org.mozilla.firefox",
// "firefox"): the id of a .desktop file in the XDG applications folders, without ".desktop".
//
// The answers come from what other programs publish about themselves, so they identify, they do not
// authenticate. Calls make short blocking reads (/proc, the X server) and may run on any thread.
class ApplicationIdentity {
public:
    virtual ~ApplicationIdentity() = default;

    // False when windows cannot be asked about (no X server); identifyWindow then answers nothing.
    virtual bool canIdentifyWindows() const = 0;

    // Nothing when the process is gone or matches no application.
    virtual std::optional<QString> identifyProcess(qint64 pid) const = 0;
    // `windowId` is an X window (a client's top-level window). Nothing when the window is gone or
    // matches no application.
    virtual std::optional<QString> identifyWindow(quint32 windowId) const = 0;
    // Who made the clipboard's contents, for exclusions that must hold whatever shape the copier has:
    // the desktop-file id, or for a program that no installed application names, its executable's file
    // name ("xclip"). `pid` is the process the X server named for the owner's client (the one that
    // connected), `window` the owner's window, 0 when not known.
    //
    // A copier that connects, forks and lets its parent exit (xclip, xsel) leaves `pid` naming a
    // process that is gone; then what survives the fork names it. Nothing when nothing does: the
    // caller must then treat the copy as one of an unknown application, never as an allowed one.
    // By default the process, else the window, as identifyProcess and identifyWindow answer.
    virtual std::optional<QString> identifyCopier(std::optional<qint64> pid, quint32 window) const {
        if (pid)
            if (auto id = identifyProcess(*pid))
                return id;
        return window ? identifyWindow(window) : std::nullopt;
    }
    // identifyCopier's answer with what ran the copier: by default the copier alone.
    virtual std::optional<CopierIdentity> describeCopier(std::optional<qint64> pid, quint32 window) const {
        if (auto id = identifyCopier(pid, window))
            return CopierIdentity(*id, {*id});
        return std::nullopt;
    }
    // Whether the application may copy through a copier for others (xclip, xsel, wl-copy) instead of a
    // window of its own, so that such a copier's copy, with nothing left that tells who ran it, may be
    // its: an entry run in a terminal, one whose program is a script or a script interpreter, or a
    // program on the search path that no entry names. False for an installed application with windows,
    // whose copies its windows tell. Nothing when neither an entry nor a program answers to the id.
    // `id` is a desktop-file id or an executable's file name.
    virtual std::optional<bool> copiesThroughCopiers(const QString& id) const {
        Q_UNUSED(id);
        return std::nullopt;
    }
    // The name an installed application shows in menus, in the user's language where its entry has
    // it; nothing for an id with no entry.
    virtual std::optional<QString> applicationName(const QString& desktopId) const = 0;
    // The icon an installed application's entry names: an icon theme name, or an absolute path to an
    // image file. Nothing for an id with no entry or an entry without an icon.
    virtual std::optional<QString> applicationIcon(const QString& desktopId) const = 0;
    // What starting the installed application with exactly this id runs: the program as an absolute
    // path, then its arguments, from the entry's Exec line split by the desktop-entry quoting rules
    // with field codes dropped. Nothing when no application entry has this id (letter case counts) or
    // its command cannot be used. An argument vector, never shell text: the id may come from an
    // imported file.
    virtual std::optional<QStringList> launchCommand(const QString& desktopId) const = 0;
    // The folder that application starts in, as its entry's Path names it; nothing when it names none
    // (the program then starts in ours) or no application entry has this id.
    virtual std::optional<QString> launchFolder(const QString& desktopId) const = 0;
};

} // namespace talvorn::platform
