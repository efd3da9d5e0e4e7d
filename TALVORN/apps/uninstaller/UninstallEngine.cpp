/*
 * Finds the files that belong to one menu entry and moves the chosen ones to the Trash. Both jobs
 * are queued on a single worker thread and share a busy flag, which refuses a second one instead
 * of overlapping it. A scan reads the application, lists the places its files could be, and turns
 * those that exist into measured candidates. A move takes a review of such a snapshot, reads and
 * measures everything again, and stops on a difference. The journal is written before the first
 * item moves and again around each attempt, so the record is never behind the disk without saying
 * so.
 */
#include "TALVORN/apps/uninstaller/UninstallEngine.h"

#include "TALVORN/apps/uninstaller/NativeUninstallTrash.h"
#include "TALVORN/apps/uninstaller/UninstallApplicationReader.h"
#include "TALVORN/apps/uninstaller/UninstallDesktopEntry.h"
#include "TALVORN/apps/uninstaller/UninstallFiles.h"
#include "TALVORN/apps/uninstaller/UninstallReservedNames.h"
#include "TALVORN/apps/uninstaller/UninstallSharedUse.h"
#include "platform/libraries/CryptoLibrary.h"

#include <QDir>
#include <QFile>
#include <QSet>
#include <QtConcurrent/QtConcurrentRun>

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace talvorn {

namespace {

using Code = UninstallError::Code;
using Root = UninstallLocations::Root;
using C = UninstallCategory;

std::unexpected<UninstallError> fail(Code code) { return std::unexpected(UninstallError{code}); }

// Clears the flag on whichever return path the operation takes. Create it only after the exchange
// on the flag has succeeded: made earlier, a refused call would clear the flag of the operation
// that is still running.
struct BusyMark {
    std::atomic<bool>& busy;
    ~BusyMark() { busy.store(false); }
};

// A null flag means that the work cannot be cancelled.
bool isCancelled(const std::atomic<bool>* cancelled) { return cancelled && cancelled->load(); }

const QString exactEvidence = QStringLiteral("Exact identifier in your %1 folder.");
const QStringList iconSizes{"16x16", "22x22", "24x24", "32x32", "48x48", "64x64", "96x96", "128x128", "256x256", "512x512"};

// The startup entries of `folder` (the autostart folder, opened without following links) whose program
// is the app's own: its payload file, or a file inside its payload folder. Bounded, since another
// program writes these: the first 256 entries by name, 64 KiB each, ten matches.
QStringList startupEntriesRunning(const QString& folder, const QString& payload, bool payloadIsFolder,
                                  const QString& skipped) {
    constexpr int maximumFiles = 256;
    constexpr qint64 maximumBytes = 64 * 1024;
    constexpr int maximumMatches = 10;
    QStringList found;
    // An empty payload must stop here: with payloadIsFolder set, the prefix tested below would be
    // a bare "/", and each absolute program would count as the app's own.
    if (payload.isEmpty())
        return found;
    auto [root, error] = UninstallFiles::openFolderPath(QFile::encodeName(folder));
    if (!root.valid())
        return found;
    QStringList names = QDir(folder).entryList({QStringLiteral("*.desktop")}, QDir::Files | QDir::System | QDir::Hidden, QDir::Name);
    if (names.size() > maximumFiles)
        names.resize(maximumFiles);
    for (const QString& name : names) {
        // The skipped name is the entry called after the identifier, which locations() already
        // lists in a row of its own.
        if (name == skipped || found.size() >= maximumMatches)
            continue;
        // The folder can hold something other than plain files. O_NOFOLLOW refuses a link as the
        // last step, and O_NONBLOCK keeps the open from hanging on a named pipe; the type is
        // checked afterwards on the opened descriptor.
        auto [file, failed] = UninstallFiles::openBeneath(root.get(), QFile::encodeName(name), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        if (!file.valid())
            continue;
        const auto [facts, statError] = UninstallFiles::status(file.get(), QByteArray());
        if (!facts || !facts->isRegular() || facts->size > maximumBytes)
            continue;
        QFile reading;
        // The descriptor belongs to the file object above, so QFile must not close it as well.
        if (!reading.open(file.get(), QIODevice::ReadOnly, QFileDevice::DontCloseHandle))
            continue;
        // The cut holds even if the file grew after its size was checked.
        const std::optional<UninstallDesktopEntry> entry = UninstallDesktopEntry::parse(reading.read(maximumBytes + 1).left(maximumBytes));
        if (!entry)
            continue;
        const std::optional<QStringList> exec = UninstallDesktopEntry::splitExec(entry->value(QStringLiteral("Exec")));
        if (!exec || exec->isEmpty())
            continue;
        // Cleaning the path first makes the prefix test honest: /opt/app/../other/run becomes
        // /opt/other/run and does not match the payload /opt/app. The slash added below likewise
        // keeps /opt/app2/run from matching. Only the first argument is compared, so a program
        // started through a wrapper is not found.
        const QString program = QDir::cleanPath(exec->first());
        if (program == payload || (payloadIsFolder && program.startsWith(payload + QLatin1Char('/'))))
            found << name;
    }
    return found;
}

} // namespace

UninstallEngine::UninstallEngine(Dependencies dependencies) : m_deps(std::move(dependencies)) {
    if (!m_deps.trash)
        m_deps.trash = std::make_shared<NativeUninstallTrash>(m_deps.locations);
    // With one thread, queued scans and moves run one after another in the order they were asked
    // for.
    m_worker.setMaxThreadCount(1);
}

// Queued jobs hold a plain pointer to this object, so they have to finish before its members are
// destroyed.
UninstallEngine::~UninstallEngine() { m_worker.waitForDone(); }

QString UninstallEngine::scopeNote() {
    return QStringLiteral("This scan checks known app-data places in your home folder (settings, data, cache and "
                          "state folders, menu entries and icons) and startup entries named after the app. It does "
                          "not search your projects, all model stores, other user accounts, settings kept in the "
                          "desktop's settings database, or every possible vendor location.");
}

QString UninstallEngine::sharedEvidence(const QStringList& users) {
    const QString names = users.join(QStringLiteral(", "));
    return users.size() == 1 ? QStringLiteral("Also used by another app: %1. Moving it would break that app.").arg(names)
                             : QStringLiteral("Also used by other apps: %1. Moving it would break them.").arg(names);
}

QString UninstallEngine::servicesNote() {
    return QStringLiteral("This app has session services or startup entries. Its vendor's uninstaller is preferred; "
                          "moving the app neither stops nor disables them.");
}

// Lists the places to look in without testing whether the rows exist. The order matters: scanNow
// keeps the first row for a path and drops later ones, and its candidate limit cuts off the tail.
// Exact identifier matches therefore come before mere name matches.
QList<UninstallEngine::Location> UninstallEngine::locations(const UninstallApplication& app) const {
    const UninstallLocations& where = m_deps.locations;
    const QString id = app.bundleID;
    QList<Location> list;
    // The root and the relative part are kept apart so that scanning and measuring can start from
    // the opened root folder. A root that is not usable adds no row.
    auto home = [&](Root root, const QString& relative, C category, const QString& evidence, bool uncertain) {
        const UninstallLocations::Folder folder = where.folder(root);
        if (!folder.usable())
            return;
        list.append({folder.path, QFile::encodeName(relative), folder.path + QLatin1Char('/') + relative, category,
                     evidence, uncertain});
    };
    // An empty root marks a row as one to show but not move: scanNow gives it an issue instead of
    // measuring it.
    auto system = [&](const QString& path) {
        list.append({QString(), QByteArray(), path, C::helper,
                     QStringLiteral("System-wide service named after the identifier. Use the vendor's uninstaller; "
                                    "TALVORN will not remove or stop it."),
                     true});
    };

    home(Root::applications, id + QStringLiteral(".desktop"), C::application,
         QStringLiteral("The menu entry of the application you selected."), false);
    if (!app.payload.isEmpty()) {
        // The payload's root is simply its parent folder. For example, /home/u/apps/foo is split
        // into the root /home/u/apps and the relative name foo.
        const qsizetype slash = app.payload.lastIndexOf(QLatin1Char('/'));
        list.append({app.payload.left(slash), QFile::encodeName(app.payload.mid(slash + 1)), app.payload, C::application,
                     app.payloadIsFolder
                         ? QStringLiteral("The folder of the program this menu entry starts. It holds nothing else.")
                         : QStringLiteral("The program that this menu entry starts."),
                     false});
    }
    home(Root::config, id, C::preferences, exactEvidence.arg(QStringLiteral("settings")), false);
    home(Root::config, id + QStringLiteral(".conf"), C::preferences, exactEvidence.arg(QStringLiteral("settings")), false);
    home(Root::cache, id, C::cache, exactEvidence.arg(QStringLiteral("cache")), false);
    home(Root::state, id, C::state,
         QStringLiteral("Exact identifier in your app-state folder (history, logs, open windows)."), false);
    home(Root::data, id, C::userData, exactEvidence.arg(QStringLiteral("app-data")), false);
    home(Root::varApp, id, C::container,
         QStringLiteral("Exact identifier in a Flatpak data folder. It can include sign-ins and documents."), false);
    const QString iconEvidence = QStringLiteral("Icon named after the exact identifier, installed for the app's menu entry.");
    for (const QString& size : iconSizes)
        home(Root::data, QStringLiteral("icons/hicolor/%1/apps/%2.png").arg(size, id), C::application, iconEvidence, false);
    home(Root::data, QStringLiteral("icons/hicolor/scalable/apps/%1.svg").arg(id), C::application, iconEvidence, false);
    home(Root::data, QStringLiteral("mime/packages/%1.xml").arg(id), C::application,
         QStringLiteral("File types the app registered under its exact identifier."), false);
    home(Root::config, QStringLiteral("autostart/%1.desktop").arg(id), C::helper,
         QStringLiteral("Starts at login, named after the identifier. Turn it off in your startup settings; TALVORN "
                        "will not remove or stop it."),
         true);
    // Startup entries under other names that start the app's program: shown, never moved.
    if (const UninstallLocations::Folder config = where.folder(Root::config); config.usable())
        for (const QString& name : startupEntriesRunning(config.path + QStringLiteral("/autostart"), app.payload,
                                                         app.payloadIsFolder, id + QStringLiteral(".desktop")))
            home(Root::config, QStringLiteral("autostart/") + name, C::helper,
                 QStringLiteral("This startup entry runs the app's program."), true);
    for (const QString& kind : {QStringLiteral("service"), QStringLiteral("timer"), QStringLiteral("socket")})
        home(Root::config, QStringLiteral("systemd/user/%1.%2").arg(id, kind), C::helper,
             QStringLiteral("User service named after the identifier. Stop and disable it first; TALVORN will not "
                            "remove or stop it."),
             true);
    home(Root::data, QStringLiteral("dbus-1/services/%1.service").arg(id), C::helper,
         QStringLiteral("Session service named after the identifier."), true);
    const QString nameEvidence = QStringLiteral("Name match only. Another application may use this folder.");
    for (const QString& name : app.nameVariants) {
        // Checked again here: a name row must never reach a shared folder, whoever made the record.
        if (UninstallReservedNames::isReserved(name, where.userFolderNames) || name.contains(QLatin1Char('/'))
            || name.startsWith(QLatin1Char('.')) || name == id)
            continue;
        home(Root::data, name, C::userData, nameEvidence, true);
        home(Root::config, name, C::preferences, nameEvidence, true);
        home(Root::cache, name, C::cache, nameEvidence, true);
        home(Root::state, name, C::state, nameEvidence, true);
    }
    for (const QString& path :
         {QStringLiteral("/etc/xdg/autostart/%1.desktop"), QStringLiteral("/etc/systemd/system/%1.service"),
          QStringLiteral("/etc/systemd/user/%1.service"), QStringLiteral("/usr/lib/systemd/user/%1.service"),
          QStringLiteral("/usr/share/dbus-1/services/%1.service"),
          QStringLiteral("/usr/share/dbus-1/system-services/%1.service"),
          QStringLiteral("/usr/share/polkit-1/actions/%1.policy")})
        system(path.arg(id));

    // Never a root, an ancestor of one, the Trash, our own folders or our own program.
    const QStringList guarded = where.protectedPaths();
    // The test looks upwards only. With /home/u/.config guarded, rows for /home/u/.config and
    // /home/u are refused, while /home/u/.config/foo stays.
    QList<Location> kept;
    for (const Location& location : list) {
        // An empty relative part under a real root would mean the root folder itself.
        bool refused = location.relative.isEmpty() && !location.root.isEmpty();
        for (const QString& path : guarded)
            refused = refused || path == location.path || path.startsWith(location.path + QLatin1Char('/'));
        for (const QString& own : where.ownPrograms)
            refused = refused || own == location.path || own.startsWith(location.path + QLatin1Char('/'));
        const QString last = location.path.section(QLatin1Char('/'), -1);
        // Reserved names are refused whichever identifier or name produced the row. Rows of the
        // application category are exempt, as are system rows, which have no root and are not
        // moved.
        refused = refused || (!location.root.isEmpty() && location.category != C::application
                              && UninstallReservedNames::isReserved(last, where.userFolderNames));
        if (!refused)
            kept.append(location);
    }
    return kept;
}

// Copies the configured environment and adds this run's cancel flag and user. Unless a mount point
// test was supplied, the mount table is read once here and captured by value, so one measurer
// works from the same set throughout.
UninstallMeasurer UninstallEngine::measurer(const std::atomic<bool>* cancelled) const {
    UninstallMeasurer::Environment environment = m_deps.measuring;
    environment.cancelled = cancelled;
    environment.user = m_deps.locations.user;
    if (!environment.isMountPoint) {
        const QSet<QByteArray> points = UninstallFiles::mountPoints();
        environment.isMountPoint = [points](const QByteArray& path) { return points.contains(path); };
    }
    return UninstallMeasurer(environment);
}

QFuture<std::expected<UninstallSnapshot, UninstallError>> UninstallEngine::scan(QString application, Cancel cancelled) {
    // The job keeps its own copy of the cancel handle, because scanNow receives just the raw
    // pointer taken from it.
    return QtConcurrent::run(&m_worker, [this, application, cancelled] { return scanNow(application, cancelled.get()); });
}

QFuture<std::expected<UninstallReport, UninstallError>> UninstallEngine::move(UninstallReview review, Cancel cancelled,
                                                                              Reporter reporter) {
    return QtConcurrent::run(&m_worker, [this, review = std::move(review), cancelled, reporter = std::move(reporter)] {
        return moveNow(review, cancelled.get(), reporter);
    });
}

// A place that does not exist is left out silently, one that cannot be inspected becomes a note,
// and one that exists but cannot be measured stays in the list with an issue. Cancellation, by
// contrast, discards the whole snapshot.
std::expected<UninstallSnapshot, UninstallError> UninstallEngine::scanNow(const QString& application,
                                                                         const std::atomic<bool>* cancelled) {
    // Testing and setting the flag is one atomic step, so two callers cannot both get past it.
    if (m_busy.exchange(true))
        return fail(Code::busy);
    BusyMark mark{m_busy};
    const auto app = UninstallApplicationReader(m_deps.locations, cancelled).read(application);
    if (!app)
        return std::unexpected(app.error());
    const UninstallMeasurer measure = measurer(cancelled);
    // One deadline is shared by the measurements of the whole scan, so a slow early item leaves
    // less time for the later ones.
    const qint64 deadline = m_deps.measuring.now() + deadlineNanoseconds;
    // Asked once for the whole scan; the answer is applied to the candidates further down. moveNow
    // asks again for itself.
    const bool running = m_deps.running && m_deps.running->isRunning(*app);
    const UninstallSharedUse shared = UninstallSharedUse::gather(m_deps.locations, app->url, app->bundleID, cancelled);
    if (isCancelled(cancelled))
        return fail(Code::cancelled);

    UninstallSnapshot snapshot;
    snapshot.notes = m_deps.locations.notes;
    QSet<QString> seen;
    bool helperFound = false;
    for (const Location& location : locations(*app)) {
        if (isCancelled(cancelled))
            return fail(Code::cancelled);
        const QString path = QDir::cleanPath(location.path);
        // Duplicates are judged by the cleaned path, while the candidate keeps the path as it was
        // listed.
        if (seen.contains(path))
            continue;
        seen.insert(path);
        // The limit counts candidates found, not places tried, so absent places use none of it.
        // Reaching it keeps what was found and adds a note.
        if (snapshot.candidates.size() >= candidateLimit) {
            snapshot.notes.append(QStringLiteral("Candidate limit reached. Some locations were not checked."));
            break;
        }
        // Whether it exists, reached from its folder with no link on the way.
        int error = 0;
        if (location.root.isEmpty()) {
            error = UninstallFiles::status(AT_FDCWD, QFile::encodeName(location.path)).second;
        } else {
            auto [root, rootError] = UninstallFiles::openFolderPath(QFile::encodeName(location.root));
            // If the root cannot be opened, its own error stands. A missing root thus gives ENOENT
            // and is treated like a missing item, with no note.
            error = rootError;
            if (root.valid())
                error = UninstallFiles::openBeneath(root.get(), location.relative, O_PATH | O_NOFOLLOW).second;
        }
        if (error == ENOENT)
            continue;
        if (error != 0) {
            snapshot.notes.append(QStringLiteral("Could not inspect %1.").arg(location.path));
            continue;
        }
        UninstallCandidate candidate;
        candidate.id = QUuid::createUuid();
        candidate.url = location.path;
        candidate.category = location.category;
        candidate.evidence = location.evidence;
        candidate.uncertain = location.uncertain;
        candidate.root = location.root;
        candidate.relative = location.relative;
        // Shared use replaces the evidence with the names of the other apps and marks the item
        // uncertain, but sets no issue by itself.
        if (!location.root.isEmpty())
            if (const QStringList others = shared.usersOf(path, m_deps.locations); !others.isEmpty()) {
                candidate.uncertain = true;
                candidate.evidence = sharedEvidence(others);
            }
        // These rows get an issue and no measured tree. A helper found here also brings in the
        // services note after the loop.
        if (!uninstallCategoryMayBeSelected(location.category) || location.root.isEmpty()) {
            helperFound = helperFound || location.category == C::helper;
            candidate.issue = QStringLiteral("Manual review only. This item is never moved by TALVORN.");
        } else {
            auto tree = measure.measure(location.root, location.relative, deadline);
            // Only cancellation ends the scan here; another failure is recorded as the issue of
            // this one item.
            if (!tree && tree.error().isCancellation())
                return std::unexpected(tree.error());
            if (tree)
                candidate.tree = *tree;
            else
                candidate.issue = tree.error().message();
        }
        // This comes last on purpose: a running app replaces whatever issue was set above.
        if (running)
            candidate.issue = UninstallError{Code::running}.message();
        snapshot.candidates.append(candidate);
    }
    if (app->hasEmbeddedServices || helperFound)
        snapshot.notes.append(servicesNote());
    snapshot.notes.append(scopeNote());
    snapshot.id = QUuid::createUuid();
    snapshot.application = *app;
    snapshot.capturedAt = m_deps.now();
    return snapshot;
}

// Confirms that the menu entry is still the one that was scanned: same path, same stamp and same
// content digest. It needs the entry to be in place, so the move order has to leave the entry
// until after the other chosen items; otherwise the check would fail for those that follow.
std::expected<void, UninstallError> UninstallEngine::checkAnchor(const UninstallApplication& app) const {
    const UninstallLocations::Folder applications = m_deps.locations.folder(Root::applications);
    auto [folder, error] = UninstallFiles::openFolderPath(QFile::encodeName(applications.path));
    if (!folder.valid() || app.url != applications.path + QLatin1Char('/') + app.bundleID + QStringLiteral(".desktop"))
        return fail(Code::changed);
    const QByteArray name = QFile::encodeName(app.bundleID + QStringLiteral(".desktop"));
    // The content and the stamp are both taken through the one folder opened above. The null
    // argument means that this read cannot be cancelled.
    auto bytes = UninstallApplicationReader::readSmallRegularFile(folder.get(), name,
                                                                  UninstallApplicationReader::entryByteLimit, nullptr);
    if (!bytes)
        return std::unexpected(bytes.error());
    const auto [facts, factsError] = UninstallFiles::status(folder.get(), name);
    if (!facts || facts->stamp() != app.stamp
        || platform::sha256Digest(*bytes, "checking an application's menu entry") != app.metadataDigest)
        return fail(Code::changed);
    return {};
}

// Works in two stages. Up to the first journal write, an error means that nothing was moved. Once
// the loop has started, a journal error may follow a completed move, which is why the report goes
// to the reporter before that error is returned.
std::expected<UninstallReport, UninstallError> UninstallEngine::moveNow(const UninstallReview& review,
                                                                       const std::atomic<bool>* cancelled,
                                                                       const Reporter& reporter) {
    if (m_busy.exchange(true))
        return fail(Code::busy);
    BusyMark mark{m_busy};
    if (m_deps.locations.runningAsRoot)
        return fail(Code::superuser);
    const QList<UninstallCandidate> chosen = review.candidates();
    // The sizes are compared to catch bad selections: the IDs {a, a} give one unique ID against
    // two listed, and an ID with no candidate in the snapshot leaves fewer chosen items than IDs.
    const QSet<QUuid> unique(review.candidateIDs.begin(), review.candidateIDs.end());
    if (review.candidateIDs.isEmpty() || review.candidateIDs.size() > candidateLimit
        || unique.size() != review.candidateIDs.size() || chosen.size() != review.candidateIDs.size())
        return fail(Code::invalidSelection);
    for (const UninstallCandidate& candidate : chosen)
        if (!candidate.isSelectable())
            return fail(Code::invalidSelection);

    const UninstallApplication& app = review.snapshot.application;
    const QList<UninstallCandidate> order = review.inMoveOrder();
    // Moving an outer folder would take the inner item along, and the inner item's own step would
    // then find nothing. The added slash keeps siblings such as /x/foo and /x/foobar from counting
    // as nested.
    for (const UninstallCandidate& outer : order)
        for (const UninstallCandidate& inner : order)
            if (inner.url.startsWith(outer.url + QLatin1Char('/')))
                return fail(Code::invalidSelection);

    // The review may be old by now, so the application is read again and compared by path,
    // identifier, stamp and digest.
    const auto fresh = UninstallApplicationReader(m_deps.locations, cancelled).read(app.url);
    if (!fresh)
        return std::unexpected(fresh.error());
    if (fresh->url != app.url || fresh->bundleID != app.bundleID || fresh->stamp != app.stamp
        || fresh->metadataDigest != app.metadataDigest)
        return fail(Code::changed);
    // Without a running check configured, the app counts as not running. The lambda asks anew at
    // each call, because the app can be started at any time.
    auto running = [&] { return m_deps.running && m_deps.running->isRunning(app); };
    if (running())
        return fail(Code::running);
    const UninstallMeasurer measure = measurer(cancelled);
    const qint64 deadline = m_deps.measuring.now() + deadlineNanoseconds;
    // The whole selection is measured before anything moves, so that a change in the last item
    // stops the move while the first is still in place.
    for (const UninstallCandidate& candidate : order) {
        auto tree = measure.measure(candidate.root, candidate.relative, deadline);
        if (!tree)
            return std::unexpected(tree.error());
        if (*tree != *candidate.tree)
            return fail(Code::changed);
    }
    // Every folder an item leaves must take the change before the first one moves: a program in a
    // folder that is read-only would otherwise stop the removal after the settings had gone.
    for (const UninstallCandidate& candidate : order) {
        const QString parent = candidate.url.left(candidate.url.lastIndexOf(QLatin1Char('/')));
        // Taking an entry out of a folder needs write and search permission on that folder, not on
        // the item. AT_EACCESS tests the effective user instead of the real one.
        if (::faccessat(AT_FDCWD, QFile::encodeName(parent).constData(), W_OK | X_OK, AT_EACCESS) != 0)
            return fail(Code::readOnlyFolder);
    }
    const auto stored = m_deps.journal->load();
    if (!stored)
        return std::unexpected(stored.error());
    // A stored record that still needs attention blocks the move here, ahead of the first save
    // below.
    if (*stored && (*stored)->needsAttention())
        return fail(Code::attention);

    UninstallReport report;
    report.application = app.name;
    // Results are added in move order, because the loop below pairs order[i] with results[i].
    for (const UninstallCandidate& candidate : order)
        report.results.append({candidate.id, candidate.url, UninstallOutcome::notAttempted, std::nullopt, std::nullopt});
    // The time is refreshed at every save, so it tells when the record was last written, even
    // while the move is still under way.
    auto save = [&]() {
        report.completedAt = m_deps.now();
        return m_deps.journal->save(report);
    };
    // If the record cannot be written now, the move ends with nothing touched.
    if (auto saved = save(); !saved)
        return std::unexpected(saved.error());

    for (int i = 0; i < order.size(); ++i) {
        if (isCancelled(cancelled))
            break;
        const UninstallCandidate& candidate = order[i];
        // This is a reference into the report, so assigning to it changes what the next save
        // writes.
        UninstallResult& result = report.results[i];
        std::optional<UninstallError> failure;
        // Each recheck gets a fresh deadline, so time spent on earlier items does not count
        // against this one.
        auto recheck = [&]() -> std::optional<UninstallError> {
            auto tree = measure.measure(candidate.root, candidate.relative, m_deps.measuring.now() + deadlineNanoseconds);
            if (!tree)
                return tree.error();
            if (*tree != *candidate.tree)
                return UninstallError{Code::changed};
            return std::nullopt;
        };
        if (running())
            failure = UninstallError{Code::running};
        if (!failure)
            failure = recheck();
        // Measuring takes time in which the app may have been started, so the question is put
        // again.
        if (!failure && running())
            failure = UninstallError{Code::running};
        if (!failure) {
            // The uncertain outcome is saved before the move. Should the process die between here
            // and the save after the item, the stored record says that a move may have happened
            // instead of claiming it was not attempted.
            result = {candidate.id, candidate.url, UninstallOutcome::uncertain, std::nullopt,
                      QStringLiteral("A move was started. Its final result was not recorded; inspect the original "
                                     "location and the Trash.")};
            if (auto saved = save(); !saved)
                failure = saved.error();
        }
        // The save above also took time, so cancellation, the running app, the menu entry and the
        // item's tree are checked once more, as close to the move as possible.
        if (!failure && isCancelled(cancelled))
            failure = UninstallError{Code::cancelled};
        if (!failure && running())
            failure = UninstallError{Code::running};
        if (!failure)
            if (auto anchor = checkAnchor(app); !anchor)
                failure = anchor.error();
        if (!failure)
            failure = recheck();
        if (!failure && isCancelled(cancelled))
            failure = UninstallError{Code::cancelled};
        if (!failure) {
            auto moved = m_deps.trash->moveToTrash(candidate);
            if (moved)
                result = *moved;
            else
                failure = moved.error();
        }
        // A failure overwrites the uncertain mark set above. Cancelling just before the move, for
        // example, records the item as not attempted, while an app found running records it as
        // failed. The message is capped at 1000 characters.
        if (failure)
            result = {candidate.id, candidate.url,
                      failure->isCancellation() ? UninstallOutcome::notAttempted : UninstallOutcome::failed,
                      std::nullopt, failure->message().left(1000)};
        // The write after an item is never cut short: the cancel flag is not consulted by the journal.
        const auto saved = save();
        // The reporter runs before the save result is looked at, so the caller learns this item's
        // outcome even when the journal could not be written.
        if (reporter)
            reporter(report);
        if (!saved)
            return fail(Code::journal);
        // Anything but a completed move ends the loop, and the items after it keep their not
        // attempted outcome.
        if (result.outcome != UninstallOutcome::moved)
            break;
    }
    // This save also covers a loop that was cancelled before its first item, and gives the record
    // its closing time.
    if (auto saved = save(); !saved) {
        if (reporter)
            reporter(report);
        return fail(Code::journal);
    }
    return report;
}

} // namespace talvorn
