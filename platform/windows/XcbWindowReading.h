#pragma once

#include "platform/windows/FrameExtents.h"
#include "platform/windows/WindowDescription.h"
#include "platform/windows/WindowSystemXcb.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <array>
#include <chrono>
#include <cstdlib>
#include <memory>
#include <optional>
#include <xcb/res.h>
#include <xcb/xcb.h>

// Reading other windows from the X server in batches: the atoms the window system names, a batch of
// replies with one deadline, and everything read about one client window. Shared by the window
// system's reads and its changes, which read before they ask.
namespace talvorn::platform::xcbwindows {

struct FreeDeleter {
    void operator()(void* pointer) const { std::free(pointer); }
};
template <typename T> using Reply = std::unique_ptr<T, FreeDeleter>;

using Clock = std::chrono::steady_clock;

inline constexpr std::array atomNames{
    "_NET_CLIENT_LIST",          "_NET_CLIENT_LIST_STACKING",   "_NET_ACTIVE_WINDOW",
    "_NET_CURRENT_DESKTOP",      "_NET_WM_DESKTOP",             "_NET_WM_WINDOW_TYPE",
    "_NET_WM_WINDOW_TYPE_NORMAL", "_NET_WM_WINDOW_TYPE_DIALOG", "_NET_WM_STATE",
    "_NET_WM_STATE_HIDDEN",      "_NET_WM_STATE_MAXIMIZED_VERT", "_NET_WM_STATE_MAXIMIZED_HORZ",
    "_NET_WM_NAME",              "UTF8_STRING",                 "_NET_FRAME_EXTENTS",
    "_GTK_FRAME_EXTENTS",        "_NET_WM_ALLOWED_ACTIONS",     "_NET_WM_ACTION_MOVE",
    "_NET_WM_ACTION_RESIZE",     "_NET_MOVERESIZE_WINDOW",      "_NET_WORKAREA",
    "_NET_WM_STRUT",             "_NET_WM_STRUT_PARTIAL",       "WM_CHANGE_STATE",
    "_NET_WM_USER_TIME",         "_NET_WM_STATE_FULLSCREEN",    "_NET_WM_ACTION_CLOSE",
    "_NET_WM_ACTION_MINIMIZE",   "_NET_WM_ACTION_FULLSCREEN",   "_NET_CLOSE_WINDOW",
    "WM_PROTOCOLS",              "WM_DELETE_WINDOW",            "_NET_SUPPORTING_WM_CHECK",
    "_NET_WM_STATE_ABOVE",       "_NET_WM_STATE_STICKY",        "_NET_WM_STATE_SKIP_TASKBAR",
    "_NET_WM_STATE_SKIP_PAGER",  "_NET_REQUEST_FRAME_EXTENTS",
};

enum AtomIndex {
    clientList,
    clientListStacking,
    activeWindowAtom,
    currentDesktop,
    wmDesktop,
    windowType,
    typeNormal,
    typeDialog,
    wmState,
    stateHidden,
    stateMaximizedVert,
    stateMaximizedHorz,
    wmName,
    utf8String,
    frameExtents,
    gtkFrameExtents,
    allowedActions,
    actionMove,
    actionResize,
    moveResizeWindow,
    workArea,
    strut,
    strutPartial,
    wmChangeState,
    userTime,
    stateFullScreen,
    actionClose,
    actionMinimize,
    actionFullScreen,
    closeWindow,
    wmProtocols,
    wmDeleteWindow,
    supportingWmCheck,
    stateAbove,
    stateSticky,
    stateSkipTaskbar,
    stateSkipPager,
    requestFrameExtents,
    atomCount,
};
static_assert(atomNames.size() == atomCount);

// Replies of one batch: requests were all sent before the first wait, and every wait shares one
// deadline. Once it passes, the rest are discarded without waiting, so a stuck server costs the
// caller at most the deadline.
class Batch {
public:
    explicit Batch(xcb_connection_t* connection)
        : m_connection(connection)
        , m_end(Clock::now() + WindowSystemXcb::replyDeadline) {
        xcb_flush(connection);
    }

    template <typename T> Reply<T> await(unsigned int sequence) {
        return Reply<T>(static_cast<T*>(awaitRaw(sequence)));
    }

    bool expired() const { return m_expired; }

private:
    void* awaitRaw(unsigned int sequence);

    xcb_connection_t* m_connection;
    Clock::time_point m_end;
    bool m_expired = false;
};

QList<quint32> cardinals(const xcb_get_property_reply_t* reply);
QByteArray bytes(const xcb_get_property_reply_t* reply);
xcb_get_property_cookie_t property(xcb_connection_t* c, xcb_window_t window, xcb_atom_t name,
                                   quint32 longs = 64);

// Everything read about one client window in one batch.
struct Pending {
    xcb_window_t id;
    xcb_get_geometry_cookie_t geometry;
    xcb_translate_coordinates_cookie_t position;
    xcb_get_window_attributes_cookie_t attributes;
    xcb_get_property_cookie_t type;
    xcb_get_property_cookie_t state;
    xcb_get_property_cookie_t desktop;
    xcb_get_property_cookie_t netName;
    xcb_get_property_cookie_t name;
    xcb_get_property_cookie_t wmClass;
    xcb_get_property_cookie_t frameExtents;
    xcb_get_property_cookie_t gtkExtents;
    xcb_get_property_cookie_t normalHints;
    xcb_get_property_cookie_t allowed;
    xcb_get_property_cookie_t transientFor;
    xcb_res_query_client_ids_cookie_t clientIds;
};

struct ReadWindow {
    WindowDescription description;
    bool viewable = false;
    bool normalOrDialog = true;
    std::optional<quint32> desktop;
    QString className;
    FrameExtents frameExtents;
    FrameExtents gtkExtents;
};

} // namespace talvorn::platform::xcbwindows

namespace talvorn::platform {

struct WindowSystemXcb::Atoms {
    std::array<xcb_atom_t, xcbwindows::atomCount> atoms{};
    xcb_atom_t operator[](xcbwindows::AtomIndex index) const { return atoms[index]; }
};

} // namespace talvorn::platform

namespace talvorn::platform::xcbwindows {

Pending request(xcb_connection_t* c, const WindowSystemXcb::Atoms& atoms, xcb_window_t root, xcb_window_t id,
                bool resourceExtension);
// Waits for what `request` asked; nothing when the window is gone.
std::optional<ReadWindow> collect(const WindowSystemXcb::Atoms& atoms, Batch& batch, const Pending& p,
                                  bool resourceExtension);

// `clients` bottom to top, as their top-level ancestors (the frames) are stacked among the root's
// children; a client whose frame cannot be found keeps its place at the bottom.
QList<quint32> stackedByFrames(xcb_connection_t* c, xcb_window_t root, const QList<quint32>& clients);

} // namespace talvorn::platform::xcbwindows
