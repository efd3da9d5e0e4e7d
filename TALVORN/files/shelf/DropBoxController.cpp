/*
 * Keeps the files, links and texts dropped into a floating box, and decides when its panel opens
 * and closes. Pointer events lead to a content drag, then to a shake or a wait at a screen edge,
 * and from there to present(); dropped values arrive through add() and leave for the Shelf, the
 * clipboard, saved copies, a ZIP or cut-outs. Slow work returns through thenQueued(), where a
 * QPointer tells whether the controller still exists. ZIP and cut-out share m_zipping, so one
 * excludes the other. Both write into job folders under the temporary folder, which a repeating
 * sweep clears of old ones.
 */
#include "TALVORN/files/shelf/DropBoxController.h"

#include "TALVORN/files/archives/ArchiveEngine.h"
#include "TALVORN/output/HiddenOutputFile.h"

#include "TALVORN/files/shelf/DropBoxCopying.h"
#include "TALVORN/files/shelf/DropBoxTemporaryFolder.h"
#include "TALVORN/files/shelf/ShelfController.h"
#include "TALVORN/kit/KitFont.h"
#include "TALVORN/kit/QueuedContinuation.h"
#include "platform/defaults/Defaults.h"
#include "platform/input/GlobalInput.h"
#include "platform/pasteboard/DragPasteboard.h"
#include "platform/pasteboard/Pasteboard.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QtConcurrent/QtConcurrentRun>

#include <QMimeDatabase>
#include <QPointer>
#include <QUrl>
#include <algorithm>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cmath>

