#pragma once

#include "platform/windows/DockIcons.h"

#include <memory>

namespace talvorn::platform {

class XcbEventDispatcher;

// The docks from the window manager's client and stacking lists (_NET_WM_WINDOW_TYPE_DOCK), their
// edge from _NET_WM_STRUT_PARTIAL (else _NET_WM_STRUT, else the nearer screen edge), and the icons
// from every client's _NET_WM_ICON_GEOMETRY. Each read is one batch of requests sent together.
class DockIconsXcb final : public DockIcons {
public:
    explicit DockIconsXcb(std::shared_ptr<XcbEventDispatcher> x);

    std::expected<QList<DockPanel>, PlatformError> docks() const override;
    std::expected<QList<DockIcon>, PlatformError> icons() const override;

private:
    std::expected<QList<quint32>, PlatformError> windowList(bool withDocks) const;

    std::shared_ptr<XcbEventDispatcher> m_x;
};

} // namespace talvorn::platform
