#pragma once

#include <QList>
#include <QRectF>
#include <QString>
#include <QtGlobal>
#include <optional>

namespace talvorn {

namespace platform {
class WindowSystem;
struct WindowDescription;
} // namespace platform

// One on-screen window of another application, as the window list describes it.
struct WindowSnapshot {
    // The window server's number for the window; its identity within one list.
    quint32 windowID = 0;
    QString ownerName;
    // May be empty.
    QString title;
    qint32 processID = 0;
    // In global points, origin at the top left of the primary display, y down; zero when unknown.
    QRectF bounds;

    // The title without surrounding white space, or "Untitled window" when nothing is left.
    QString displayTitle() const;

    // The fresh list in its own order, where a window whose title came back empty keeps the title
    // it had in the previous list, provided it is the same window: same number, process and owner.
    static QList<WindowSnapshot> mergeTitles(const QList<WindowSnapshot>& fresh,
                                             const QList<WindowSnapshot>& previous);

    // A listed window of another process, or none: the owner must be known (pid above 0) and not
    // `ownPid`.
    static std::optional<WindowSnapshot> fromWindowDescription(const platform::WindowDescription& window,
                                                               qint64 ownPid);
    // Other applications' windows on screen now, front to back; empty when the list cannot be read.
    static QList<WindowSnapshot> visibleWindows(const platform::WindowSystem& windows, qint64 ownPid);
    // The window that has the focus, or when it is not listed the front window of its application;
    // none when that is this application, when nothing has the focus or when it shows no window.
    static std::optional<WindowSnapshot> frontmostWindow(const platform::WindowSystem& windows, qint64 ownPid);

    // Bounds compare exactly, not within QRectF's fuzzy tolerance.
    friend bool operator==(const WindowSnapshot& a, const WindowSnapshot& b);
};

} // namespace talvorn
