#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <QtGlobal>
#include <optional>

namespace talvorn {

// What installing an application from a mounted disk image takes, apart from the installer's flow:
// which applications a volume offers, how the copy in Applications compares, the questions put to the
// user, the copy itself, and the disk image file behind a volume.
//
// An application on a volume is a portable build folder (a folder with "app-info.json" at its top)
// or an AppImage file; it is installed into the user's own Applications folder ("~/Applications"),
// so nothing here needs more rights than the user has.
namespace DiskImageInstall {

inline constexpr int mostApplications = 3;

// The short version and the build of an application; each absent when it cannot be read or is empty.
// An AppImage tells neither.
struct VersionPair {
    std::optional<QString> shortVersion;
    std::optional<QString> build;
    friend bool operator==(const VersionPair&, const VersionPair&) = default;
};

// What installing would do to the copy already in Applications.
struct Plan {
    enum class Kind { upgrade, same, downgrade, fresh };
    Kind kind = Kind::fresh;
    // upgrade and downgrade: the installed copy's short version and the disk image copy's; same: the
    // disk image copy's short version, else the installed one's (in `to`).
    std::optional<QString> from;
    std::optional<QString> to;
    friend bool operator==(const Plan&, const Plan&) = default;
};

// One question to the user: its message, its explanation and the button that says yes ("Cancel"
// says no).
struct Question {
    QString message;
    QString informativeText;
    QString button;
    friend bool operator==(const Question&, const Question&) = default;
};

// The applications at the top level of the volume mounted at `volume`: folders carrying a readable
// "app-info.json" and files named "….AppImage" (any letter case), neither hidden nor a symbolic link,
// in the file manager's natural order (case aside, runs of digits by value), at most three. An
// unreadable volume offers none. Nothing found is opened beyond its identity file, and nothing is run.
QStringList applications(const QString& volume);

// Whether the entry at `path` is an application in the sense above (a link never is).
bool isApplication(const QString& path);

// The version pair of the application at `path`.
VersionPair versions(const QString& path);

// Compares whole strings with runs of digits by their value ("1.10" after "1.9"), no locale:
// negative, 0 or positive.
int compareNumeric(const QString& a, const QString& b);

// The plan for an installed copy (none: nothing stands at the destination) and the disk image's copy.
Plan plan(const std::optional<VersionPair>& installed, const VersionPair& image);

// The replace question for a plan and an application name; none for a fresh install.
std::optional<Question> prompt(const Plan& plan, const QString& name);

// The question asked before running copies are asked to quit.
Question quitQuestion(const QString& name);

// The application's name: its file name without ".app" or ".AppImage".
QString name(const QString& app);

// Where the application at `app` goes inside `applicationsFolder`: under its own file name. Nothing
// when that name could lead anywhere else (empty, hidden, "..", a separator).
std::optional<QString> destination(const QString& applicationsFolder, const QString& app);

// Copies the application at `source` beside `destination` (a fresh private folder in the same
// folder, so the last step stays on one filesystem) and swaps it into place: an installed copy is
// exchanged with the new one in one step and then removed, so the destination never stands empty or
// half written. Links are copied as links and never followed; a device, pipe or socket in the
// application stops the copy. The temporary folder is always removed. Nothing on success, else a
// sentence for the user. Blocking: never on the main thread.
std::optional<QString> copyIntoApplications(const QString& source, const QString& destination);

// The disk image file mounted at `volume`: its mount in `<root>/proc/self/mountinfo`, the block
// device's sysfs entry under `<root>/sys/dev/block` (a partition's parent for a partitioned image)
// and its loop device's backing file. Nothing when the volume is not a loop mount or the backing file
// is gone or not a regular file. Blocking: never on the main thread.
std::optional<QString> imageFile(const QString& volume, const QString& root = QStringLiteral("/"));

// The processes running the application installed at `destination`, read from `<procRoot>/<pid>`:
// an executable inside the destination folder, the destination file itself, or an AppImage started
// from it (its APPIMAGE variable). `ownPid` never counts: TALVORN never asks itself to quit.
QList<qint64> runningCopyPids(const QString& destination, qint64 ownPid,
                              const QString& procRoot = QStringLiteral("/proc"));

// The program that starts the installed application: an AppImage itself, a build folder's
// executable as its "app-info.json" names it. Nothing when it cannot be read.
std::optional<QString> program(const QString& installed);

} // namespace DiskImageInstall

} // namespace talvorn