namespace talvorn {

// The stored preferences must be read before installMonitors(), which decides from them whether to
// listen at all. With nothing stored, the defaults of DropBoxPreferences stay.
DropBoxController::DropBoxController(Dependencies dependencies, QObject* parent)
    : QObject(parent)
    , m_deps(std::move(dependencies)) {
    if (const auto stored = m_deps.defaults.data(DropBoxPreferences::key))
        m_preferences = DropBoxPreferences::decoded(*stored);
    installMonitors();
    // Job folders left by an earlier run go at the first turn of the event loop.
    scheduleSweep(std::chrono::milliseconds(0));
}

DropBoxController::~DropBoxController() = default;

// Arms one wake-up that arms the next one itself, so a single call keeps the sweep going for the
// controller's life. Without a temporary folder there is nothing to sweep and no timer is started.
void DropBoxController::scheduleSweep(std::chrono::milliseconds delay) {
    if (m_deps.temporaryFolder.isEmpty())
        return;
    QPointer<DropBoxController> self(this);
    m_sweep = m_deps.clock.wakeAt(m_deps.clock.continuousNow() + delay, [self] {
        if (!self)
            return;
        // Armed before sweeping, so the chain goes on even when sweepTemporaryFolder() returns
        // early because another sweep is still running.
        self->scheduleSweep(sweepInterval);
        self->sweepTemporaryFolder();
    });
}

// Called by the timer and by makeZIP(), so two calls can come close together; m_sweeping lets just
// one run at a time.
void DropBoxController::sweepTemporaryFolder() {
    if (m_sweeping)
        return;
    // A result still in the box keeps its job folder, however old: dragging it out or saving it
    // must still find the file.
    QSet<QString> spared;
    for (const DropBoxItem& item : std::as_const(m_items)) {
        if (item.url && item.url->isLocalFile()) {
            // Gives an empty string for a file outside the temporary folder, such as one dropped
            // from the desktop; that one needs no sparing.
            const QString job = DropBoxTemporaryFolder::jobFolderOf(m_deps.temporaryFolder, item.url->toLocalFile());
            if (!job.isEmpty())
                spared.insert(job);
        }
    }
    m_sweeping = true;
    QPointer<DropBoxController> self(this);
    // The worker gets copies of the folder, the time and the spared set. It never reads m_items,
    // which may change on the controller's side while the disk is being read.
    QFuture<int> sweep = QtConcurrent::run([folder = m_deps.temporaryFolder, now = m_deps.clock.wallNow(), spared] {
        return DropBoxTemporaryFolder::removeStale(folder, now, staleAge, spared);
    });
    // The continuation hangs on qApp and not on the controller, so it may run after the controller
    // is gone; the check of self is what stops it then.
    thenQueued(sweep, qApp, [self](int removed) {
        if (!self)
            return;
        self->m_sweeping = false;
        emit self->temporaryFolderSwept(removed);
    });
}

void DropBoxController::publish() {
    emit changed();
}

void DropBoxController::setZipping(bool zipping) {
    m_zipping = zipping;
    publish();
}

void DropBoxController::setMessage(const std::optional<QString>& message) {
    m_message = message;
    publish();
}

// Equal preferences return early, without a write and without restarting the monitor. The result
// of the write is dropped on purpose: if storing fails, the new values still hold for this run.
// m_preferences must be set before installMonitors(), which reads it.
void DropBoxController::setPreferences(const DropBoxPreferences& preferences) {
    if (preferences == m_preferences)
        return;
    m_preferences = preferences;
    static_cast<void>(m_deps.defaults.setValue(DropBoxPreferences::key, preferences.encoded()));
    installMonitors();
    publish();
}

// The old monitor goes first, so two never feed handle() at once. When the system grants no
// monitor, m_monitor stays empty: shake and edge do nothing, while toggle() still opens the box.
void DropBoxController::installMonitors() {
    m_monitor.reset();
    // Every left-button drag of the session passes here while a monitor runs: none unless asked for.
    if (!m_deps.input || (!m_preferences.opensOnShake && !m_preferences.opensAtEdge))
        return;
    using Kind = platform::InputEvent::Kind;
    QPointer<DropBoxController> self(this);
    auto monitor = m_deps.input->monitor(
        platform::InputEventMask::of({Kind::leftMouseDown, Kind::leftMouseUp, Kind::leftMouseDragged}),
        [self](const platform::InputEvent& event) {
            if (self)
                self->handle(event);
        });
    if (monitor)
        m_monitor = std::move(*monitor);
}

// Follows one drag from press to release. The press notes the drag selection's change count, the
// moves look for a newer count and then for a gesture, and the release clears what was noted.
void DropBoxController::handle(const platform::InputEvent& event) {
    using Kind = platform::InputEvent::Kind;
    switch (event.kind) {
    // The time is multiplied by 1000 and rounded for the lookup: a press at 12.3456 asks for the
    // count at 12346. Resetting the shake and the edge wait here keeps movement from an earlier
    // drag from counting towards this one.
    case Kind::leftMouseDown:
        // Judged by the press's own time: a source may take the drag selection before this press
        // comes round here.
        m_dragChangeAtPress = m_deps.drags ? m_deps.drags->changeCountAt(quint32(std::llround(event.timestamp * 1000))) : 0;
        m_contentDrag = false;
        m_shake.reset();
        m_edgeSince.reset();
        return;
    // The box may have opened for a drag that ended elsewhere, so an empty one is hidden again.
    // The delay leaves time for a drop delivered after the release: add() cancels the pending
    // hide.
    case Kind::leftMouseUp:
        m_contentDrag = false;
        m_edgeSince.reset();
        if (m_visible && m_items.isEmpty())
            scheduleHide(hideAfterRelease);
        return;
    case Kind::leftMouseDragged:
        break;
    default:
        return;
    }
    // Cheapest first: a drag found to carry content stays so until the release; a selection or a
    // window move never gave the drag selection a new owner.
    if (!m_contentDrag) {
        // Without a drag pasteboard no drag ever counts as carrying content, so neither gesture
        // can open the panel.
        if (!m_deps.drags || m_deps.drags->changeCount() == m_dragChangeAtPress)
            return;
        m_contentDrag = true;
    }
    if (m_visible)
        return;
    // m_deps.input can be used unchecked, since events reach this method only through a monitor
    // that came from it.
    const QPointF point = m_deps.input->pointerLocation();
    // Only x is handed on, so up and down movement plays no part in a shake. A shake is judged
    // before the edge and ends the event's handling, so a single event can't open the box twice.
    if (m_preferences.opensOnShake && m_shake.update(point.x(), event.timestamp)) {
        show(point, false);
        return;
    }
    if (m_preferences.opensAtEdge)
        detectEdge(point, event.timestamp);
}

// The first screen in the list that contains the point wins. Because the sides are closed, x =
// 1920 between two screens side by side belongs to both and goes to the one listed first. grownBy
// widens the area on all sides: with 1, a screen from 0 to 1920 takes in -1 to 1921.
std::optional<DropBoxScreen> DropBoxController::screenAt(QPointF point, double grownBy) const {
    const QList<DropBoxScreen> screens = m_deps.screens ? m_deps.screens() : QList<DropBoxScreen>{};
    for (const DropBoxScreen& screen : screens) {
        // Closed on every side: the right-most and bottom-most pixels belong to the screen.
        const QRectF area = screen.frame.adjusted(-grownBy, -grownBy, grownBy, grownBy);
        if (point.x() >= area.left() && point.x() <= area.right() && point.y() >= area.top() && point.y() <= area.bottom())
            return screen;
    }
    return std::nullopt;
}

// Opens the box once the pointer has stayed at the left or right edge for longer than edgeDwell;
// top and bottom don't count. On a screen from 0 to 1920 the edge means x up to 1.5 or from
// 1918.5. The first event there only notes the time, later ones compare with it, and leaving the
// edge starts the wait anew. It runs on drag events alone, so the box opens with the first
// movement after the wait is over.
void DropBoxController::detectEdge(QPointF point, double time) {
    const auto screen = screenAt(point, 1);
    if (!screen)
        return;
    const QRectF& frame = screen->frame;
    const bool atEdge = point.x() <= frame.left() + 1.5 || point.x() >= frame.right() - 1.5;
    if (!atEdge) {
        m_edgeSince.reset();
        return;
    }
    if (!m_edgeSince) {
        m_edgeSince = time;
        return;
    }
    if (time - *m_edgeSince <= edgeDwell)
        return;
    // Puts the panel 12 inside the visible frame on the side where the pointer is. With a frame
    // from 0 to 1920 and a panel 300 wide, x is 12 on the left and 1920 - 300 - 12 = 1608 on the
    // right.
    const double x = point.x() <= frame.center().x() ? screen->visibleFrame.left() + 12
                                                     : screen->visibleFrame.right() - shownPanelSize().width() - 12;
    present(screen, QPointF(x, point.y() - shownPanelSize().height() / 2));
}

// Worked out anew on each call, so a changed text scale counts from the next placement. Position
// and size must both use this and not panelSize, or the panel would be clamped for a size it
// doesn't have.
QSizeF DropBoxController::shownPanelSize() {
    return panelSize * KitFont::textScale();
}

// A point outside every screen falls back to the first one listed. With no screens at all,
// present() gets no screen and leaves the position unclamped. When not centred, the panel starts
// 40 to the right of the pointer and so doesn't open right under the dragged content.
void DropBoxController::show(const QPointF& point, bool centered) {
    std::optional<DropBoxScreen> screen = screenAt(point, 0);
    if (!screen && m_deps.screens) {
        const QList<DropBoxScreen> screens = m_deps.screens();
        if (!screens.isEmpty())
            screen = screens.first();
    }
    const double x = centered ? point.x() - shownPanelSize().width() / 2 : point.x() + 40;
    present(screen, QPointF(x, point.y() - shownPanelSize().height() / 2));
}

void DropBoxController::toggle() {
    if (m_visible) {
        hide();
        return;
    }
    show(m_deps.input ? m_deps.input->pointerLocation() : QPointF(), true);
}

// The lower limit is applied first and the upper one second, so the upper one wins when the panel
// doesn't fit. With a visible width of 200, a panel 300 wide and a margin of 10, x becomes 10 and
// then 200 - 300 - 10 = -110.
QPointF DropBoxController::clamped(QPointF origin, const QRectF& visibleFrame) {
    double x = std::max(origin.x(), visibleFrame.left() + clampMargin);
    x = std::min(x, visibleFrame.left() + visibleFrame.width() - shownPanelSize().width() - clampMargin);
    double y = std::max(origin.y(), visibleFrame.top() + clampMargin);
    y = std::min(y, visibleFrame.top() + visibleFrame.height() - shownPanelSize().height() - clampMargin);
    return {x, y};
}

// Every way of opening ends here. A pending hide is dropped first, or it could close the box just
// after it opened. The panel is made on first use and kept for later; without makePanel the
// visible state and the frame are still set and published.
void DropBoxController::present(const std::optional<DropBoxScreen>& screen, QPointF origin) {
    m_hide.reset();
    if (!m_panel && m_deps.makePanel)
        m_panel = m_deps.makePanel(*this);
    if (screen)
        origin = clamped(origin, screen->visibleFrame);
    m_frame = QRectF(origin, shownPanelSize());
    if (m_panel)
        m_panel->present(m_frame);
    m_visible = true;
    publish();
}

// Keeps both the items and the panel, so the next show brings the same box back. close() is the
// one that empties it.
void DropBoxController::hide() {
    m_hide.reset();
    if (m_panel)
        m_panel->orderOut();
    m_visible = false;
    publish();
}

// Holds one pending hide at a time; a new call replaces the earlier one.
void DropBoxController::scheduleHide(std::chrono::milliseconds delay) {
    QPointer<DropBoxController> self(this);
    m_hide = m_deps.clock.wakeAt(m_deps.clock.continuousNow() + delay, [self] {
        if (!self)
            return;
        self->m_hide.reset();
        // Asked again at the moment of waking, because a drop may have filled the box or a new
        // content drag may have begun during the delay.
        if (self->m_items.isEmpty() && !self->m_contentDrag)
            self->hide();
    });
}

// Takes the first addLimit values and ignores the rest; known links count towards that limit too.
// A link already in the box is skipped, also when it comes twice in one call, while equal texts
// are each kept.
void DropBoxController::add(const QList<ShelfIncoming>& incoming) {
    m_hide.reset();
    for (const ShelfIncoming& value : incoming.mid(0, addLimit)) {
        if (const QUrl* url = std::get_if<QUrl>(&value)) {
            const bool known = std::any_of(m_items.begin(), m_items.end(), [url](const DropBoxItem& item) { return item.url == *url; });
            if (!known)
                m_items.append(DropBoxItem{QUuid::createUuid(), *url, std::nullopt});
        } else {
            m_items.append(DropBoxItem{QUuid::createUuid(), std::nullopt, std::get<QString>(value)});
        }
    }
    m_message.reset();
    publish();
}

// Ids that are no longer in the box are ignored. The last removal doesn't close the panel at once
// but after hideWhenEmptied, so a drop in that time keeps it open.
void DropBoxController::remove(const QSet<QUuid>& items) {
    m_items.removeIf([&items](const DropBoxItem& item) { return items.contains(item.id); });
    if (m_items.isEmpty())
        scheduleHide(hideWhenEmptied);
    publish();
}

// Both fields are cleared before hide(), whose publish() then tells listeners of the empty box and
// the closed panel together.
void DropBoxController::close() {
    m_items.clear();
    // A sentence about items that were there ("5 stay in the box") must not outlive them.
    m_message.reset();
    hide();
}

void DropBoxController::keepItemsOnShelf() {
    // The Shelf takes at most 20 at a time; the rest wait in the box for the next press.
    const QList<DropBoxItem> handed = m_items.mid(0, keepLimit);
    QList<ShelfIncoming> values;
    for (const DropBoxItem& item : handed)
        values.append(item.incoming());
    QPointer<DropBoxController> self(this);
    const auto done = [self, handed](const QList<bool>& kept) {
        if (!self)
            return;
        // Only what the Shelf added leaves the box: a refused or failed value stays to be tried
        // again, and so does everything past the first 20.
        QSet<QUuid> leaving;
        // Answers are matched to the handed items by position, and a list shorter than expected
        // leaves the unanswered ones in the box. Removal goes by id, because items may have been
        // added or taken out while the Shelf was working.
        for (qsizetype i = 0; i < handed.size() && i < kept.size(); ++i)
            if (kept.at(i))
                leaving.insert(handed.at(i).id);
        self->m_items.removeIf([&leaving](const DropBoxItem& item) { return leaving.contains(item.id); });
        if (self->m_items.isEmpty()) {
            self->m_message.reset();
            self->hide();
            return;
        }
        // With 25 items in the box, 20 are handed over; if 18 of them are kept, the sentence is
        // "Kept 18 on the Shelf. 7 stay in the box."
        self->m_message = leaving.isEmpty()
                              ? tr("The Shelf kept none of these. They stay in the box.")
                              : tr("Kept %1 on the Shelf. %2 stay in the box.").arg(leaving.size()).arg(self->m_items.size());
        self->publish();
    };
    // The returned flag says only whether the Shelf took the request; what became of each value is
    // reported to done.
    if (values.isEmpty() || !keepOnShelf || !keepOnShelf(values, done)) {
        m_message = tr("Turn on the Shelf to keep things there.");
        publish();
    }
}

// Copies links and texts in the order of the box and leaves the items in it. Without a pasteboard
// the sentence is the same as for a failed write.
void DropBoxController::copyToPasteboard() {
    QList<ShelfController::CopyValue> values;
    for (const DropBoxItem& item : m_items) {
        if (item.url)
            values.append(*item.url);
        else
            values.append(item.text.value_or(QString()));
    }
    if (values.isEmpty())
        return;
    const bool written = m_deps.pasteboard && m_deps.pasteboard->write(ShelfController::pasteboardItem(values));
    m_message = written ? tr("Copied.") : tr("These couldn't be copied. Try again.");
    publish();
}

// Texts and links that aren't local files are left out, so saving, zipping and cutting out never
// see them.
QStringList DropBoxController::filePaths() const {
    QStringList paths;
    for (const DropBoxItem& item : m_items)
        if (item.url && item.url->isLocalFile())
            paths.append(item.url->toLocalFile());
    return paths;
}

// What target means depends on the number of files: the full path of the new file for one, the
// folder to copy into for several. The caller must pick the matching panel. Returns nullopt when
// nothing was started: no local files, no target, or a save still running. The items stay in the
// box afterwards.
std::optional<QFuture<void>> DropBoxController::saveCopies(const QString& target) {
    const QStringList files = filePaths();
    if (files.isEmpty() || target.isEmpty() || m_saving)
        return std::nullopt;
    m_saving = true;
    publish();
    // A folder's copy can take long: the window stays live meanwhile.
    QFuture<QString> work = QtConcurrent::run([files, target] {
        if (files.size() == 1) {
            const auto copied = DropBoxCopying::copyReplacing(files.first(), target);
            return copied ? tr("Saved as %1.").arg(QFileInfo(target).fileName()) : copied.error();
        }
        // A file that can't be copied doesn't stop the others; it is only missing from the count,
        // as in "Saved 3 of 4 to Documents."
        qsizetype saved = 0;
        for (const QString& file : files)
            saved += DropBoxCopying::copyIntoFolder(file, target).has_value() ? 1 : 0;
        return tr("Saved %1 of %2 to %3.").arg(saved).arg(files.size()).arg(QDir(target).dirName());
    });
    QPointer<DropBoxController> self(this);
    return thenQueued(work, QCoreApplication::instance(), [self](const QString& message) {
        if (!self)
            return;
        self->m_saving = false;
        self->m_message = message;
        self->publish();
    });
}

} // namespace talvorn

