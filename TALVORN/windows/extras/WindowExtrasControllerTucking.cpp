// Tucking windows at screen edges: the part of WindowExtrasController that moves windows.
#include "TALVORN/windows/core/FrameMatch.h"
#include "TALVORN/windows/extras/WindowExtrasController.h"
#include "TALVORN/windows/extras/WindowSlide.h"
#include "platform/defaults/Defaults.h"
#include "platform/windows/WindowSystem.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <cmath>

namespace talvorn {

namespace {

QJsonObject rectJson(const QRect& rect) {
    return {{"x", rect.x()}, {"y", rect.y()}, {"width", rect.width()}, {"height", rect.height()}};
}

// Gives nothing unless all four values are JSON numbers and the size is positive. toInt() turns a
// number that is not whole into 0, so a width of 800.5 fails the size check below, while an x of
// 10.5 becomes 0.
std::optional<QRect> rectFromJson(const QJsonValue& value) {
    const QJsonObject object = value.toObject();
    for (const char* key : {"x", "y", "width", "height"}) {
        if (!object.value(QLatin1String(key)).isDouble())
            return std::nullopt;
    }
    const QRect rect(object.value("x").toInt(), object.value("y").toInt(), object.value("width").toInt(),
                     object.value("height").toInt());
    if (rect.width() <= 0 || rect.height() <= 0)
        return std::nullopt;
    return rect;
}

} // namespace

// Called once records have been added or removed. The settings are written before tuckedChanged is
// emitted, so a listener finds the stored copy already matching the list.
void WindowExtrasController::publishTucked() {
    // What a crash would strand: the window, its process and where it stood before.
    if (m_tucked.isEmpty()) {
        m_defaults.remove(QString::fromLatin1(tuckedKey));
    } else {
        QJsonArray records;
        for (const TuckedWindow& record : std::as_const(m_tucked))
            records.append(QJsonObject{{"window", qint64(record.window)},
                                       {"processID", record.processID},
                                       {"original", rectJson(record.original)}});
        m_defaults.setValue(QString::fromLatin1(tuckedKey),
                            QJsonDocument(records).toJson(QJsonDocument::Compact));
    }
    Q_EMIT tuckedChanged();
}

void WindowExtrasController::restoreLeftoversFromLastRun() {
    const QString key = QString::fromLatin1(tuckedKey);
    const std::optional<QByteArray> stored = m_defaults.data(key);
    if (!stored)
        return;
    const QJsonDocument document = QJsonDocument::fromJson(*stored);
    if (!document.isArray())
        return;
    for (const QJsonValue& value : document.array()) {
        const QJsonObject record = value.toObject();
        const auto original = rectFromJson(record.value("original"));
        // A missing or non-numeric id becomes -1 and is skipped. The upper bound matters because
        // the id is narrowed to 32 bits below: 4294967297 would otherwise turn into window 1.
        const qint64 window = record.value("window").toInteger(-1);
        if (!original || window <= 0 || window > 0xffffffffLL)
            continue;
        const auto description = m_windows.window(quint32(window));
        // The same window of the same process: a window id reused by another client is left alone.
        if (!description || description->pid != record.value("processID").toInteger(-1))
            continue;
        (void)m_windows.moveResize(quint32(window), original->topLeft(), original->size());
    }
    // Dropped whatever became of the single records, so one that was skipped is not tried again at
    // a later launch.
    m_defaults.remove(key);
}

// Probes a strip 40 pixels wide just outside the chosen screen, over its full height. For a screen
// at 0,0 of 1920x1080 and the right edge the strip runs from x 1920 to 1960, so a neighbour
// starting at 1920, or after a gap of less than 40, counts. A screen directly above only touches
// the strip's top and does not count, nor does one with the same rectangle as the chosen screen.
bool WindowExtrasController::anotherDisplayOnSide(TuckEdge edge, const QList<QRect>& screens,
                                                  const QRect& chosen) {
    const QRectF screen(chosen);
    const QRectF probe(edge == TuckEdge::right ? screen.right() : screen.left() - 40, screen.top(), 40,
                       screen.height());
    for (const QRect& other : screens) {
        if (other != chosen && QRectF(other).intersects(probe))
            return true;
    }
    return false;
}

// Shrinks the window to the area where needed, sets it flush with the edge and moves it vertically
// only as far as it must. In an area at 0,30 of 1920x1050, a window at 500,900 of 800x600 gets y =
// 30 + 1050 - 600 = 480, and x = 0 on the left or 1120 on the right. Height is capped first, so
// the lowest allowed y is never above the area's top.
QRect WindowExtrasController::shownFrame(TuckEdge edge, const QRect& window, const QRect& area) {
    const int width = std::min(area.width(), window.width());
    const int height = std::min(area.height(), window.height());
    const int x = edge == TuckEdge::right ? area.x() + area.width() - width : area.x();
    const int y = std::min(std::max(window.y(), area.y()), area.y() + area.height() - height);
    return {x, y, width, height};
}

void WindowExtrasController::tuckFocusedWindow(TuckEdge edge, std::function<void()> done) {
    const auto active = m_windows.activeWindow();
    const auto description = active ? m_windows.window(*active) : std::nullopt;
    if (!description || description->pid == m_ownProcessID) {
        setMessage(QStringLiteral("Click the window you want to tuck away first."));
        if (done)
            done();
        return;
    }
    tuckElement(description->id, description->pid, edge, std::move(done));
}

void WindowExtrasController::tuckWindow(const WindowSnapshot& window, TuckEdge edge,
                                        std::function<void()> done) {
    // The listed id is the window itself on X11; bounds and title only stand in when it is gone.
    std::optional<quint32> found;
    // A snapshot with process 0 is matched by its id alone. Otherwise the process has to agree
    // too, so an id now held by another process falls through to the search below.
    if (const auto description = m_windows.window(window.windowID);
        description && (window.processID == 0 || description->pid == window.processID)) {
        found = description->id;
    } else if (const auto listed = m_windows.visibleWindows()) {
        QList<platform::WindowDescription> candidates;
        for (const platform::WindowDescription& candidate : *listed) {
            if (candidate.pid == window.processID &&
                FrameMatch{candidate.resizeIncrement}.holds(QRectF(candidate.frame), window.bounds))
                candidates.append(candidate);
        }
        // A single window of that process with matching bounds is taken whatever its title, which
        // may have changed since the snapshot. The title only decides between several, and if none
        // of them has it the window counts as gone.
        if (candidates.size() == 1) {
            found = candidates.first().id;
        } else {
            for (const platform::WindowDescription& candidate : std::as_const(candidates)) {
                if (candidate.title == window.title) {
                    found = candidate.id;
                    break;
                }
            }
        }
    }
    if (!found) {
        setMessage(QStringLiteral("That window can't be found any more."));
        if (done)
            done();
        return;
    }
    tuckElement(*found, window.processID, edge, std::move(done));
}

void WindowExtrasController::tuckElement(quint32 window, qint64 processID, TuckEdge edge,
                                         std::function<void()> done) {
    // Holds `done` by reference, so it is only good for the early returns here. Further down
    // `done` is moved into the slide's callback, after which this must not be called.
    const auto finish = [&done](auto&&...) {
        if (done)
            done();
    };
    if (m_busy)
        return finish();
    if (!isAvailable()) {
        setMessage(QStringLiteral("Turn on window controls first. Tucking needs an X11 session with an EWMH window manager."));
        return finish();
    }
    for (const TuckedWindow& record : std::as_const(m_tucked)) {
        if (record.window == window)
            return finish();
    }
    if (m_tucked.size() >= mostTucked) {
        setMessage(QStringLiteral("Twelve tucked windows at most."));
        return finish();
    }
    const auto current = windowFrame(window);
    if (!current) {
        setMessage(QStringLiteral("That window can't be moved."));
        return finish();
    }
    const auto screens = screenRects();
    if (screens.isEmpty())
        return finish();
    // The first screen stands in when the window's centre lies on none of them, as with a window
    // dragged mostly out of view.
    auto screen = screens.first();
    for (const auto& candidate : screens) {
        if (QRectF(candidate.first).contains(QRectF(*current).center())) {
            screen = candidate;
            break;
        }
    }
    QList<QRect> frames;
    for (const auto& candidate : screens)
        frames.append(candidate.first);
    if (anotherDisplayOnSide(edge, frames, screen.first)) {
        setMessage(QStringLiteral(
            "Another display is on that side, so the window would just move onto it. Try the other side."));
        return finish();
    }
    // Takes x and width from the full screen, because the window has to pass the physical edge and
    // not that of the usable area. Top and height come from the usable area, which keeps the shown
    // frame within it vertically.
    const QRect area(screen.first.x(), screen.second.y(), screen.first.width(), screen.second.height());
    const QRect shown = shownFrame(edge, *current, area);
    const double peek = m_preferences.peek;
    // Leaves `peek` pixels in view. With a screen from 0 to 1920, a window 800 wide and a peek of
    // 10, the hidden x is 1910 on the right and -790 on the left.
    const double hiddenX =
        edge == TuckEdge::right ? area.x() + area.width() - peek : area.x() - shown.width() + peek;
    const QRect hidden(int(std::round(hiddenX)), shown.y(), shown.width(), shown.height());
    const auto description = m_windows.window(window);
    const QString appName =
        description && !description->ownerName.isEmpty() ? description->ownerName : QStringLiteral("App");

    // Stays set through both the slide and the settle wait, so that no second tuck starts and
    // tickTucked leaves the other records alone meanwhile.
    m_busy = true;
    // Resized before the slide, since the hidden position on the left is worked out from the
    // shrunken width.
    if (shown.size() != current->size())
        (void)m_windows.moveResize(window, std::nullopt, shown.size());
    slide(window, current->topLeft(), QPointF(hiddenX, shown.y()),
          [this, window, processID, appName, edge, area, current = *current, shown, hidden, hiddenX,
           done = std::move(done)]() mutable {
              QTimer::singleShot(
                  m_timing.settle, this,
                  [this, window, processID, appName, edge, area, current, shown, hidden, hiddenX,
                   done = std::move(done)] {
                      const auto after = windowFrame(window);
                      // The window manager may refuse to let a window leave the screen, so the
                      // result is measured, with 24 pixels of tolerance. If a window 800 wide
                      // meant for x 1910 is held at 1120, it is 790 off: no record is made and it
                      // is sent back to its old frame.
                      if (after && std::abs(after->x() - hiddenX) < 24) {
                          const auto description = m_windows.window(window);
                          TuckedWindow record;
                          record.id = QUuid::createUuid();
                          record.window = window;
                          record.processID = processID;
                          record.appName = appName;
                          record.title = description ? description->title : QString();
                          record.edge = edge;
                          record.area = area;
                          // The frame from before the resize and the slide, which is what every
                          // way of bringing the window back uses.
                          record.original = current;
                          record.shown = shown;
                          record.hidden = hidden;
                          m_tucked.append(record);
                          publishTucked();
                          setMessage(m_preferences.revealAtEdge
                                         ? std::optional<QString>(
                                               QStringLiteral("Push the pointer against the ") +
                                               rawValue(edge) + QStringLiteral(" edge to bring it back."))
                                         : std::nullopt);
                          startTicker();
                      } else {
                          (void)m_windows.moveResize(window, current.topLeft(), std::nullopt);
                          (void)m_windows.moveResize(window, std::nullopt, current.size());
                          setMessage(appName +
                                     QStringLiteral(
                                         " keeps its windows on the screen, so it can't be tucked away."));
                      }
                      // Cleared before `done` runs, so that the callback can start another tuck
                      // without being turned away as busy.
                      m_busy = false;
                      if (done)
                          done();
                  });
          });
}

// The slide is owned by the controller through its parent, and the list keeps only guarded
// pointers for restoreAllInstantly to cancel. Pointers to slides already deleted have become null
// and are swept out here, so the list does not grow with each move.
void WindowExtrasController::slide(quint32 window, QPointF start, QPointF end, std::function<void()> done) {
    auto* slide = new WindowSlide(m_windows, window, start, end, m_timing.slideStep, std::move(done));
    slide->setParent(this);
    m_slides.removeAll(nullptr);
    m_slides.append(slide);
    slide->start();
}

void WindowExtrasController::tickTucked(QPointF pointer, bool pressed) {
    // Runs from the back so that removing a record does not shift those still to be visited. The
    // busy flag is tested per record because reveal and hideAgain set it during this very loop;
    // one slide started here holds back the remaining records.
    for (int index = int(m_tucked.size()) - 1; index >= 0; --index) {
        if (m_busy)
            continue;
        TuckedWindow& record = m_tucked[index];
        if (record.revealed) {
            const auto frame = windowFrame(record.window);
            if (!frame || std::abs(frame->x() - record.shown.x()) > 30 ||
                std::abs(frame->y() - record.shown.y()) > 30) {
                // Gone, or moved away by the user: no longer tucked, and left where it is.
                m_tucked.removeAt(index);
                publishTucked();
                continue;
            }
            // A margin of 24 pixels around the shown frame still counts as being on the window. A
            // pressed button also resets the wait, so a drag that leads out of the window does not
            // make it slide away under the user.
            if (pressed || QRectF(record.shown).adjusted(-24, -24, 24, 24).contains(pointer)) {
                record.awaySince.reset();
            } else if (!record.awaySince) {
                // The first tick outside only notes the time. With the default of 0.5 seconds, a
                // pointer that left at 10.0 is still waited for at 10.4, and the window hides at
                // 10.6.
                record.awaySince = m_clock();
            } else if (m_clock() - *record.awaySince > m_timing.revealedAway) {
                hideAgain(index);
            }
            continue;
        }
        // A hidden window that was closed is noticed here, but its frame is asked for only when
        // m_ticks is a multiple of 20, to spare the window system a query per record on the other
        // ticks.
        if (m_ticks % 20 == 0 && !windowFrame(record.window)) {
            m_tucked.removeAt(index);
            publishTucked();
            continue;
        }
        const QRectF hidden(record.hidden);
        const QRectF area(record.area);
        // QRectF's right() is x plus width, one past the last pixel. On a screen 1920 wide the
        // pointer gets no further than 1919, which still passes 1920 - 1.5 = 1918.5.
        const bool againstEdge = record.edge == TuckEdge::left ? pointer.x() <= area.left() + 1.5
                                                               : pointer.x() >= area.right() - 1.5;
        if (!pressed && m_preferences.revealAtEdge && hidden.top() <= pointer.y() &&
            pointer.y() <= hidden.bottom() && againstEdge)
            reveal(index);
    }
}

void WindowExtrasController::reveal(int index) {
    TuckedWindow& record = m_tucked[index];
    record.revealed = true;
    record.awaySince.reset();
    // `revealed` is already true while the window is still at its hidden place. Without the flag
    // the next tick would find it more than 30 pixels from the shown frame, take it for moved by
    // the user and drop the record.
    m_busy = true;
    // The slide ends later, when the record may have been removed or shifted in the list, so the
    // callback works from a copy and not from the reference or the index.
    const TuckedWindow copy = record;
    slide(copy.window, copy.hidden.topLeft(), copy.shown.topLeft(), [this, copy] {
        m_busy = false;
        // Bringing the window forward also brings its application to the front.
        (void)m_windows.activate(copy.window);
    });
}

void WindowExtrasController::hideAgain(int index) {
    TuckedWindow& record = m_tucked[index];
    record.revealed = false;
    record.awaySince.reset();
    m_busy = true;
    const TuckedWindow copy = record;
    slide(copy.window, copy.shown.topLeft(), copy.hidden.topLeft(), [this] { m_busy = false; });
}

// Looks the record up by its id, so a caller's older copy still finds it after `revealed` or
// `awaySince` has changed. A record no longer in the list just runs `done`.
void WindowExtrasController::bringBack(const TuckedWindow& window, std::function<void()> done) {
    const auto found = std::find_if(m_tucked.cbegin(), m_tucked.cend(),
                                    [&](const TuckedWindow& record) { return record.id == window.id; });
    if (found == m_tucked.cend()) {
        if (done)
            done();
        return;
    }
    // Copied before the erase, which invalidates the iterator; `window` may itself refer to an
    // element of the list.
    const TuckedWindow record = *found;
    m_tucked.erase(found);
    publishTucked();
    const auto frame = windowFrame(record.window);
    // Starts from where the window really is, revealed or hidden; the hidden position only stands
    // in when its frame can't be read.
    const QPointF start = frame ? QPointF(frame->topLeft()) : QPointF(record.hidden.topLeft());
    slide(record.window, start, record.original.topLeft(), [this, record, done = std::move(done)] {
        (void)m_windows.moveResize(record.window, std::nullopt, record.original.size());
        if (done)
            done();
    });
}

void WindowExtrasController::bringAllBack(std::function<void()> done) {
    // Works through a copy of the list, one window after the other: each bringBack erases from
    // m_tucked, and its callback starts the next. A record that has left m_tucked in the meantime
    // is passed over by bringBack, which calls back at once.
    auto remaining = std::make_shared<QList<TuckedWindow>>(m_tucked);
    auto next = std::make_shared<std::function<void()>>();
    *next = [this, remaining, next, done = std::move(done)] {
        if (remaining->isEmpty()) {
            setMessage(std::nullopt);
            if (done)
                done();
            *next = {};
            return;
        }
        const TuckedWindow record = remaining->takeFirst();
        bringBack(record, [next] {
            if (*next)
                (*next)();
        });
    };
    (*next)();
}

void WindowExtrasController::restoreAllInstantly() {
    // A slide that went on after this would park its window again with no record left to bring it back.
    for (const QPointer<WindowSlide>& slide : std::as_const(m_slides)) {
        if (slide)
            slide->cancel();
    }
    m_slides.clear();
    // Reset here and not left to a slide's callback, since a flag that stayed set would block
    // further tucks and the handling of tucked windows in tickTucked.
    m_busy = false;
    if (m_tucked.isEmpty())
        return;
    for (const TuckedWindow& record : std::as_const(m_tucked)) {
        (void)m_windows.moveResize(record.window, record.original.topLeft(), std::nullopt);
        (void)m_windows.moveResize(record.window, std::nullopt, record.original.size());
    }
    // Emptied before publishing, so that publishTucked removes the stored key and the next launch
    // does not move these windows again.
    m_tucked.clear();
    publishTucked();
}

} // namespace talvorn
