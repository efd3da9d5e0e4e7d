#pragma once

#include "platform/instances/ProcProcessTable.h"
#include "platform/windows/RestoredFrameExtents.h"
#include "platform/windows/WindowSystem.h"

#include <QHash>
#include <chrono>
#include <memory>
#include <span>

namespace talvorn::platform {

class ApplicationIdentity;
class WindowManagerEcho;
class XcbEventDispatcher;

// Other windows through EWMH on the session's shared X connection. The list is the window manager's
// _NET_CLIENT_LIST_STACKING, front first, keeping mapped normal windows and dialogs of the current
// desktop; frames add _NET_FRAME_EXTENTS and take off _GTK_FRAME_EXTENTS; the owner is the process
// at the other end of the window's X connection (X-Resource), and the application comes from the
// identity facility. Changes are EWMH requests to the root window with the source indication of a
// pager, which window managers honour without focus-stealing prevention. Each usable area is the
// RandR monitor less the panels' struts (_NET_WORKAREA is one rectangle for all monitors).
//
// Every read is one batch of requests sent together, whose replies are awaited until replyDeadline.
class WindowSystemXcb final : public WindowSystem {
public:
    static constexpr std::chrono::milliseconds replyDeadline{250};
    // How long a window taken out of the maximised state may keep its maximised decorations before they
    // are taken as its own.
    static constexpr std::chrono::milliseconds extentsGrace{60};

    // `x` null or lost: nothing can be managed. `identity` names the applications; it may be null and
    // must outlive the backend.
    WindowSystemXcb(std::shared_ptr<XcbEventDispatcher> x, const ApplicationIdentity* identity,
                    QString procRoot = QStringLiteral("/proc"));
    // The atoms it interns as it is made: those its connection kept already (XcbConnection::keepAtoms)
    // are taken from there, without a round trip on the thread that makes it.
    static std::span<const char* const> atomNamesAsked();
    ~WindowSystemXcb() override;

    bool canManageWindows() const override;
    QString unsupportedReason() const override;
    std::expected<QList<WindowDescription>, PlatformError> visibleWindows() const override;
    std::expected<QList<WindowDescription>, PlatformError> clientWindows() const override;
    std::optional<WindowDescription> window(quint32 id) const override;
    std::optional<quint32> activeWindow() const override;
    FocusAndWindows focusAndVisibleWindows() const override;
    std::optional<bool> holdsKeyboard(quint32 window) const override;
    std::unique_ptr<ActiveWindowWatch> watchActiveWindow(std::function<void(std::optional<quint32>)> changed) override;
    QList<DisplayArea> displays() const override;
    std::optional<ProcessState> process(qint64 pid) const override;
    std::expected<void, PlatformError>
    moveResize(quint32 id, std::optional<QPoint> position, std::optional<QSize> size) override;
    QString windowManagerName() const override;
    std::expected<void, PlatformError> maximize(quint32 id, bool vertically, bool horizontally) override;
    std::expected<void, PlatformError> activate(quint32 id) override;
    std::expected<void, PlatformError> minimize(quint32 id) override;
    std::expected<void, PlatformError> restore(quint32 id) override;
    std::expected<void, PlatformError> close(quint32 id) override;
    std::expected<void, PlatformError> setFullScreen(quint32 id, bool fullScreen) override;
    std::expected<void, PlatformError> setStatesBeforeMapping(quint32 id,
                                                              const QList<State>& states) override;

    struct Atoms;
    struct Owner {
        QString name;
        QString applicationId;
    };

private:
    std::optional<PlatformError> unavailable() const;
    // `active`, when given, is set to the focused window, read in the list's first round trip.
    std::expected<QList<WindowDescription>, PlatformError> listed(bool everyDesktop,
                                                                  std::optional<quint32>* active = nullptr) const;
    Owner owner(quint32 id, qint64 pid, const QString& className) const;

    std::shared_ptr<XcbEventDispatcher> m_x;
    const ApplicationIdentity* m_identity;
    ProcProcessTable m_processes;
    std::unique_ptr<Atoms> m_atoms;
    // Which application each window belongs to does not change while it exists.
    mutable QHash<quint32, Owner> m_owners;
    RestoredFrameExtents m_restoredExtents;
    // Asked just before and just after a maximised window is taken out of that state.
    std::unique_ptr<WindowManagerEcho> m_echoBefore;
    std::unique_ptr<WindowManagerEcho> m_echoAfter;
};

} // namespace talvorn::platform