namespace talvorn {

namespace {

// The drop box's own folder, made owner-only when missing; a folder or link planted there by anyone
// else is refused. Blocks on the disk.
std::expected<void, QString> ownFolder(const QString& folder) {
    // Without a runtime folder the box lives in the cache ("TALVORN/Drop Box"), whose TALVORN folder a
    // fresh account has not made yet.
    QDir().mkpath(QFileInfo(folder).path());
    const QByteArray top = QFile::encodeName(folder);
    // An existing entry is no error yet, since the folder is normally there from an earlier use;
    // the check below decides whether it will do.
    if (::mkdir(top.constData(), 0700) != 0 && errno != EEXIST)
        return std::unexpected(QCoreApplication::translate("DropBoxController", "The drop box's folder couldn't be made."));
    struct stat st {};
    // lstat looks at the entry itself and not at what a link points to, so even a link to a folder
    // of one's own is refused.
    if (::lstat(top.constData(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::getuid())
        return std::unexpected(QCoreApplication::translate("DropBoxController", "The drop box's folder isn't yours."));
    return {};
}

// A job folder in the drop box's folder: `job`, or a new one when empty. Blocks on the disk.
std::expected<QString, QString> makeJobFolder(const QString& folder, QString job = {}) {
    // Checked again for every job, since the parent folder may have been removed or replaced since
    // the last one.
    if (auto own = ownFolder(folder); !own)
        return std::unexpected(own.error());
    if (job.isEmpty())
        job = QDir(folder).filePath(QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper());
    // An existing folder is accepted because cutOutNext() passes the same job path for each
    // picture: the first makes it, the later ones find it.
    if (::mkdir(QFile::encodeName(job).constData(), 0700) != 0 && errno != EEXIST)
        return std::unexpected(QCoreApplication::translate("DropBoxController", "A job folder couldn't be made."));
    return job;
}

// Writes `bytes` as a new file of its own in `folder`, under `name` or a free variant of it; whole
// before it carries the name. The job folder is the box's own and is swept with it.
std::expected<QString, QString> writeNewFile(const QString& folder, const QString& name, const QByteArray& bytes) {
    const QString failed = QCoreApplication::translate("DropBoxController", "The cut-out couldn't be written.");
    auto out = HiddenOutputFile::create(folder, name, nullptr, 0600);
    if (!out || !out->write(bytes))
        return std::unexpected(failed);
    // The first try uses the wanted name. If that is taken, the next try asks uniqueDestination()
    // for a free one, so an earlier result in the same job folder isn't overwritten.
    auto published = out->publish(
        [&](int n) {
            return n == 1 ? name : QFileInfo(DropBoxCopying::uniqueDestination(QDir(folder).filePath(name))).fileName();
        },
        2);
    if (!published)
        return std::unexpected(failed);
    return *published;
}

} // namespace

// Judged by the extension alone, without opening the file: "Beach.png" is in, "notes.txt" is out,
// and a picture without an extension is passed over.
QStringList DropBoxController::imagePaths() const {
    QStringList pictures;
    const QMimeDatabase types;
    for (const QString& path : filePaths()) {
        const QString suffix = QFileInfo(path).suffix();
        if (suffix.isEmpty())
            continue;
        const QMimeType type = types.mimeTypeForFile(QFileInfo(path).fileName(), QMimeDatabase::MatchExtension);
        if (type.isValid() && type.name().startsWith(QLatin1String("image/")))
            pictures.append(path);
    }
    return pictures;
}

// Only the last extension is cut: "Report.final.pdf" gives "Report.final", and with two more files
// "Report.final and 2 more". A name like ".bashrc" has nothing before its last dot, so the whole
// name is used.
QString DropBoxController::zipBaseName(const QStringList& files) {
    QString base = QFileInfo(files.value(0)).completeBaseName();
    if (base.isEmpty())
        base = QFileInfo(files.value(0)).fileName();
    if (files.size() > 1)
        base += tr(" and %1 more").arg(files.size() - 1);
    return base;
}

// Runs in four steps, each started by the one before: make the job folder, capture the files,
// capture the destination, write the ZIP. Each way out after m_zipping is set must clear it again,
// or the box would refuse every later ZIP and cut-out.
void DropBoxController::makeZIP() {
    const QStringList files = filePaths();
    if (files.isEmpty() || m_zipping || !canZip())
        return;
    m_zipping = true;
    m_message = tr("Making a ZIP…");
    publish();
    sweepTemporaryFolder();
    const QString base = zipBaseName(files);
    // Shared so that each continuation can hold a copy; the engine lives until the last step is
    // done, even if the controller goes first.
    std::shared_ptr<ArchiveEngine> engine = m_deps.makeArchiveEngine();
    QPointer<DropBoxController> self(this);
    // Checks self on its own, which is why the later steps may call it without checking first.
    const auto fail = [self](const QString& why) {
        if (!self)
            return;
        self->m_message = tr("The ZIP couldn't be made: %1").arg(why);
        self->m_zipping = false;
        self->publish();
    };
    QFuture<std::expected<QString, QString>> making =
        QtConcurrent::run([folder = m_deps.temporaryFolder] { return makeJobFolder(folder); });
    thenQueued(making, qApp, [self, engine, files, base, fail](const std::expected<QString, QString>& job) {
        if (!self)
            return;
        if (!job) {
            fail(job.error());
            return;
        }
        thenQueued(engine->capturePlan(files), qApp, [self, engine, job = *job, base, fail, files](
                                                         const std::expected<ArchiveCreatePlan, ArchiveFailure>& plan) {
            if (!plan) {
                fail(plan.error().message);
                return;
            }
            thenQueued(engine->captureDestination(job), qApp, [self, engine, plan = *plan, base, fail, files](
                                                                  const std::expected<ArchiveDestination, ArchiveFailure>& destination) {
                if (!destination) {
                    fail(destination.error().message);
                    return;
                }
                thenQueued(engine->createZIP(plan, *destination, base, ArchiveCompression::deflate, {}), qApp,
                           [self, engine, fail, files](const std::expected<ArchiveOutput, ArchiveFailure>& output) {
                               if (!output) {
                                   fail(output.error().message);
                                   return;
                               }
                               if (!self)
                                   return;
                               // Uses the paths taken at the start, so files dropped in while the
                               // ZIP was being made stay in the box, as do texts and web links.
                               // The zipped files give way to the one ZIP at the front of the
                               // list.
                               const QSet<QString> zipped(files.begin(), files.end());
                               self->m_items.removeIf([&](const DropBoxItem& item) {
                                   return item.url && item.url->isLocalFile() && zipped.contains(item.url->toLocalFile());
                               });
                               self->m_items.prepend(DropBoxItem{QUuid::createUuid(), output->url, std::nullopt});
                               self->m_message = tr("%1. Drag it out or save it.").arg(output->url.fileName());
                               self->m_zipping = false;
                               self->publish();
                           });
            });
        });
    });
}

// Works on the first cutOutLimit pictures and leaves the others as they are. It sets the same busy
// flag as makeZIP(), which cutOutNext() clears at the end.
void DropBoxController::removeBackground() {
    const QStringList pictures = imagePaths();
    if (pictures.isEmpty() || m_zipping || !canCutOut())
        return;
    m_zipping = true;
    m_message = tr("Removing the background…");
    publish();
    // Only a path so far. The folder is made when the first result is written, so a run in which
    // no cut-out succeeds leaves no empty folder behind.
    const QString job =
        QDir(m_deps.temporaryFolder).filePath(QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper());
    cutOutNext(pictures.mid(0, cutOutLimit), job, 0, std::nullopt);
}

// Handles one picture and calls itself with the rest, so the cut-outs run one after another. made
// counts the results and failure holds the latest reason. With three pictures of which one fails,
// the box says "2 cut out. The originals are unchanged."; the reason is shown only when none
// succeeded.
void DropBoxController::cutOutNext(QStringList pictures, QString jobFolder, int made, std::optional<QString> failure) {
    // The end of the run and the place where the busy flag is cleared, so every branch below has
    // to call cutOutNext() again, also after a failure.
    if (pictures.isEmpty()) {
        m_message = made > 0 ? tr("%1 cut out. The originals are unchanged.").arg(made)
                             : failure.value_or(tr("Nothing could be cut out."));
        m_zipping = false;
        publish();
        return;
    }
    const QString picture = pictures.takeFirst();
    QPointer<DropBoxController> self(this);
    thenQueued(m_deps.cutOut(picture), qApp, [self, picture, pictures, jobFolder, made,
                                               failure](const std::expected<QByteArray, QString>& png) mutable {
        if (!self)
            return;
        if (!png) {
            self->cutOutNext(pictures, jobFolder, made, png.error());
            return;
        }
        const QString folder = self->m_deps.temporaryFolder;
        // Two pictures of one name (Beach.jpeg, Beach.png) get names of their own.
        QFuture<std::expected<QString, QString>> writing =
            QtConcurrent::run([folder, jobFolder, picture, bytes = *png]() -> std::expected<QString, QString> {
                const auto job = makeJobFolder(folder, jobFolder);
                if (!job)
                    return std::unexpected(job.error());
                // "Beach.jpeg" becomes "Beach cut out.png", always a PNG name whatever the
                // picture's own format.
                return writeNewFile(jobFolder, QFileInfo(picture).completeBaseName() + tr(" cut out.png"), bytes);
            });
        thenQueued(writing, qApp, [self, picture, pictures, jobFolder, made, failure](const std::expected<QString, QString>& written) {
            if (!self)
                return;
            if (!written) {
                self->cutOutNext(pictures, jobFolder, made, written.error());
                return;
            }
            // Found by path, because the box may have changed meanwhile. The result takes the
            // picture's position under a new id. If the picture has been removed from the box,
            // nothing is replaced, though the result still counts as made.
            for (DropBoxItem& item : self->m_items) {
                if (item.url && item.url->isLocalFile() && item.url->toLocalFile() == picture) {
                    item = DropBoxItem{QUuid::createUuid(), QUrl::fromLocalFile(*written), std::nullopt};
                    break;
                }
            }
            // Published after each picture, so results show up one by one during a long run.
            self->publish();
            self->cutOutNext(pictures, jobFolder, made + 1, failure);
        });
    });
}

} // namespace talvorn
