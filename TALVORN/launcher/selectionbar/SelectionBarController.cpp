/*
 * Turns a mouse gesture in another application into a bar of buttons over the selected text. A
 * monitor feeds presses and releases to handle(), which on a drag or a double click schedules a
 * delayed read; the read runs on a pool thread, and its outcome comes back to the main thread,
 * where show() picks the buttons and places the bar. perform() then acts on the stored snapshot,
 * and one timer hides the bar. The counter m_generation ties these steps together: raising it
 * makes a pending or running read worthless when it arrives. Settings pass through change(), which
 * also starts or stops the monitor.
 */
#include "TALVORN/launcher/selectionbar/SelectionBarController.h"

#include "TALVORN/kit/BlockingCall.h"
#include "TALVORN/kit/QueuedContinuation.h"
#include "TALVORN/launcher/selectionbar/SelectionBarView.h"
#include "TALVORN/launcher/textactions/TextActionsController.h"
#include "platform/apps/ApplicationIdentity.h"
#include "platform/defaults/Defaults.h"
#include "platform/files/FileManager.h"
#include "platform/input/GlobalInput.h"
#include "platform/selection/SelectionReader.h"
#include "platform/windows/WindowSystem.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFuture>
#include <QGuiApplication>
#include <QScreen>
#include <QStyleHints>
#include <QTimer>
#include <QWidget>
#include <QtConcurrent/QtConcurrentRun>
#include <cmath>
#include <unistd.h>

