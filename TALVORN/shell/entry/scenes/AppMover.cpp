/*
 * Offers to move a portable build into the Applications folder under the user's home, and carries
 * the move out. offerMoveIfNeeded keeps the relaunch action and checks the location and an earlier
 * refusal; prompt asks the user, runs install and relaunches from the new place. install copies to
 * a staging name, compares, renames, and only then gives up the source. Folders, trash, running
 * copies and the copy function all come in through the Environment.
 */
#include "TALVORN/shell/entry/scenes/AppMover.h"

#include "TALVORN/shell/entry/scenes/BundleVerifier.h"
#include "platform/Platform.h"
#include "platform/defaults/Defaults.h"
#include "platform/files/Trash.h"
#include "platform/instances/RunningApplications.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QUuid>
#include <cstdio>
#include <fcntl.h>
#include <filesystem>
#include <unistd.h>

namespace talvorn {

namespace fs = std::filesystem;

namespace {

// Goes through Qt's file name encoding, so std::filesystem works on the same bytes as the Qt calls
// do.
fs::path nativePath(const QString& path) {
    return fs::path(QFile::encodeName(path).toStdString());
}

// The path with its symbolic links resolved; the cleaned absolute path when it does not exist.
QString resolved(const QString& path) {
    const QFileInfo info(path);
    const QString canonical = info.canonicalFilePath();
    return canonical.isEmpty() ? QDir::cleanPath(info.absoluteFilePath()) : canonical;
}

// Compares with a trailing slash, so /opt does not contain /optional. A folder is not within
// itself; isTranslocated tests for equality separately.
bool isWithin(const QString& path, const QString& folder) {
    if (folder.isEmpty())
        return false;
    const QString prefix = folder.endsWith(QLatin1Char('/')) ? folder : folder + QLatin1Char('/');
    return path.startsWith(prefix);
}

// Mount points in /proc/<pid>/mountinfo escape space, tab, newline and backslash as octal.
QString unescapeMountField(const QByteArray& field) {
    QByteArray out;
    out.reserve(field.size());
    for (qsizetype i = 0; i < field.size(); ++i) {
        // An escape needs three more characters: in My\040Disk, octal 040 is 32, a space, and i
        // moves past the digits. A backslash without a valid octal number after it is kept as it
        // stands.
        if (field[i] == '\\' && i + 3 < field.size()) {
            bool ok = false;
            const int value = field.mid(i + 1, 3).toInt(&ok, 8);
            if (ok) {
                out.append(char(value));
                i += 3;
                continue;
            }
        }
        out.append(field[i]);
    }
    // Decoded only once all bytes are gathered, since a character may span several of them.
    return QFile::decodeName(out);
}

// Whether the mount that holds `path` (the longest mount point above it) is read-only or noexec.
bool isOnRestrictedMount(const QString& path, const QString& mountInfo) {
    QFile table(mountInfo);
    // A table that cannot be read counts as no restriction.
    if (mountInfo.isEmpty() || !table.open(QIODevice::ReadOnly))
        return false;
    qsizetype bestLength = -1;
    bool restricted = false;
    for (const QByteArray& line : table.readAll().split('\n')) {
        const QList<QByteArray> fields = line.split(' ');
        // The number of optional fields before the lone dash varies, so the superblock options are
        // found by counting from the dash. A line without one, such as the empty last line, gives
        // -1 and is skipped.
        const qsizetype separator = fields.indexOf("-");
        if (fields.size() < 6 || separator < 6 || separator + 3 >= fields.size())
            continue;
        const QString mountPoint = unescapeMountField(fields[4]);
        if (mountPoint != path && mountPoint != QLatin1String("/") && !isWithin(path, mountPoint))
            continue;
        // The longest mount point wins: for /run/media/x/TALVORN, /run/media/x (12) beats / (1).
        // On equal length the later line wins, because a mount made over the same point hides the
        // earlier one.
        if (mountPoint.size() < bestLength)
            continue;
        const QList<QByteArray> options = fields[5].split(',');
        const QList<QByteArray> superOptions = fields[separator + 3].split(',');
        bestLength = mountPoint.size();
        // A filesystem can be read-only as a whole while its mount says rw, so ro is looked for in
        // both lists.
        restricted = options.contains("ro") || options.contains("noexec") || superOptions.contains("ro");
    }
    return restricted;
}

// The portable build's folder around `program`: a folder named TALVORN with the marker, holding the
// program directly or one folder below it (bin/).
QString portableBundleOf(const QString& program) {
    QDir folder = QFileInfo(program).absoluteDir();
    for (int level = 0; level < 2; ++level) {
        if (folder.dirName() == AppMover::bundleName() && folder.exists(AppMover::portableMarker()))
            return folder.absolutePath();
        if (!folder.cdUp())
            break;
    }
    // An empty result means the program is not a portable build; appInstallLocation then reports
    // nothing to move.
    return {};
}

} // namespace

QString AppMover::description(Failure failure) {
    // There is no default case, so a compiler that checks enum switches can point out a Failure
    // without a text.
    switch (failure) {
    case Failure::copyFailed:
        return QStringLiteral(
            "TALVORN couldn't copy itself to Applications. Drag it there in the file manager instead.");
    case Failure::notVerified:
        return QStringLiteral(
            "The copy in Applications didn't pass the signature check, so TALVORN removed it. "
            "Drag TALVORN there in the file manager instead.");
    case Failure::otherCopyRunning:
        return QStringLiteral("Another TALVORN is open from Applications. Quit it first, then try again.");
    }
    return {};
}

AppMover::Environment AppMover::forRunningProcess(const platform::Platform& platform) {
    Environment environment;
    environment.homeFolder = QDir::homePath();
    QString program = QCoreApplication::applicationFilePath();
    environment.processID = QCoreApplication::applicationPid();
    // Qt's values are the fallback; the platform's replace them only where it knows them.
    if (platform.runningApplications) {
        const platform::RunningApplication current = platform.runningApplications->current();
        if (!current.executable.isEmpty())
            program = current.executable;
        if (current.pid != 0)
            environment.processID = current.pid;
    }
    environment.runningBundle = portableBundleOf(program);
    // Kept relative so that prompt can find the program in the new folder: /media/d/TALVORN/bin/x
    // in the bundle /media/d/TALVORN gives bin/x.
    environment.programPath = environment.runningBundle.isEmpty()
                                  ? QString()
                                  : QDir(environment.runningBundle).relativeFilePath(program);
    environment.temporaryFolders = {QStringLiteral("/tmp"), QStringLiteral("/var/tmp"),
                                    QStringLiteral("/dev/shm"), QDir::tempPath()};
    if (!platform.paths.temporary.isEmpty())
        environment.temporaryFolders.append(platform.paths.temporary);
    environment.mountInfo = QStringLiteral("/proc/self/mountinfo");
    // Borrowed pointers: the platform must outlive every mover that uses this environment.
    environment.trash = platform.trash.get();
    environment.runningApplications = platform.runningApplications.get();
    return environment;
}

AppMover::AppMover(Environment environment, std::unique_ptr<Prompter> prompter)
    : m_environment(std::move(environment))
    , m_prompter(std::move(prompter)) {}

AppMover::~AppMover() = default;

// Whether the path lies in a temporary folder or on a mount that is read-only or noexec. Both
// sides are resolved first, so a temporary folder reached through a symbolic link still matches.
bool AppMover::isTranslocated(const QString& path) const {
    const QString location = resolved(path);
    for (const QString& temporary : m_environment.temporaryFolders) {
        if (!temporary.isEmpty() &&
            (location == resolved(temporary) || isWithin(location, resolved(temporary))))
            return true;
    }
    return isOnRestrictedMount(location, m_environment.mountInfo);
}

bool AppMover::isInsideApplications(const QString& path) const {
    const QString location = resolved(path);
    const QString home = resolved(m_environment.homeFolder);
    // A distribution install is where the package manager put it; it never asks.
    if (isWithin(location, QStringLiteral("/usr")) || isWithin(location, QStringLiteral("/opt")) ||
        isWithin(location, home + QStringLiteral("/.local")))
        return true;
    // Being in the Applications folder is not enough: on a restricted mount the build still counts
    // as outside.
    return isWithin(location, resolved(applicationsFolder())) && !isTranslocated(location);
}

QString AppMover::applicationsFolder() const {
    return QDir(m_environment.homeFolder).filePath(QStringLiteral("Applications"));
}

AppMover::InstallLocation AppMover::appInstallLocation() const {
    // Without a portable bundle there is nothing to move, so neither offerMoveIfNeeded nor prompt
    // goes any further.
    if (m_environment.runningBundle.isEmpty())
        return InstallLocation::inApplications;
    return isInsideApplications(sourceBundle()) ? InstallLocation::inApplications
                                                : InstallLocation::outsideApplications;
}

void AppMover::offerMoveIfNeeded(platform::Defaults& defaults, RelaunchAction relaunch) {
    // Stored before the early returns: prompt does nothing without it, and a later prompt must
    // work even when the offer is skipped here.
    m_relaunch = std::move(relaunch);
    if (appInstallLocation() == InstallLocation::inApplications)
        return;
    if (defaults.boolean(declinedKey()).value_or(false))
        return;
    prompt(defaults, true);
}

void AppMover::prompt(platform::Defaults& defaults, bool offersSuppression) {
    // The location is tested again for calls that do not come through offerMoveIfNeeded.
    if (!m_relaunch || !m_prompter || appInstallLocation() == InstallLocation::inApplications)
        return;

    // A bundle in /home/u/Downloads/TALVORN gives Downloads; the root folder has no name, so it is
    // shown as a slash.
    const QString folder = QFileInfo(sourceBundle()).absoluteDir().dirName();
    const QString folderName = folder.isEmpty() ? QStringLiteral("/") : folder;
    Question question;
    // The folder by its path: a Linux desktop has no Applications folder of its own to point at.
    const QString home = QDir::cleanPath(m_environment.homeFolder);
    QString destination = QDir(applicationsFolder()).filePath(bundleName());
    // Shortens the path for display only: with the home /home/u (7 characters),
    // /home/u/Applications/TALVORN becomes ~/Applications/TALVORN.
    if (!home.isEmpty() && destination.startsWith(home + u'/'))
        destination = QStringLiteral("~") + destination.mid(home.size());
    question.message = QStringLiteral("Move TALVORN to %1?").arg(destination);
    question.informativeText =
        QStringLiteral(
            "TALVORN is running from “%1”. In Applications it stays where it is when you tidy up %1. "
            "TALVORN moves itself and opens again. Your settings stay as they are.")
            .arg(folderName);
    question.acceptTitle = QStringLiteral("Move to ~/Applications");
    question.offersSuppression = offersSuppression;

    const Answer answer = m_prompter->ask(question);
    if (!answer.accepted) {
        // The refusal is remembered only when the question offered that choice and the user took
        // it; a plain no is asked again.
        if (offersSuppression && answer.suppress)
            defaults.setValue(declinedKey(), true);
        return;
    }

    const auto installed = install();
    if (!installed) {
        m_prompter->showFailure(QStringLiteral("TALVORN wasn't moved"), installed.error().message);
        return;
    }
    // Only a completed move clears an earlier refusal; the relaunch comes last, when the new copy
    // is in place.
    defaults.remove(declinedKey());
    m_relaunch(QDir(*installed).filePath(m_environment.programPath));
}

// Expects a folder that is already resolved, since it is compared with resolved executables. With
// no list of running applications the answer is no.
bool AppMover::hasOtherCopyRunningFrom(const QString& folder) const {
    if (!m_environment.runningApplications)
        return false;
    QList<platform::RunningApplication> running =
        m_environment.runningApplications->copiesOfThisApplication();
    // The two lists may overlap, which does no harm: one match is enough.
    running += m_environment.runningApplications->all();
    for (const platform::RunningApplication& application : running) {
        if (application.pid == m_environment.processID || application.terminated)
            continue;
        if (isWithin(resolved(application.executable), folder))
            return true;
    }
    return false;
}

// Returns the installed folder, or the failure together with the text the user sees. Each return
// after staging has begun removes the staging folder first, unless it has been renamed into place.
std::expected<QString, AppMover::Error> AppMover::install() const {
    const auto fail = [](Failure failure) {
        return std::unexpected(Error{failure, description(failure)});
    };
    const QString source = sourceBundle();
    if (source.isEmpty())
        return fail(Failure::copyFailed);

    const QString destination = applicationsFolder();
    QDir().mkpath(destination);
    const QString target = QDir(destination).filePath(bundleName());
    const QString resolvedSource = resolved(source);
    // Copying a folder into itself, or over its own parent, would never end or would lose it.
    if (isWithin(resolved(target), resolvedSource) || isWithin(resolvedSource, resolved(target)))
        return fail(Failure::copyFailed);

    platform::Trash* const trash = m_environment.trash;
    // exists() follows symbolic links and is false for a dangling one, which would still block the
    // rename below; hence the second test.
    if (QFileInfo(target).exists() || QFileInfo(target).isSymLink()) {
        // Asked before anything is moved, so a running copy does not lose its files. The old copy
        // then goes to the trash rather than being deleted, and without a trash the move is
        // refused.
        if (hasOtherCopyRunningFrom(resolved(target)))
            return fail(Failure::otherCopyRunning);
        if (!trash || !trash->moveToTrash(target))
            return fail(Failure::copyFailed);
    }

    // The copy is made under a hidden name and renamed into place only once it passed the check, so a
    // failed or refused copy never stands where an older one stood, and nothing else is overwritten.
    const QString staging =
        QDir(destination)
            .filePath(QStringLiteral(".%1-%2").arg(bundleName(), QUuid::createUuid().toString(QUuid::Id128)));
    // Can be called after any failed step: the error_code overload does not throw, and a path that
    // does not exist is no error.
    const auto removeStaging = [&staging] {
        std::error_code ignored;
        fs::remove_all(nativePath(staging), ignored);
    };
    // Success reported by the copy function is not enough; the staging folder must really be
    // there.
    if (!m_environment.copyTree || !m_environment.copyTree(source, staging) || !QFileInfo(staging).isDir()) {
        removeStaging();
        return fail(Failure::copyFailed);
    }
    if (!BundleVerifier::compare(source, staging)) {
        removeStaging();
        return fail(Failure::notVerified);
    }
    // Staging and target share a parent folder, so this is a rename and not another copy.
    // RENAME_NOREPLACE makes it fail if something has appeared at the target since the test above,
    // where a plain rename could replace it.
    if (::renameat2(AT_FDCWD, QFile::encodeName(staging).constData(), AT_FDCWD,
                    QFile::encodeName(target).constData(), RENAME_NOREPLACE) != 0) {
        removeStaging();
        return fail(Failure::copyFailed);
    }

    const QString sourceParent = QFileInfo(resolvedSource).absolutePath();
    // The source goes last, once the new copy stands. Where its parent cannot be written, it
    // stays. The result is ignored because the move has already succeeded by then.
    if (trash && resolvedSource != resolved(target) && QFileInfo(sourceParent).isWritable())
        (void)trash->moveToTrash(source);
    return target;
}

// Links are copied as links, so a bundle's links to its own files do not turn into second copies.
// An error is reported as false and may leave a partial tree, which the caller has to remove.
bool AppMover::copyFolder(const QString& source, const QString& target) {
    std::error_code error;
    fs::copy(nativePath(source), nativePath(target),
             fs::copy_options::recursive | fs::copy_options::copy_symlinks, error);
    return !error;
}

} // namespace talvorn
