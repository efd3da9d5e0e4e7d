#pragma once

#include <QString>
#include <QStringList>
#include <expected>
#include <functional>
#include <memory>

namespace talvorn::platform {
class Defaults;
class RunningApplications;
class Trash;
struct Platform;
} // namespace talvorn::platform

namespace talvorn {

// Offers, once at launch, to move a portable build of TALVORN into the user's Applications folder
// (~/Applications/TALVORN), the one place from which it can update itself and restart.
//
// What the words mean here:
// - The bundle is the portable build's folder: a folder named "TALVORN" that holds the program and the
//   marker file "TALVORN.portable". A program outside such a folder (a distribution package, a
//   developer's build) is installed already and is never offered a move.
// - Inside Applications: under ~/Applications (symbolic links resolved), or a distribution install
//   under /usr, /opt or ~/.local, which never asks.
// - A quarantined or translocated copy is one run from a temporary folder or from a read-only or
//   noexec mount; it does not count as inside Applications, so moving it out is offered. Linux keeps no
//   record of where such a copy came from, so the copy is always its own source.
// - The copy is verified by comparing the SHA-256 digests of its files with the source's.
// - Old copies go to the freedesktop Trash, never deleted.
//
// Main thread only; the prompt is modal and the copy runs while it waits.
class AppMover final {
public:
    enum class Failure { copyFailed, notVerified, otherCopyRunning };
    struct Error {
        Failure failure = Failure::copyFailed;
        QString message;
    };
    // The sentence shown for each failure.
    static QString description(Failure failure);

    enum class InstallLocation { inApplications, outsideApplications };

    // true: the user asked not to be offered the move at launch again.
    static QString declinedKey() { return QStringLiteral("talvorn.moveToApplications.declined"); }
    static QString bundleName() { return QStringLiteral("TALVORN"); }
    static QString portableMarker() { return QStringLiteral("TALVORN.portable"); }

    // Starts the application found at the given program path; registered at the launch-time offer.
    using RelaunchAction = std::function<void(const QString& program)>;
    // Copies the folder `source` to `target`, which does not exist yet; true on success.
    using CopyTree = std::function<bool(const QString& source, const QString& target)>;

    struct Environment {
        QString homeFolder;
        // The portable build's folder, empty when the program does not lie in one.
        QString runningBundle;
        // The program's path inside the bundle.
        QString programPath;
        qint64 processID = 0;
        QStringList temporaryFolders;
        // The mount table of this process (/proc/self/mountinfo), for read-only and noexec mounts.
        QString mountInfo;
        // Where old copies go; without one, an older copy in Applications stops the move and the moved
        // source stays where it was. Must outlive the mover.
        platform::Trash* trash = nullptr;
        // Must outlive the mover.
        platform::RunningApplications* runningApplications = nullptr;
        CopyTree copyTree = &AppMover::copyFolder;
    };
    // The facts of the running process: its program, home, temporary folders, mounts and Trash.
    static Environment forRunningProcess(const platform::Platform& platform);

    struct Question {
        QString message;
        QString informativeText;
        QString acceptTitle;
        bool offersSuppression = false;
    };
    struct Answer {
        bool accepted = false;
        bool suppress = false;
    };
    // The two modal alerts.
    class Prompter {
    public:
        virtual ~Prompter() = default;
        virtual Answer ask(const Question& question) = 0;
        virtual void showFailure(const QString& message, const QString& informativeText) = 0;
    };

    AppMover(Environment environment, std::unique_ptr<Prompter> prompter);
    ~AppMover();

    // Registers the relaunch action (replacing an earlier one); unless the user declined for good, and
    // unless TALVORN is inside Applications, asks with the "Don't ask again" checkbox.
    void offerMoveIfNeeded(platform::Defaults& defaults, RelaunchAction relaunch);
    // Asks and carries out the answer. Does nothing before a relaunch action was registered or while
    // TALVORN is inside Applications.
    void prompt(platform::Defaults& defaults, bool offersSuppression);

    InstallLocation appInstallLocation() const;
    // The bundle TALVORN was started from.
    QString sourceBundle() const { return m_environment.runningBundle; }
    bool isTranslocated(const QString& path) const;
    bool isInsideApplications(const QString& path) const;
    QString applicationsFolder() const;

    // Copies the running bundle into the Applications folder, verifies the copy and puts it in place
    // (an older copy there goes to the Trash first), then moves the source to the Trash. Answers the
    // installed bundle.
    std::expected<QString, Error> install() const;

    // The real recursive copy: symbolic links stay links, permissions are kept.
    static bool copyFolder(const QString& source, const QString& target);

private:
    bool hasOtherCopyRunningFrom(const QString& folder) const;

    Environment m_environment;
    std::unique_ptr<Prompter> m_prompter;
    RelaunchAction m_relaunch;
};

} // namespace talvorn
