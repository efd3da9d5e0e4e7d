#include "TALVORN/windows/core/WindowSnapshot.h"

#include "platform/windows/WindowSystem.h"

#include <QHash>

namespace talvorn {

QString WindowSnapshot::displayTitle() const {
    const QString trimmed = title.trimmed();
    return trimmed.isEmpty() ? QStringLiteral("Untitled window") : trimmed;
}

QList<WindowSnapshot> WindowSnapshot::mergeTitles(const QList<WindowSnapshot>& fresh,
                                                  const QList<WindowSnapshot>& previous) {
    // A window server never lists one number twice, but a previous list built elsewhere might: the
    // first entry of that number which can supply a title wins.
    QHash<quint32, QList<const WindowSnapshot*>> previousByID;
    for (const WindowSnapshot& earlier : previous)
        previousByID[earlier.windowID].append(&earlier);

    QList<WindowSnapshot> merged;
    merged.reserve(fresh.size());
    for (const WindowSnapshot& window : fresh) {
        WindowSnapshot result = window;
        if (window.title.trimmed().isEmpty()) {
            for (const WindowSnapshot* candidate : previousByID.value(window.windowID)) {
                const WindowSnapshot& earlier = *candidate;
                if (earlier.processID == window.processID && earlier.ownerName == window.ownerName &&
                    !earlier.title.trimmed().isEmpty()) {
                    result.title = earlier.title;
                    break;
                }
            }
        }
        merged.append(std::move(result));
    }
    return merged;
}

std::optional<WindowSnapshot> WindowSnapshot::fromWindowDescription(const platform::WindowDescription& window,
                                                                    qint64 ownPid) {
    if (window.pid <= 0 || window.pid == ownPid || window.ownerName.isEmpty())
        return std::nullopt;
    return WindowSnapshot{window.id, window.ownerName, window.title, qint32(window.pid), QRectF(window.frame)};
}

namespace {

QList<WindowSnapshot> snapshotsOf(const std::expected<QList<platform::WindowDescription>, platform::PlatformError>& listed,
                                  qint64 ownPid) {
    QList<WindowSnapshot> snapshots;
    if (!listed)
        return snapshots;
    for (const platform::WindowDescription& window : *listed) {
        if (std::optional<WindowSnapshot> snapshot = WindowSnapshot::fromWindowDescription(window, ownPid))
            snapshots.append(std::move(*snapshot));
    }
    return snapshots;
}

} // namespace

QList<WindowSnapshot> WindowSnapshot::visibleWindows(const platform::WindowSystem& windows, qint64 ownPid) {
    return snapshotsOf(windows.visibleWindows(), ownPid);
}

std::optional<WindowSnapshot> WindowSnapshot::frontmostWindow(const platform::WindowSystem& windows,
                                                              qint64 ownPid) {
    // The focus is read in the list's first round trip.
    const platform::WindowSystem::FocusAndWindows read = windows.focusAndVisibleWindows();
    const std::optional<quint32> active = read.active;
    if (!active)
        return std::nullopt;
    // The focused window itself, wherever the stacking list has it: a window manager may focus a
    // window without raising it (icewm, asked by a pager), so the application's topmost window is not
    // always the one the user works in. Only when it is not listed (a transient the list leaves out)
    // does its application's front window stand in, and only then is the focused window read alone:
    // a hot key waits on every read.
    const QList<WindowSnapshot> listed = snapshotsOf(read.windows, ownPid);
    for (const WindowSnapshot& window : listed) {
        if (window.windowID == *active)
            return window;
    }
    const std::optional<platform::WindowDescription> focused = windows.window(*active);
    if (!focused || focused->pid <= 0 || focused->pid == ownPid)
        return std::nullopt;
    for (const WindowSnapshot& window : listed) {
        if (window.processID == focused->pid)
            return window;
    }
    return std::nullopt;
}

bool operator==(const WindowSnapshot& a, const WindowSnapshot& b) {
    return a.windowID == b.windowID && a.ownerName == b.ownerName && a.title == b.title &&
           a.processID == b.processID && a.bounds.x() == b.bounds.x() && a.bounds.y() == b.bounds.y() &&
           a.bounds.width() == b.bounds.width() && a.bounds.height() == b.bounds.height();
}

} // namespace talvorn