namespace talvorn {

namespace {

// One read at a time may be stuck in an application that does not answer; every gesture meanwhile
// is refused at once.
BlockingCall::Gate& readGate() {
    // Static, so it is shared by notePress() and startRead() and outlives any one controller whose
    // call is still running on a pool thread.
    static BlockingCall::Gate gate(1);
    return gate;
}

// File systems whose answer may need a host or a mount: a selected path on one is never looked at.
bool isRemoteOrAutomounted(const QByteArray& type) {
    // Names are compared whole, so each variant needs its own entry: "nfs" does not cover "nfs4",
    // nor "sshfs" "fuse.sshfs". A type that is not listed counts as local.
    static const QList<QByteArray> types{"nfs", "nfs4", "cifs", "smb3", "smbfs", "ncpfs", "afs", "9p", "autofs",
                                         "davfs", "ceph", "glusterfs", "lustre", "sshfs", "fuse.sshfs",
                                         "fuse.gvfsd-fuse", "fuse.rclone", "fuse.s3fs", "fuse.davfs2", "fuse.curlftpfs"};
    return types.contains(type);
}

// The default for Dependencies::exists. It runs on the reading thread, and the mount table is
// consulted before the path itself is asked for. A table that can't be opened gives false, so
// reveal is then not offered.
bool localExists(const QString& path) {
    QFile mounts(QStringLiteral("/proc/self/mounts"));
    if (!mounts.open(QIODevice::ReadOnly))
        return false;
    // Made absolute first, because isLocalPath() compares text with mount points, which are
    // absolute too.
    const QString clean = QFileInfo(path).absoluteFilePath();
    if (!SelectionBarController::isLocalPath(clean, mounts.readAll()))
        return false;
    return QFileInfo::exists(clean);
}

// The file name of the process's program ("xterm"): an exclusion may name an application by it.
QString executableName(qint64 pid) {
    // The link "/usr/bin/xterm" gives "xterm". The result is empty when the link can't be read, as
    // for a process that has ended, so callers test for that before using it as an id.
    return QFileInfo(QFileInfo(QStringLiteral("/proc/%1/exe").arg(pid)).symLinkTarget()).fileName();
}

// What the reading thread hands to the main thread. Everything that may block is answered before
// it is handed over, so the main thread only decides and draws.
struct ReadOutcome {
    platform::SelectedText text;
    // The identity's id comes first when there is one, then the executable's name; the first entry
    // becomes m_ownerID.
    QStringList ownerIDs;
    bool pathExists = false;
};

} // namespace

// Fills the missing hooks, loads the settings and prepares the timers. The mouse is not watched
// yet: that takes a call to refreshMonitoring(), directly or through change().
SelectionBarController::SelectionBarController(Dependencies dependencies, QObject* parent)
    : QObject(parent)
    , m_deps(std::move(dependencies)) {
    if (!m_deps.exists)
        m_deps.exists = localExists;
    if (!m_deps.openURL)
        m_deps.openURL = [](const QUrl& url) { return QDesktopServices::openUrl(url); };
    // With nothing stored, or data that decode() refuses, the record keeps its defaults, in which
    // the bar is off.
    if (const auto stored = m_deps.defaults.data(QString::fromLatin1(SelectionPreferences::key)))
        if (auto decoded = SelectionPreferences::decode(*stored))
            m_preferences = std::move(*decoded);
    // Single shot and restarted by each scheduleRead(), so of several gestures within the delay
    // only the last is read.
    m_readDelay = new QTimer(this);
    m_readDelay->setSingleShot(true);
    m_readDelay->setInterval(readDelayMilliseconds);
    m_hiding = new QTimer(this);
    m_hiding->setSingleShot(true);
    connect(m_hiding, &QTimer::timeout, this, &SelectionBarController::hide);
    // The locker goes over every window but ours bypasses the window manager: hide at once, and
    // drop a read on its way, rather than wait for the bar's own timer.
    if (m_deps.reader)
        m_deps.reader->watchLock([self = QPointer(this)] {
            // The reader is shared and may outlive this object, hence the guarded pointer.
            if (self) {
                ++self->m_generation;
                self->m_readDelay->stop();
                // Cleared by hand, because the continuation of a dropped read returns before it
                // would clear the flag.
                self->m_reading = false;
                self->hide();
            }
        });
}

SelectionBarController::~SelectionBarController() {
    // An empty handler replaces ours, since others may still hold the reader.
    if (m_deps.reader)
        m_deps.reader->watchLock({});
    // Deleted here, while the members the view can reach through its controller still exist. The
    // guarded pointer is null if the bar was never made or is already gone, and deleting null does
    // nothing.
    delete m_panel.data();
}

QDateTime SelectionBarController::now() const {
    return m_deps.now ? m_deps.now() : QDateTime::currentDateTime();
}

// Both halves are needed: without input no gesture is seen, without a reader no text can be
// fetched.
bool SelectionBarController::isTrusted() const {
    return m_deps.input && m_deps.input->canMonitor() && m_deps.reader && m_deps.reader->isAvailable();
}

bool SelectionBarController::readsAccessibleText() const {
    return m_deps.reader && m_deps.reader->readsAccessibleText();
}

// Meant to be asked when isTrusted() is false. The reader's own reason goes first; the sentence
// about the mouse covers the remaining cases, a missing reader among them.
QString SelectionBarController::untrustedReason() const {
    if (m_deps.reader && !m_deps.reader->isAvailable())
        return m_deps.reader->unavailableReason();
    return QStringLiteral("TALVORN can't watch the mouse in other apps in this session.");
}

// May be called at any time, as starting twice or stopping twice is harmless. A pause does not
// stop the monitor: readableFront() tests it at each gesture, so a pause runs out without a timer
// to end it.
void SelectionBarController::refreshMonitoring() {
    if (m_preferences.enabled && isTrusted())
        startMonitoring();
    else
        stopMonitoring();
    emit changed();
}

void SelectionBarController::startMonitoring() {
    if (m_monitor)
        return;
    using Kind = platform::InputEvent::Kind;
    QPointer<SelectionBarController> self(this);
    // If the monitor can't be installed, m_monitor stays null, isWatching() says no, and the next
    // refreshMonitoring() tries again.
    auto installed = m_deps.input->monitor(platform::InputEventMask::of({Kind::leftMouseDown, Kind::leftMouseUp}),
                                           [self](const platform::InputEvent& event) {
                                               if (self)
                                                   self->handle(event, self->m_deps.input->pointerLocation());
                                           });
    if (installed)
        m_monitor = std::move(*installed);
}

// The generation is raised as well as the timer stopped, because a read already on the pool thread
// can't be called back, only ignored.
void SelectionBarController::stopMonitoring() {
    m_monitor.reset();
    ++m_generation;
    m_readDelay->stop();
    m_reading = false;
    hide();
}

namespace {

// The bar and its menu: a press there is not another application's, and the bar must not hide under
// its own buttons. Our other windows need no test here: while one of them is in front no read starts,
// and one merely lying under another application's window must not swallow that window's presses.
bool overOwnBar(const QWidget* panel, QPointF position) {
    const QPoint point = position.toPoint();
    if (panel && panel->isVisible() && panel->frameGeometry().contains(point))
        return true;
    // A menu can reach beyond the bar's frame, so it is tested by itself; the pointer is null when
    // no popup is open.
    const QWidget* popup = QApplication::activePopupWidget();
    return popup && popup->isVisible() && popup->frameGeometry().contains(point);
}

} // namespace

// Presses record where, when and how often; the release decides from that record whether text may
// have been selected. Events over our own bar return before they touch the record, so clicking a
// button does not count towards a double click.
void SelectionBarController::handle(const platform::InputEvent& event, QPointF position) {
    using Kind = platform::InputEvent::Kind;
    if (overOwnBar(m_panel, position))
        return;
    switch (event.kind) {
    case Kind::leftMouseDown: {
        const QStyleHints* hints = QGuiApplication::styleHints();
        // Timestamps are in seconds and the hint in milliseconds: presses at 10.00 and 10.25 are
        // 250 ms apart, a series if the limit is 400. The distance is taken from the previous
        // press, not the first, and the starting value -1 keeps the very first press from joining
        // a series.
        const bool again = m_lastDownTime >= 0 && (event.timestamp - m_lastDownTime) * 1000.0 <= hints->mouseDoubleClickInterval() &&
                           std::hypot(position.x() - m_lastDownAt.x(), position.y() - m_lastDownAt.y()) <=
                               hints->mouseDoubleClickDistance();
        m_clicks = again ? m_clicks + 1 : 1;
        m_lastDownTime = event.timestamp;
        m_lastDownAt = position;
        m_downAt = position;
        m_downTime = event.timestamp;
        if (m_panel && m_panel->isVisible())
            hide();
        // Only the first press sets the start of the series; the second and third of a triple
        // click leave it. Both times must be set before notePress(), which copies them into its
        // request.
        if (m_clicks == 1) {
            m_seriesDownTime = event.timestamp;
            notePress();
        }
        return;
    }
    case Kind::leftMouseUp:
        // From (100, 100) to (104, 104) is about 5.7 pixels, a click; to (105, 104) it is about
        // 6.4, a drag. A release before any recorded press has no m_downAt and can't be a drag.
        if (m_downAt && std::hypot(position.x() - m_downAt->x(), position.y() - m_downAt->y()) > dragDistance)
            scheduleRead(position.toPoint());
        else if (m_clicks >= 2)
            scheduleRead(position.toPoint());
        return;
    default:
        hide();
        return;
    }
}

QStringList SelectionBarController::ownerIDs(qint64 pid) const {
    QStringList ids;
    if (m_deps.identity)
        if (const auto id = m_deps.identity->identifyProcess(pid))
            ids.append(*id);
    if (const QString executable = executableName(pid); !executable.isEmpty())
        ids.append(executable);
    // The active window's id is added only if the window belongs to this process; otherwise one
    // application would be judged by another's name.
    if (m_deps.windows)
        if (const auto active = m_deps.windows->activeWindow())
            if (const auto window = m_deps.windows->window(*active); window && window->pid == pid &&
                                                                   !window->applicationId.isEmpty())
                ids.append(window->applicationId);
    ids.removeDuplicates();
    return ids;
}

bool SelectionBarController::isExcluded(const QStringList& ids) const {
    // An application without any id counts as the empty id.
    const QStringList asked = ids.isEmpty() ? QStringList{QString()} : ids;
    // Compared in a loop rather than looked up in the set, because a lookup would tell upper case
    // from lower.
    for (const QString& id : asked)
        for (const QString& excluded : m_preferences.excludedBundleIDs)
            if (id.compare(excluded, Qt::CaseInsensitive) == 0)
                return true;
    return false;
}

// The gate before every read, asked at the press by notePress() and at the release by
// scheduleRead(). The returned window is kept, so the outcome can be dropped if focus has moved by
// then.
std::optional<quint32> SelectionBarController::readableFront() const {
    if (m_preferences.isPaused(now()) || !m_deps.windows)
        return std::nullopt;
    const auto active = m_deps.windows->activeWindow();
    const auto window = active ? m_deps.windows->window(*active) : std::nullopt;
    if (!window || window->pid == QCoreApplication::applicationPid())
        return std::nullopt;
    QStringList ids;
    if (!window->applicationId.isEmpty())
        ids.append(window->applicationId);
    // Without a known process only the window's own id can be tested.
    if (window->pid > 0)
        ids.append(ownerIDs(window->pid));
    if (isExcluded(ids))
        return std::nullopt;
    return active;
}

platform::SelectionReader::Request SelectionBarController::readRequest() const {
    // Milliseconds cut to 32 bits, as X server times are, which wrap after about 49.7 days:
    // 4294967.5 seconds is 4294967500 ms and becomes 204.
    const auto serverTime = [](double seconds) { return quint32(std::llround(seconds * 1000.0) & 0xffffffff); };
    platform::SelectionReader::Request request;
    request.pressedAt = serverTime(m_downTime);
    request.seriesPressedAt = serverTime(m_seriesDownTime);
    request.ownProcess = QCoreApplication::applicationPid();
    request.longest = selection::longestSelection;
    request.primaryFallback = m_preferences.readsPrimarySelection;
    return request;
}

// Needed only for the X selection, so it does nothing unless the user allowed that. It also asks
// readableFront(), so an excluded application is left alone at the press too.
void SelectionBarController::notePress() {
    if (!m_deps.reader || !m_preferences.readsPrimarySelection || !readableFront())
        return;
    // The copied pointer and request keep the task independent of this object, which may be gone
    // before it ends.
    std::shared_ptr<platform::SelectionReader> reader = m_deps.reader;
    const platform::SelectionReader::Request request = readRequest();
    // Under the reads' own gate and limit: an owner that never answers holds the next read back no
    // longer than it would have anyway.
    (void)QtConcurrent::run([reader, request] {
        (void)BlockingCall::run<bool>(std::chrono::milliseconds(readLimitMilliseconds), readGate(), {},
                                      [reader, request] {
                                          reader->notePress(request);
                                          return true;
                                      });
    });
}

void SelectionBarController::scheduleRead(QPoint at) {
    const std::optional<quint32> active = readableFront();
    if (!active)
        return;
    // A new number makes an earlier read obsolete, whether it still waits for the timer or already
    // runs.
    const quint64 generation = ++m_generation;
    m_readFor = *active;
    m_reading = true;
    // Without this, the connections of earlier gestures would pile up on the timer and all fire
    // together.
    m_readDelay->disconnect(this);
    connect(m_readDelay, &QTimer::timeout, this, [this, at, generation] { startRead(at, generation); });
    m_readDelay->start();
}

void SelectionBarController::startRead(QPoint at, quint64 generation) {
    if (generation != m_generation || !m_deps.reader)
        return;
    // Built on the main thread and captured by value, so the reading thread does not touch members
    // that a new press may change.
    const platform::SelectionReader::Request request = readRequest();
    std::shared_ptr<platform::SelectionReader> reader = m_deps.reader;
    const auto exists = m_deps.exists;
    // A plain pointer used on the reading thread: the identity object must outlive a read still
    // running, even if this controller does not.
    platform::ApplicationIdentity* identity = m_deps.identity;
    QFuture<std::optional<ReadOutcome>> reading = QtConcurrent::run([reader, request, exists, identity] {
        // Two layers of optional: the outer tells whether the timed call gave an answer, the inner
        // whether there was text worth a bar. They are folded into one below, as both mean that
        // nothing is shown.
        const auto read = BlockingCall::run<std::optional<ReadOutcome>>(
            std::chrono::milliseconds(readLimitMilliseconds), readGate(), {},
            [reader, request, exists, identity]() -> std::optional<ReadOutcome> {
                if (reader->isSessionLocked())
                    return std::nullopt;
                auto text = reader->read(request);
                // Blank text is refused, but the length is counted untrimmed, so surrounding
                // spaces use up the limit; exactly 10000 characters still pass.
                if (!text || selection::trimmed(text->text).isEmpty() ||
                    selection::characterCount(text->text) > selection::longestSelection)
                    return std::nullopt;
                ReadOutcome outcome{std::move(*text), {}, false};
                // Identified from the process the text came from, which need not be the one that
                // owns the front window.
                if (identity)
                    if (const auto id = identity->identifyProcess(outcome.text.ownerProcess))
                        outcome.ownerIDs.append(*id);
                if (const QString executable = executableName(outcome.text.ownerProcess); !executable.isEmpty())
                    outcome.ownerIDs.append(executable);
                // The reveal button's existence test, here and bounded: a selected path may name a
                // network share or an automount, which must never be contacted just for selecting.
                if (const auto path = selection::filePath(selection::trimmed(outcome.text.text), QDir::homePath()))
                    outcome.pathExists = exists && exists(*path);
                return outcome;
            });
        return read ? *read : std::nullopt;
    });
    QPointer<SelectionBarController> self(this);
    thenQueued(reading, qApp, [self, at, generation](std::optional<ReadOutcome> outcome) {
        // A stale outcome must leave before m_reading is touched, as the flag may by now belong to
        // a newer read.
        if (!self || generation != self->m_generation)
            return;
        self->m_reading = false;
        // Asked again because the settings may have changed while the read ran; this is also what
        // stops a read under way when pause() is called.
        if (!outcome || !self->m_preferences.enabled || self->m_preferences.isPaused(self->now()))
            return;
        // The text's own application decides, and focus must not have moved meanwhile.
        if (self->isExcluded(outcome->ownerIDs))
            return;
        if (!self->m_deps.windows || self->m_deps.windows->activeWindow() != self->m_readFor)
            return;
        self->m_ownerID = outcome->ownerIDs.isEmpty() ? QString() : outcome->ownerIDs.first();
        self->show(SelectionSnapshot{outcome->text.text, outcome->text.bounds}, at, outcome->pathExists);
    });
}

void SelectionBarController::show(const SelectionSnapshot& snapshot, QPoint at, bool pathExists) {
    // The existence test was answered on the reading thread, so the answer is merely passed on and
    // no disk is touched here.
    const QList<SelectionAction> list =
        selection::actions(snapshot.text, m_preferences.hidden, [pathExists](const QString&) { return pathExists; });
    if (list.isEmpty())
        return;
    // The old result and done mark are cleared before changed() is emitted, so a listener does not
    // see them beside the new text.
    m_snapshot = snapshot;
    m_actions = list;
    m_done.reset();
    m_calculation.reset();
    if (list.contains(SelectionAction::calculate))
        if (const auto answer = selection::calculation(selection::trimmed(snapshot.text)))
            m_calculation = answer->first;
    emit changed();
    if (!m_panel)
        m_panel = new SelectionBarView(*this);
    m_panel->adjustSize();
    const QSize size = m_panel->sizeHint().isValid() ? m_panel->sizeHint() : QSize(300, 40);
    // Filled in step, so one index means the same screen in both; placement() relies on it.
    QList<QRect> frames;
    QList<QRect> visible;
    for (QScreen* screen : QGuiApplication::screens()) {
        frames.append(screen->geometry());
        visible.append(screen->availableGeometry());
    }
    // Bounds of no width, or of 4000 pixels and more, are ignored, and the bar is then placed by
    // the pointer.
    const std::optional<QRect> bounds =
        snapshot.bounds && snapshot.bounds->width() > 0 && snapshot.bounds->width() < widestBounds ? snapshot.bounds
                                                                                                   : std::nullopt;
    m_panel->setGeometry(QRect(placement(size, bounds, at, frames, visible), size));
    m_panel->show();
    m_panel->raise();
    showDismissal();
    scheduleHide(shownMilliseconds);
}

void SelectionBarController::showDismissal() {
    // A bar shown again keeps the monitor it has; hide() drops it. Left presses are absent from
    // the mask because handle() already hides the bar for them.
    if (m_dismissal || !m_deps.input)
        return;
    using Kind = platform::InputEvent::Kind;
    QPointer<SelectionBarController> self(this);
    // Only that some key or button went down, or the page scrolled from under the selection: never
    // which key, and only while the bar shows.
    auto installed = m_deps.input->monitor(
        platform::InputEventMask::of({Kind::rightMouseDown, Kind::keyDown, Kind::otherMouseDown, Kind::scrollWheel}),
        [self](const platform::InputEvent&) {
            if (self)
                self->hide();
        });
    if (installed)
        m_dismissal = std::move(*installed);
}

// For a 300 by 40 bar and bounds at (500, 200) of 200 by 20, x is 500 + 100 - 150 = 450 and y is
// 200 - 8 - 40 = 152. Without bounds the point serves as both upper and lower edge.
QPoint SelectionBarController::placement(QSize size, std::optional<QRect> bounds, QPoint point,
                                         const QList<QRect>& frames, const QList<QRect>& visibleFrames) {
    const int w = size.width();
    const int h = size.height();
    int x = 0;
    int top = point.y();
    int below = point.y();
    if (bounds) {
        x = bounds->x() + bounds->width() / 2 - w / 2;
        top = bounds->top();
        // Added up rather than taken from QRect::bottom(), which for historical reasons is one
        // pixel less.
        below = bounds->y() + bounds->height();
    } else {
        x = point.x() - w / 2;
    }
    // The bar's lower edge sits `gap` above the selection.
    int y = top - gap - h;
    qsizetype index = -1;
    for (qsizetype i = 0; i < frames.size(); ++i)
        if (frames.at(i).contains(point)) {
            index = i;
            break;
        }
    // A point outside every screen falls back to the first; with no screens at all the position is
    // returned unclamped.
    if (index < 0 && !frames.isEmpty())
        index = 0;
    if (index < 0 || index >= visibleFrames.size())
        return {x, y};
    const QRect v = visibleFrames.at(index);
    const int right = v.x() + v.width();
    const int bottom = v.y() + v.height();
    x = std::max(x, v.x() + margin);
    // No room above, so the bar goes below: bounds from 30 to 50 give y = 30 - 8 - 40 = -18, which
    // becomes 50 + 8 = 58.
    if (y < v.y())
        y = below + gap;
    // The far edges are clamped last and so win when the bar can't fit. A selection filling a
    // screen 1080 high sends the bar to 1088, and this brings it back to 1036, over the text.
    x = std::min(x, right - w - margin);
    y = std::min(y, bottom - h - margin);
    return {x, y};
}

// The deepest mount point above the path decides. With "/" on ext4 and "/mnt/share" on nfs,
// "/mnt/share/a" is remote, while "/mnt/shared" belongs to "/" because a match must end at a
// slash.
bool SelectionBarController::isLocalPath(const QString& path, const QByteArray& mounts) {
    qsizetype longest = -1;
    QByteArray type;
    const QByteArray wanted = path.toUtf8();
    for (const QByteArray& line : mounts.split('\n')) {
        const QList<QByteArray> fields = line.split(' ');
        if (fields.size() < 3)
            continue;
        // Spaces and other odd bytes in mount points are written as octal escapes.
        QByteArray point = fields.at(1);
        // The backslash is decoded last; done first, it could form a new escape with the digits
        // after it, and a literal "\040" in a name would turn into a space.
        point.replace("\\040", " ").replace("\\011", "\t").replace("\\012", "\n").replace("\\134", "\\");
        // The root needs its own test, as adding a slash to it would give "//", which no ordinary
        // path starts with.
        const bool under = point == "/" || wanted == point || wanted.startsWith(point + '/');
        if (under && point.size() > longest) {
            longest = point.size();
            type = fields.at(2);
        }
    }
    // If no mount point matches, as with an empty table, the path counts as not local.
    return longest >= 0 && !isRemoteOrAutomounted(type);
}

void SelectionBarController::perform(SelectionAction action) {
    if (!m_snapshot)
        return;
    // The actions work on trimmed text, except copy, which keeps the selection exactly as it was
    // read.
    const QString t = selection::trimmed(m_snapshot->text);
    if (t.isEmpty())
        return;
    switch (action) {
    case SelectionAction::copy:
        (void)TextActionsController::copyPlainText(m_snapshot->text, m_deps.pasteboard);
        break;
    case SelectionAction::search:
        if (searchURL)
            if (const auto address = searchURL(t))
                m_deps.openURL(*address);
        break;
    case SelectionAction::define: {
        // Encoded so that spaces and accents survive in an address: "ice cream" becomes
        // "ice%20cream". Slashes are left as they are.
        const QUrl address(QStringLiteral("dict://") + QString::fromLatin1(QUrl::toPercentEncoding(t, "/")));
        if (address.isValid())
            m_deps.openURL(address);
        break;
    }
    case SelectionAction::calculate:
        // Copies the answer stored by show() rather than calculating again, so it is the one
        // calculation() reports.
        if (m_calculation)
            (void)TextActionsController::copyPlainText(*m_calculation, m_deps.pasteboard);
        break;
    case SelectionAction::openLink:
        if (const auto address = selection::link(t))
            m_deps.openURL(*address);
        break;
    case SelectionAction::reveal:
        if (const auto path = selection::filePath(t, QDir::homePath()); path && m_deps.fileManager)
            m_deps.fileManager->showItems(QStringList{*path}, [](auto) {});
        break;
    case SelectionAction::todo:
        // When the hook is unset or refuses, no done mark is set and the running hide timer is
        // left alone, so the user can try again. The snippet case does the same.
        if (!addTodo || !addTodo(t))
            return;
        break;
    case SelectionAction::snippet:
        if (!saveSnippet || !saveSnippet(t))
            return;
        break;
    }
    m_done = action;
    emit changed();
    // These four leave nothing else to see, so the bar stays 800 ms with its done mark; the others
    // open something and it goes after 100 ms.
    const bool confirms = action == SelectionAction::copy || action == SelectionAction::calculate ||
                          action == SelectionAction::todo || action == SelectionAction::snippet;
    scheduleHide(confirms ? confirmedMilliseconds : openedMilliseconds);
}

void SelectionBarController::scheduleHide(int milliseconds) {
    // Starting a running timer restarts it, so the latest delay replaces the earlier one.
    m_hiding->start(milliseconds);
}

void SelectionBarController::cancelHide() {
    // Stops only the timer: a key, a scroll or a press elsewhere still hides the bar.
    m_hiding->stop();
}

void SelectionBarController::hide() {
    m_hiding->stop();
    m_dismissal.reset();
    // Called from many places with no bar up, so changed() is emitted only if there was something
    // to hide. Dropping the snapshot makes perform() do nothing; a read under way is not cancelled
    // here.
    if (m_snapshot || (m_panel && m_panel->isVisible())) {
        if (m_panel)
            m_panel->hide();
        m_snapshot.reset();
        emit changed();
    }
}

void SelectionBarController::change(const std::function<void(SelectionPreferences&)>& edit) {
    SelectionPreferences copy = m_preferences;
    edit(copy);
    if (copy == m_preferences)
        return;
    // The record is replaced before the signal, so listeners read the new values, and the monitor
    // is adjusted last, so switching the bar on or off takes effect at once. A failed store is
    // ignored and the new settings hold in memory.
    m_preferences = std::move(copy);
    emit changed();
    (void)m_deps.defaults.setValue(QString::fromLatin1(SelectionPreferences::key), m_preferences.encode());
    refreshMonitoring();
}

void SelectionBarController::pause(std::optional<int> seconds) {
    const QDateTime until = now().addSecs(seconds.value_or(0));
    // No value ends a pause. Zero seconds gives the present moment, which isPaused() no longer
    // counts as a pause.
    change([&](SelectionPreferences& p) { p.pausedUntil = seconds ? std::optional(until) : std::nullopt; });
    hide();
}

void SelectionBarController::pauseUntilTomorrow() {
    const QDateTime current = now();
    // The day's first valid moment, which need not be 00:00 where the clocks change at midnight;
    // if there is none, 24 hours from now will do.
    QDateTime until = current.date().addDays(1).startOfDay();
    if (!until.isValid())
        until = current.addSecs(86400);
    change([&](SelectionPreferences& p) { p.pausedUntil = until; });
    hide();
}

void SelectionBarController::exclude(const QString& id) {
    // An empty id is refused, because isExcluded() would match it with every application that has
    // no id.
    if (!id.isEmpty())
        change([&](SelectionPreferences& p) { p.excludedBundleIDs.insert(id); });
    hide();
}

QString SelectionBarController::applicationName(const QString& id) const {
    if (m_deps.identity)
        if (const auto name = m_deps.identity->applicationName(id))
            return *name;
    return id;
}

// Unlike applicationName(), this gives an empty string rather than the raw id when the name is
// unknown.
QString SelectionBarController::ownerName() const {
    if (m_ownerID.isEmpty() || !m_deps.identity)
        return {};
    return m_deps.identity->applicationName(m_ownerID).value_or(QString());
}

} // namespace talvorn
