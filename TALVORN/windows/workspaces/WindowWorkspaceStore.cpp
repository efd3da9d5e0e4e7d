/*
 * Loads, changes and stores the list of workspaces, works out which ones to offer, and records
 * open windows as new workspaces. Every change to the list takes one path: save(), remove() and
 * startNewList() hand a complete new list to write(), which encodes it, stores it and only then
 * replaces the list in memory. Display changes take another path, through a timer into
 * updateSuggestions(). The static functions hold no state: captureCandidates() and
 * currentDisplayIdentities() supply the input for makeWorkspace() and captureChoices(), and a
 * caller passes the finished workspace to save().
 */
#include "TALVORN/windows/workspaces/WindowWorkspaceStore.h"

#include "TALVORN/windows/workspaces/DisplayPlacement.h"
#include "platform/defaults/Defaults.h"
#include "platform/windows/WindowSystem.h"

#include <QGuiApplication>
#include <algorithm>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>
#include <QScreen>
#include <algorithm>

namespace talvorn {

namespace {

const QString unreadableMessage =
    QStringLiteral("Saved workspaces could not be read. The original data has been kept.");
const QString invalidMessage = QStringLiteral("Choose a name and 1–32 supported windows.");
const QString unwritableMessage = QStringLiteral("This workspace could not be saved. Keep at most 32 workspaces.");

// Written by write() and required by decodeArchive(). Changing it makes every record stored under
// the former number count as unreadable, which puts the store into recovery.
constexpr int archiveVersion = 1;

// Gives the whole list or nothing, because a shortened list would overwrite the missing entries at
// the next save. The size is tested before parsing, so oversized data costs no parse.
std::optional<QList<WindowWorkspace>> decodeArchive(const QByteArray& data) {
    if (data.size() > WindowWorkspaceStore::byteLimit)
        return std::nullopt;
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(data, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return std::nullopt;
    const QJsonObject archive = document.object();
    const QJsonValue version = archive.value(QStringLiteral("version"));
    const QJsonValue list = archive.value(QStringLiteral("workspaces"));
    // JSON numbers are read as doubles, so 1 and 1.0 are both accepted, while 1.5 or the text "1"
    // is refused.
    if (!version.isDouble() || version.toDouble() != archiveVersion || !list.isArray())
        return std::nullopt;
    const QJsonArray entries = list.toArray();
    if (entries.size() > WindowWorkspaceStore::mostWorkspaces)
        return std::nullopt;
    QList<WindowWorkspace> workspaces;
    QSet<QUuid> seen;
    for (const QJsonValue& entry : entries) {
        auto workspace = WindowWorkspace::fromJson(entry);
        // Identifiers must be unique across the list, since save() replaces the first entry with a
        // given one and remove() drops all of them.
        if (!workspace || !workspace->isValid() || seen.contains(workspace->id))
            return std::nullopt;
        seen.insert(workspace->id);
        workspaces.append(std::move(*workspace));
    }
    return workspaces;
}

} // namespace

// The record is loaded last. Signals sent by load() go out before a caller can connect to them, so
// the state has to be read once after construction. No offers are worked out here; that waits for
// the first display change.
WindowWorkspaceStore::WindowWorkspaceStore(std::shared_ptr<platform::Defaults> defaults, DisplaySource displays,
                                           int debounceMilliseconds, QObject* parent)
    : QObject(parent), m_defaults(std::move(defaults)), m_displays(std::move(displays)) {
    m_debounce.setSingleShot(true);
    m_debounce.setInterval(debounceMilliseconds);
    connect(&m_debounce, &QTimer::timeout, this, &WindowWorkspaceStore::updateSuggestions);
    // The cast gives null when there is no application object or only a QCoreApplication, which
    // has no screens to follow.
    if (auto* application = qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
        auto follow = [this](QScreen* screen) {
            connect(screen, &QScreen::geometryChanged, this, &WindowWorkspaceStore::displaysChanged);
            connect(screen, &QScreen::availableGeometryChanged, this, &WindowWorkspaceStore::displaysChanged);
        };
        // screenAdded is not sent for screens that already exist, so these are connected by hand.
        for (QScreen* screen : QGuiApplication::screens())
            follow(screen);
        // The handler runs long after the constructor has returned, so it holds its own copy of
        // follow. A new screen needs the geometry connections too, or its later changes would go
        // unnoticed.
        connect(application, &QGuiApplication::screenAdded, this, [this, follow](QScreen* screen) {
            follow(screen);
            displaysChanged();
        });
        connect(application, &QGuiApplication::screenRemoved, this, &WindowWorkspaceStore::displaysChanged);
        connect(application, &QGuiApplication::primaryScreenChanged, this, &WindowWorkspaceStore::displaysChanged);
    }
    load();
}

WindowWorkspaceStore::~WindowWorkspaceStore() = default;

void WindowWorkspaceStore::load() {
    const std::optional<QByteArray> data = m_defaults->data(QString(storageKey));
    // No record at all is the ordinary first start, not a failure: the list stays empty and saving
    // is allowed.
    if (!data)
        return;
    std::optional<QList<WindowWorkspace>> workspaces = decodeArchive(*data);
    // Nothing is written here. The flag is what stops save() and remove() from overwriting the
    // bytes.
    if (!workspaces) {
        setNeedsRecovery(true);
        setMessage(unreadableMessage);
        return;
    }
    m_workspaces = std::move(*workspaces);
    emit workspacesChanged();
}

// Everything that can be refused is tested before the stored record or the list in memory is
// touched, so a false result leaves both as they were.
bool WindowWorkspaceStore::write(const QList<WindowWorkspace>& workspaces) {
    QByteArray data;
    // With too many workspaces data stays empty, which sends this case through the same refusal as
    // a record that is too large.
    if (workspaces.size() <= mostWorkspaces) {
        QJsonArray entries;
        for (const WindowWorkspace& workspace : workspaces)
            entries.append(workspace.toJson());
        data = QJsonDocument(QJsonObject{{QStringLiteral("version"), archiveVersion},
                                         {QStringLiteral("workspaces"), entries}})
                   .toJson(QJsonDocument::Compact);
    }
    if (data.isEmpty() || data.size() > byteLimit) {
        setMessage(unwritableMessage);
        return false;
    }
    // Stored even when the list equals the one in memory. startNewList() depends on this: during
    // recovery the list in memory is already empty, yet the unreadable record still has to be
    // replaced.
    m_defaults->setValue(QString(storageKey), data);
    if (workspaces != m_workspaces) {
        m_workspaces = workspaces;
        emit workspacesChanged();
    }
    // Success also clears an earlier message, such as the one about an unreadable record.
    setMessage(std::nullopt);
    return true;
}

bool WindowWorkspaceStore::save(const WindowWorkspace& workspace) {
    // Tested before the recovery flag, so an invalid workspace is reported even while the store
    // awaits recovery.
    if (!workspace.isValid()) {
        setMessage(invalidMessage);
        return false;
    }
    if (m_needsRecovery)
        return false;
    // Works on a copy, so a refused write has nothing to undo. With 32 workspaces stored,
    // replacing one keeps the count at 32 and can succeed, while adding one makes 33 and write()
    // refuses it.
    QList<WindowWorkspace> list = m_workspaces;
    const auto same = std::find_if(list.begin(), list.end(),
                                   [&workspace](const WindowWorkspace& saved) { return saved.id == workspace.id; });
    if (same != list.end())
        *same = workspace;
    else
        list.append(workspace);
    return write(list);
}

// An unknown identifier leaves the list equal, so the record is written again but
// workspacesChanged() is not sent.
void WindowWorkspaceStore::remove(const QUuid& id) {
    if (m_needsRecovery)
        return;
    QList<WindowWorkspace> list = m_workspaces;
    list.removeIf([&id](const WindowWorkspace& workspace) { return workspace.id == id; });
    write(list);
}

void WindowWorkspaceStore::startNewList() {
    if (!m_needsRecovery)
        return;
    // Must come before write(), which overwrites the same key; the other way round the backup
    // would hold the new empty list.
    if (const std::optional<QByteArray> data = m_defaults->data(QString(storageKey)))
        keepRecoveryBackup(*data);
    // Recovery ends only once the empty list has been written; until then saving stays blocked.
    if (write({}))
        setNeedsRecovery(false);
}

QString WindowWorkspaceStore::orderKey() const {
    // Not under the backup prefix, so it is never taken for a backup itself.
    return QString(storageKey) + QStringLiteral(".recoveryOrder");
}

// Joins the keys that really exist with the remembered order. With A, B and C stored and an order
// of C, B, X, C, the unknown X and the second C are dropped, A is unnamed, and the result is A, C,
// B.
QStringList WindowWorkspaceStore::recoveryBackupKeys() const {
    const QString prefix = QString(storageKey) + QString(recoveryInfix);
    QStringList stored;
    const QVariantMap domain = m_defaults->persistentDomain();
    for (auto it = domain.cbegin(); it != domain.cend(); ++it) {
        if (it.key().startsWith(prefix))
            stored.append(it.key());
    }
    QStringList ordered;
    const std::optional<QVariantList> order = m_defaults->array(orderKey());
    for (const QVariant& entry : order.value_or(QVariantList())) {
        const QString key = entry.toString();
        if (stored.contains(key) && !ordered.contains(key))
            ordered.append(key);
    }
    // Backups the order does not name predate it: they count as the oldest.
    QStringList unnamed;
    for (const QString& key : stored) {
        if (!ordered.contains(key))
            unnamed.append(key);
    }
    // The names end in random UUIDs and say nothing about age; sorting only gives them a fixed
    // sequence.
    std::sort(unnamed.begin(), unnamed.end());
    return unnamed + ordered;
}

void WindowWorkspaceStore::keepRecoveryBackup(const QByteArray& data) {
    // Read before the new backup is stored. Read afterwards, the new key would be found without a
    // place in the order, count as one of the oldest and be the wrong one to remove. With five
    // backups kept, the sixth pushes out the first.
    QStringList keys = recoveryBackupKeys();
    const QString key = QString(storageKey) + QString(recoveryInfix) +
                        QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
    m_defaults->setValue(key, data);
    keys.append(key);
    // Each backup may be 4 MiB; without a cap repeated recoveries would grow the settings for ever.
    while (keys.size() > keptRecoveryBackups)
        m_defaults->remove(keys.takeFirst());
    QVariantList order;
    for (const QString& kept : keys)
        order.append(kept);
    m_defaults->setValue(orderKey(), order);
}

void WindowWorkspaceStore::removeSuggestion(const QUuid& id) {
    if (!m_suggestedIDs.contains(id))
        return;
    // Changes a copy because setSuggestedIDs() compares with the member; editing the member
    // directly would make both equal and no signal would be sent. The next updateSuggestions()
    // builds the set from nothing, so this workspace can be offered again after a display change.
    QSet<QUuid> ids = m_suggestedIDs;
    ids.remove(id);
    setSuggestedIDs(std::move(ids));
}

void WindowWorkspaceStore::displaysChanged() {
    // Starting a running timer restarts it. With 1000 ms, changes at 0, 400 and 900 ms lead to a
    // single update at 1900 ms.
    m_debounce.start();
}

void WindowWorkspaceStore::updateSuggestions() {
    // Calling an empty std::function throws, so a store built without a display source simply
    // makes no offers.
    if (!m_displays)
        return;
    QSet<QString> connected;
    for (const WorkspaceDisplay& display : m_displays())
        connected.insert(display.identity);
    QSet<QUuid> ids;
    for (const WindowWorkspace& workspace : m_workspaces) {
        if (workspace.matchesDisplays(connected))
            ids.insert(workspace.id);
    }
    setSuggestedIDs(std::move(ids));
}

// The setters share one pattern: an equal value sends nothing, and the member is assigned before
// the signal so that a slot reads the new value.
void WindowWorkspaceStore::setMessage(std::optional<QString> message) {
    if (message == m_message)
        return;
    m_message = std::move(message);
    emit messageChanged();
}

void WindowWorkspaceStore::setNeedsRecovery(bool needsRecovery) {
    if (needsRecovery == m_needsRecovery)
        return;
    m_needsRecovery = needsRecovery;
    emit needsRecoveryChanged();
}

void WindowWorkspaceStore::setSuggestedIDs(QSet<QUuid> ids) {
    if (ids == m_suggestedIDs)
        return;
    m_suggestedIDs = std::move(ids);
    emit suggestedIDsChanged();
}

// A failed listing and a screen without windows both give an empty list; the caller cannot tell
// them apart.
QList<WorkspaceCandidate> WindowWorkspaceStore::captureCandidates(const platform::WindowSystem& windows,
                                                                  qint64 ownPid) {
    QList<WorkspaceCandidate> candidates;
    const auto listed = windows.visibleWindows();
    if (!listed)
        return candidates;
    for (const platform::WindowDescription& window : *listed) {
        if (window.applicationId.isEmpty())
            continue;
        std::optional<WindowSnapshot> snapshot = WindowSnapshot::fromWindowDescription(window, ownPid);
        if (!snapshot)
            continue;
        // The launch date is what later lets matchWindows() recognise the same process run, so it
        // is taken while the process is known to be running.
        const std::optional<platform::ProcessState> process = windows.process(window.pid);
        if (!process || process->terminated)
            continue;
        candidates.append(WorkspaceCandidate{std::move(*snapshot), window.applicationId, process->launchDate});
    }
    return candidates;
}

QList<WorkspaceDisplay> WindowWorkspaceStore::currentDisplayIdentities(const platform::WindowSystem& windows) {
    QList<WorkspaceDisplay> displays;
    for (const DisplayGeometry& geometry : DisplayGeometry::currentDisplays(windows))
        displays.append(WorkspaceDisplay{WorkspaceDisplay::identityOf(geometry), geometry});
    return displays;
}

// The result is not checked here. A blank name, or a selection of which nothing could be recorded,
// still gives a workspace, and save() is what refuses it.
WindowWorkspace WindowWorkspaceStore::makeWorkspace(const QSet<quint32>& selected, const QString& name,
                                                    const QList<WorkspaceDisplay>& displays,
                                                    const QList<WorkspaceCandidate>& candidates) {
    WindowWorkspace workspace;
    workspace.id = QUuid::createUuid();
    workspace.name = name.trimmed();
    workspace.launchMissingApps = false;
    QStringList identities;
    for (const WorkspaceDisplay& display : displays)
        identities.append(display.identity);
    workspace.displayIdentities = identities;
    // Going through the candidates rather than the selection keeps their front to back order, on
    // which matchWindows() relies when it pairs leftover windows by position.
    for (const WorkspaceCandidate& candidate : candidates) {
        if (!selected.contains(candidate.window.windowID))
            continue;
        if (std::optional<WorkspaceWindow> window = makeWindow(candidate, displays))
            workspace.windows.append(std::move(*window));
    }
    return workspace;
}

QList<WorkspaceCaptureChoice> WindowWorkspaceStore::captureChoices(const QList<WindowSnapshot>& listed,
                                                                  const QList<WorkspaceCandidate>& candidates,
                                                                  const QList<WorkspaceDisplay>& displays) {
    QList<WorkspaceCaptureChoice> choices;
    for (const WindowSnapshot& window : listed) {
        const auto candidate =
            std::find_if(candidates.cbegin(), candidates.cend(), [&](const WorkspaceCandidate& c) {
                // Both numbers must agree, so a window of another process with the same window
                // number is not taken for this one.
                return c.window.windowID == window.windowID && c.window.processID == window.processID;
            });
        // Stays empty when the window can be chosen. The trial call to makeWindow() is the same
        // one makeWorkspace() makes, which keeps the two in agreement.
        std::optional<QString> refusal;
        if (candidate == candidates.cend())
            refusal = QStringLiteral("no desktop entry: it can't be reopened");
        else if (!makeWindow(*candidate, displays))
            refusal = QStringLiteral("too little of it is on screen: its place can't be saved");
        choices.append(WorkspaceCaptureChoice{window, std::move(refusal)});
    }
    return choices;
}

std::optional<WorkspaceWindow> WindowWorkspaceStore::makeWindow(const WorkspaceCandidate& candidate,
                                                                const QList<WorkspaceDisplay>& displays) {
    QList<DisplayGeometry> geometries;
    for (const WorkspaceDisplay& display : displays)
        geometries.append(display.geometry);
    // The geometries are in the order of displays, so the index found in one is good for the
    // other.
    const std::optional<qsizetype> index = DisplayPlacement::bestDisplayIndex(geometries, candidate.window.bounds);
    if (!index)
        return std::nullopt;
    const WorkspaceDisplay& display = displays[*index];
    const QRectF visible = display.geometry.visibleFrame;
    const QRectF part = candidate.window.bounds.intersected(visible);
    // Also rules out a division by zero below.
    if (part.isEmpty() || visible.width() <= 0 || visible.height() <= 0)
        return std::nullopt;
    // Stores fractions of the visible frame, so the place can be applied to a frame of another
    // size. A window at (960, 560) sized 1200 by 800 on a visible frame at (0, 40) sized 1920 by
    // 1040 has a visible part of 960 by 520, which gives 0.5 for x, y, width and height.
    const NormalizedWindowRegion region{(part.x() - visible.x()) / visible.width(),
                                        (part.y() - visible.y()) / visible.height(),
                                        part.width() / visible.width(), part.height() / visible.height()};
    // isValid() makes the same test, so one such window would otherwise cause the whole workspace
    // to be refused on saving.
    if (!region.isWithinUnitSquare())
        return std::nullopt;
    return WorkspaceWindow{QUuid::createUuid(),
                           candidate.bundleID,
                           candidate.window.ownerName,
                           candidate.window.title,
                           candidate.window.windowID,
                           candidate.window.processID,
                           candidate.launchDate,
                           display.identity,
                           region};
}

} // namespace talvorn
