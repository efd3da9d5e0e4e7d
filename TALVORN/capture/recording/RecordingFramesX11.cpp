/*
 * Reads the recorded pixels from the X server over a connection of its own, either an area of the
 * root window or one window's own picture. The factory hands out a source only after open() has
 * checked the extensions, fixed the size and shared a memory segment with the server. A grab then
 * drains the waiting events, resets the damage, has the server fill the segment and copies it into
 * a frame. Left-out windows are painted over on that copy, then click rings and the pointer are
 * drawn on top. The `changed` flag passes through these steps by reference, so a later one can
 * overrule what the damage events said.
 */
#include "TALVORN/capture/recording/RecordingFrameSource.h"

#include <QCoreApplication>
#include <QPainter>
#include <QRegion>

#include <algorithm>
#include <chrono>
#include <optional>
#include <vector>

#include <cstdlib>
#include <sys/ipc.h>
#include <sys/shm.h>
#include <xcb/composite.h>
#include <xcb/damage.h>
#include <xcb/shm.h>
#include <xcb/xcb.h>
#include <xcb/xfixes.h>
#include <xcb/xinput.h>

namespace talvorn {

namespace {

QString tr(const char* text) { return QCoreApplication::translate("RecordingFramesX11", text); }

QString lostDisplay() { return tr("The connection to the display server was lost."); }
QString windowClosed() { return tr("The recorded window was closed."); }

// Holds a reply or error that xcb allocated with malloc and left to the caller, and frees it at
// the end of the scope. Null is fine and means that no reply came or, from a checked request, that
// no error did. Keep it where it was made: a copy would free the same pointer again.
template <class T>
struct Reply {
    T* value = nullptr;
    ~Reply() { std::free(value); }
};

// Works in one of two modes, told apart by `m_top`. When it is set, that window's pixmap is read,
// and the corner of `m_rect` follows the window while `m_size` stays as it was at the start. When
// it is zero, the fixed `m_rect` of the root is read.
class RecordingFramesX11 final : public RecordingFrameSource {
public:
    // Also runs after an open() that failed halfway, so it copes with memory not yet attached
    // (null) and with a failed shmat, which returns -1 rather than null. Disconnecting makes the
    // server drop the redirections, the damage object and its own attachment.
    ~RecordingFramesX11() override
    {
        if (m_memory != reinterpret_cast<void*>(-1) && m_memory)
            ::shmdt(m_memory);
        if (m_connection)
            xcb_disconnect(m_connection);
    }

    // Stops at the first thing recording cannot do without and returns its sentence; what was set
    // up by then is left to the destructor. Missing damage, pointer or click support is no
    // failure: the recording just goes on without it.
    std::expected<void, QString> open(const QString& display, const RecordingFrameRequest& request)
    {
        m_rect = request.rootArea;
        m_showsCursor = request.showsCursor;
        int screenNumber = 0;
        const QByteArray name = display.toLocal8Bit();
        // xcb reports a failed connection as an object in an error state, so the state is tested
        // besides null. The screen number comes from the display name: ":0.1" gives 1, and the
        // loop below steps once to reach that screen's root.
        m_connection = xcb_connect(name.isEmpty() ? nullptr : name.constData(), &screenNumber);
        if (!m_connection || xcb_connection_has_error(m_connection))
            return std::unexpected(tr("The display server could not be reached."));
        xcb_screen_iterator_t screens = xcb_setup_roots_iterator(xcb_get_setup(m_connection));
        for (int i = 0; i < screenNumber && screens.rem; ++i)
            xcb_screen_next(&screens);
        if (!screens.rem)
            return std::unexpected(lostDisplay());
        m_root = screens.data->root;
        // The grabs further down are read as four bytes a pixel, which is how these two depths are
        // stored.
        if (screens.data->root_depth != 24 && screens.data->root_depth != 32)
            return std::unexpected(tr("Recording needs a display with 24-bit or 32-bit colour."));
        // A recorded window is read from its own pixmap, so the left-out lists play no part there.
        // A list to follow asks for Composite even while it is empty, because it may be filled
        // later.
        m_following = request.window == 0 ? request.following : nullptr;
        if (request.window != 0 || !request.leftOut.isEmpty() || m_following) {
            const xcb_query_extension_reply_t* composite = xcb_get_extension_data(m_connection, &xcb_composite_id);
            Reply<xcb_composite_query_version_reply_t> version{
                composite && composite->present
                    ? xcb_composite_query_version_reply(m_connection, xcb_composite_query_version(m_connection, 0, 2), nullptr)
                    : nullptr};
            // Naming a window's pixmap came with Composite 0.2, so 0.1 is refused while 0.2 and
            // 1.0 pass.
            if (!version.value || (version.value->major_version == 0 && version.value->minor_version < 2))
                return std::unexpected(tr("The display server cannot keep windows' pictures apart (Composite 0.2)."));
        }
        if (request.window != 0) {
            // A window manager usually puts the client window inside a frame of its own. That
            // frame is what gets redirected and read, which is how the decorations come into the
            // picture.
            m_top = topLevelOf(request.window);
            if (m_top == 0)
                return std::unexpected(windowClosed());
            // Automatic redirection keeps the screen as it is and gives the window a picture of its own,
            // whole even where other windows cover it. It ends with this connection.
            xcb_composite_redirect_window(m_connection, m_top, XCB_COMPOSITE_REDIRECT_AUTOMATIC);
            const auto at = placeOf(m_top);
            if (!at || at->isEmpty())
                return std::unexpected(windowClosed());
            m_rect = *at;
        } else {
            const QRect screen(0, 0, screens.data->width_in_pixels, screens.data->height_in_pixels);
            // The server refuses to read pixels beyond the root's edges, so the area must lie
            // wholly inside. On a 1920 × 1080 screen, an area 1000 wide starting at x = 1000 would
            // reach 2000 and is declined.
            if (m_rect.isEmpty() || !screen.contains(m_rect))
                return std::unexpected(tr("The recorded area is not on the screen."));
            // A list that may still grow needs the windows' own pictures from the start.
            if (!request.leftOut.isEmpty() || m_following) {
                m_leftOut = request.leftOut;
                xcb_composite_redirect_subwindows(m_connection, m_root, XCB_COMPOSITE_REDIRECT_AUTOMATIC);
            }
        }
        m_size = m_rect.size();
        const QRect rect = m_rect;

        const xcb_query_extension_reply_t* shm = xcb_get_extension_data(m_connection, &xcb_shm_id);
        if (!shm || !shm->present)
            return std::unexpected(tr("The display server does not share its pictures through memory (MIT-SHM)."));
        // Room for one frame at the starting size: 1920 × 1080 takes 8,294,400 bytes. Later grabs
        // must not ask for more than this, which is why grabWindow() cuts a window that has grown.
        const size_t bytes = size_t(rect.width()) * size_t(rect.height()) * 4;
        const int segment = ::shmget(IPC_PRIVATE, bytes, IPC_CREAT | 0600);
        if (segment < 0)
            return std::unexpected(tr("No shared memory is left for recording the screen."));
        m_memory = ::shmat(segment, nullptr, 0);
        // Marked for removal at once: it goes away with the last of the two attachments.
        ::shmctl(segment, IPC_RMID, nullptr);
        // Checked after the removal mark, so that a segment that could not be attached does not
        // stay behind in the system.
        if (m_memory == reinterpret_cast<void*>(-1))
            return std::unexpected(tr("No shared memory is left for recording the screen."));
        // Linux still lets a segment marked for removal be attached by its id while this process
        // holds it, and the server relies on that here. The request is checked at once because a
        // server on another machine cannot attach it.
        m_segment = xcb_generate_id(m_connection);
        Reply<xcb_generic_error_t> attached{xcb_request_check(m_connection, xcb_shm_attach_checked(m_connection, m_segment, uint32_t(segment), 0))};
        if (attached.value)
            return std::unexpected(tr("The display server refused to share its pictures through memory."));

        // Without DAMAGE `m_damage` stays 0 and grabs start out as changed. At the non-empty level
        // the server sends one event when the damage goes from nothing to something, then stays
        // silent until grab() empties it.
        const xcb_query_extension_reply_t* damage = xcb_get_extension_data(m_connection, &xcb_damage_id);
        if (damage && damage->present) {
            Reply<xcb_damage_query_version_reply_t> version{
                xcb_damage_query_version_reply(m_connection, xcb_damage_query_version(m_connection, 1, 1), nullptr)};
            if (version.value) {
                m_damageEvent = damage->first_event + XCB_DAMAGE_NOTIFY;
                m_damage = xcb_generate_id(m_connection);
                xcb_damage_create(m_connection, m_damage, m_top ? m_top : m_root, XCB_DAMAGE_REPORT_LEVEL_NON_EMPTY);
            }
        }
        // The version has to be asked before other XFixes requests are allowed. Without an answer
        // the pointer is simply left out.
        if (request.showsCursor) {
            const xcb_query_extension_reply_t* fixes = xcb_get_extension_data(m_connection, &xcb_xfixes_id);
            Reply<xcb_xfixes_query_version_reply_t> version{
                fixes && fixes->present
                    ? xcb_xfixes_query_version_reply(m_connection, xcb_xfixes_query_version(m_connection, 4, 0), nullptr)
                    : nullptr};
            m_cursor = version.value != nullptr;
        }
        if (request.showsClicks)
            selectClicks();
        // The requests that expect no answer may still sit in xcb's buffer; sending them now lets
        // damage and clicks be noted before the first grab.
        xcb_flush(m_connection);
        return {};
    }

    QSize size() const override { return m_size; }

    // Must follow a successful open(), and calls must not overlap, since they share the segment
    // and the click list. Errors end the recording with a sentence; a window that merely cannot be
    // read for now gives its last picture instead.
    std::expected<Frame, QString> grab() override
    {
        if (xcb_connection_has_error(m_connection))
            return std::unexpected(lostDisplay());
        // The first frame has nothing before it to be equal to, so it starts out as changed even
        // if no damage was reported.
        bool changed = m_damage == 0 || m_first;
        while (xcb_generic_event_t* event = xcb_poll_for_event(m_connection)) {
            // The mask takes off the bit that marks events sent by other clients, leaving the
            // event's number.
            if (m_damage && (event->response_type & 0x7f) == m_damageEvent)
                changed = true;
            else if ((event->response_type & 0x7f) == XCB_GE_GENERIC)
                noteClick(*reinterpret_cast<const xcb_ge_generic_event_t*>(event));
            std::free(event);
        }
        // Emptied before the pixels are read. Something drawn in between then raises a new event
        // and at worst marks one frame too many as changed; emptied afterwards, that drawing could
        // be forgotten without having been in the frame.
        if (m_damage && changed)
            xcb_damage_subtract(m_connection, m_damage, XCB_NONE, XCB_NONE);
        m_first = false;
        auto grabbed = m_top ? grabWindow(changed) : grabScreen();
        if (!grabbed)
            return std::unexpected(grabbed.error());
        QImage frame = std::move(*grabbed);
        // Rings come before the pointer, so the pointer lies on top of them.
        if (!m_clicks.empty())
            drawClicks(frame, changed);
        if (m_cursor)
            drawCursor(frame, changed);
        return Frame{std::move(frame), changed};
    }

private:
    // The direct child of the root that holds `window` (its window manager's frame, or itself).
    xcb_window_t topLevelOf(xcb_window_t window) const
    {
        // With a client inside a frame, the first pass finds the frame as parent and the second
        // finds the root, so the frame is returned. Zero means that the window is gone or that the
        // root was not reached in 64 steps.
        for (int depth = 0; depth < 64; ++depth) {
            Reply<xcb_query_tree_reply_t> tree{xcb_query_tree_reply(m_connection, xcb_query_tree(m_connection, window), nullptr)};
            if (!tree.value)
                return 0;
            if (tree.value->parent == m_root || tree.value->parent == XCB_NONE)
                return window;
            window = tree.value->parent;
        }
        return 0;
    }

    // A window's outer rectangle (border included) in root pixels.
    std::optional<QRect> placeOf(xcb_window_t window) const
    {
        Reply<xcb_get_geometry_reply_t> geometry{xcb_get_geometry_reply(m_connection, xcb_get_geometry(m_connection, window), nullptr)};
        if (!geometry.value)
            return std::nullopt;
        // Translating the window's own (0, 0) gives the corner inside its border, so the border is
        // taken off again. An inner corner at (102, 52) with a border of 2 and a size of 400 × 300
        // gives 404 × 304 at (100, 50).
        Reply<xcb_translate_coordinates_reply_t> at{xcb_translate_coordinates_reply(
            m_connection, xcb_translate_coordinates(m_connection, window, m_root, 0, 0), nullptr)};
        if (!at.value)
            return std::nullopt;
        const int border = geometry.value->border_width;
        return QRect(at.value->dst_x - border, at.value->dst_y - border, geometry.value->width + 2 * border,
                     geometry.value->height + 2 * border);
    }

    std::expected<QImage, QString> grabScreen()
    {
        // Waiting for the reply is what makes the memory ready to read: the server answers after
        // it has written the pixels.
        Reply<xcb_shm_get_image_reply_t> image{xcb_shm_get_image_reply(
            m_connection,
            xcb_shm_get_image(m_connection, m_root, int16_t(m_rect.x()), int16_t(m_rect.y()), uint16_t(m_rect.width()),
                              uint16_t(m_rect.height()), ~0u, XCB_IMAGE_FORMAT_Z_PIXMAP, m_segment, 0),
            nullptr)};
        if (!image.value)
            return std::unexpected(xcb_connection_has_error(m_connection) ? lostDisplay()
                                                                           : tr("The screen could not be read."));
        // The shared segment is overwritten by the next grab: the frame takes a copy of its own.
        QImage frame = QImage(static_cast<const uchar*>(m_memory), m_rect.width(), m_rect.height(), m_rect.width() * 4,
                              QImage::Format_RGB32)
                           .copy();
        // Fetched after the pixels. A window listed before it was first shown is then known by the
        // time it can appear in a frame; a list read earlier could miss it.
        if (m_following)
            m_leftOut = m_following->get();
        if (!m_leftOut.isEmpty())
            composeAway(frame);
        return frame;
    }

    // The window's own picture at the size it had when recording began: a smaller window is drawn at
    // the top left on black, a larger one cut. While it cannot be seen (minimised) the last picture
    // stays.
    std::expected<QImage, QString> grabWindow(bool& changed)
    {
        const auto at = placeOf(m_top);
        if (!at)
            return std::unexpected(xcb_connection_has_error(m_connection) ? lostDisplay() : windowClosed());
        // Only the corner moves, so that clicks and the pointer, which are in root pixels, land in
        // the right place on a window that has been dragged.
        m_rect.moveTopLeft(at->topLeft());
        // The pixmap is named anew for each grab because the server gives the window another one
        // when it is resized or shown again; an old name would keep showing the old picture.
        // Naming fails while the window is not viewable.
        const xcb_pixmap_t pixmap = xcb_generate_id(m_connection);
        Reply<xcb_generic_error_t> named{
            xcb_request_check(m_connection, xcb_composite_name_window_pixmap_checked(m_connection, m_top, pixmap))};
        if (named.value)
            return keepLast(changed);
        // Keeps the read within the segment. A window that began at 800 × 600 and is now 1000 ×
        // 500 is read as 800 × 500, leaving 100 black rows at the bottom.
        const int width = std::min(at->width(), m_size.width());
        const int height = std::min(at->height(), m_size.height());
        Reply<xcb_shm_get_image_reply_t> image{xcb_shm_get_image_reply(
            m_connection,
            xcb_shm_get_image(m_connection, pixmap, 0, 0, uint16_t(width), uint16_t(height), ~0u, XCB_IMAGE_FORMAT_Z_PIXMAP,
                              m_segment, 0),
            nullptr)};
        // Freed before the reply is looked at, so that both outcomes let go of it. The window
        // keeps its picture; only this name for it goes.
        xcb_free_pixmap(m_connection, pixmap);
        if (!image.value)
            return xcb_connection_has_error(m_connection) ? std::unexpected(lostDisplay()) : keepLast(changed);
        // A view straight onto the shared memory, valid until the next grab overwrites it, so both
        // branches below copy the pixels out.
        const QImage part(static_cast<const uchar*>(m_memory), width, height, width * 4, QImage::Format_RGB32);
        QImage frame;
        if (part.size() == m_size) {
            frame = part.copy();
        } else {
            frame = QImage(m_size, QImage::Format_RGB32);
            frame.fill(Qt::black);
            QPainter(&frame).drawImage(0, 0, part);
            changed = true;
        }
        // Shares its pixels with the returned frame until something is drawn on that one, which
        // then takes its own copy. The kept picture therefore stays free of rings and pointer.
        m_last = frame;
        return frame;
    }

    // Repeats the last picture, or black at the recorded size when there has been none. It clears
    // `changed` even if damage was seen, though a ring or a moved pointer can set it again
    // afterwards.
    std::expected<QImage, QString> keepLast(bool& changed)
    {
        changed = false;
        if (m_last.isNull()) {
            m_last = QImage(m_size, QImage::Format_RGB32);
            m_last.fill(Qt::black);
        }
        return m_last;
    }

    // Draws again, from the windows' own pictures, every part of the frame that a left-out window
    // covers: the windows of the root from the bottom up, without the left-out ones, over black.
    // Nothing is redone while no left-out window shows inside the recorded area.
    void composeAway(QImage& frame)
    {
        // The list holds client windows, while the stacking below is that of the root's children,
        // so each id is first turned into its top level. Windows closed since then give zero and
        // drop out.
        QList<xcb_window_t> hiddenTops;
        for (const quint32 id : std::as_const(m_leftOut))
            if (const xcb_window_t top = topLevelOf(id); top != 0)
                hiddenTops.append(top);
        if (hiddenTops.isEmpty())
            return;
        Reply<xcb_query_tree_reply_t> tree{xcb_query_tree_reply(m_connection, xcb_query_tree(m_connection, m_root), nullptr)};
        if (!tree.value)
            return;
        const xcb_window_t* children = xcb_query_tree_children(tree.value);
        const int count = xcb_query_tree_children_length(tree.value);
        struct Child {
            xcb_window_t id;
            QRect place;
            bool hidden;
        };
        // The questions for all the windows go out first and the answers are collected afterwards,
        // which costs about one round trip instead of two per window. Both answers are fetched for
        // each child before any is skipped, so none is left waiting in xcb.
        std::vector<xcb_get_window_attributes_cookie_t> attributes;
        std::vector<xcb_get_geometry_cookie_t> geometries;
        for (int i = 0; i < count; ++i) {
            attributes.push_back(xcb_get_window_attributes(m_connection, children[i]));
            geometries.push_back(xcb_get_geometry(m_connection, children[i]));
        }
        // The server lists children from the lowest up, so painting them in this order lets higher
        // windows cover lower ones.
        std::vector<Child> shown; // bottom to top
        QRegion holes;
        for (int i = 0; i < count; ++i) {
            Reply<xcb_get_window_attributes_reply_t> a{xcb_get_window_attributes_reply(m_connection, attributes[size_t(i)], nullptr)};
            Reply<xcb_get_geometry_reply_t> g{xcb_get_geometry_reply(m_connection, geometries[size_t(i)], nullptr)};
            // Windows that are not shown or only take input have no pixels to put back, and other
            // depths would not fit the four-byte reading below.
            if (!a.value || !g.value || a.value->map_state != XCB_MAP_STATE_VIEWABLE
                || a.value->_class != XCB_WINDOW_CLASS_INPUT_OUTPUT || (g.value->depth != 24 && g.value->depth != 32))
                continue;
            const int border = g.value->border_width;
            // For a child of the root this position is already the outer corner in root pixels, so
            // the translation made in placeOf() is not needed.
            const QRect place(g.value->x, g.value->y, g.value->width + 2 * border, g.value->height + 2 * border);
            const bool hidden = hiddenTops.contains(children[i]);
            // With an area of 800 × 600 at (100, 100), a left-out window of 200 × 100 at (50, 150)
            // leaves a hole of 150 × 100 at (100, 150), which is (0, 50) in the frame.
            if (hidden)
                holes += place.intersected(m_rect);
            else
                shown.push_back(Child{children[i], place, false});
        }
        if (holes.isEmpty())
            return;
        // The holes are blackened first, so whatever no remaining window covers stays black
        // instead of showing the left-out window.
        QPainter painter(&frame);
        for (const QRect& hole : holes)
            painter.fillRect(hole.translated(-m_rect.topLeft()), Qt::black);
        for (const Child& child : shown) {
            const QRegion part = holes.intersected(child.place);
            if (part.isEmpty())
                continue;
            const xcb_pixmap_t pixmap = xcb_generate_id(m_connection);
            Reply<xcb_generic_error_t> named{
                xcb_request_check(m_connection, xcb_composite_name_window_pixmap_checked(m_connection, child.id, pixmap))};
            // A window may have been hidden or closed since it was listed; it is passed over and
            // the rest are still painted.
            if (named.value)
                continue;
            for (const QRect& r : part) {
                // The pixmap starts at the outer corner, border included. For a window at (300,
                // 200), a part at (320, 250) is read from (20, 50) and, with the area at (100,
                // 100), painted at (220, 150).
                const QRect inPixmap = r.translated(-child.place.topLeft());
                Reply<xcb_get_image_reply_t> image{xcb_get_image_reply(
                    m_connection,
                    xcb_get_image(m_connection, XCB_IMAGE_FORMAT_Z_PIXMAP, pixmap, int16_t(inPixmap.x()), int16_t(inPixmap.y()),
                                  uint16_t(inPixmap.width()), uint16_t(inPixmap.height()), ~0u),
                    nullptr)};
                // The length is checked because the image below reads straight from the reply; it
                // is painted before the reply is freed at the end of this pass.
                if (!image.value || xcb_get_image_data_length(image.value) < inPixmap.width() * inPixmap.height() * 4)
                    continue;
                const QImage pixels(xcb_get_image_data(image.value), inPixmap.width(), inPixmap.height(), inPixmap.width() * 4,
                                    QImage::Format_RGB32);
                painter.drawImage(r.topLeft() - m_rect.topLeft(), pixels);
            }
            xcb_free_pixmap(m_connection, pixmap);
        }
    }

    using Clock = std::chrono::steady_clock;
    // Kept in root pixels, so a ring stays at its place on the screen even if the recorded window
    // moves away under it.
    struct Click {
        QPoint at; // root pixels
        Clock::time_point when;
    };
    static constexpr std::chrono::milliseconds clickShown{400};

    // Returns quietly without XInput 2, leaving `m_inputOpcode` at zero, which makes noteClick()
    // ignore whatever arrives.
    void selectClicks()
    {
        const xcb_query_extension_reply_t* input = xcb_get_extension_data(m_connection, &xcb_input_id);
        if (!input || !input->present)
            return;
        Reply<xcb_input_xi_query_version_reply_t> version{
            xcb_input_xi_query_version_reply(m_connection, xcb_input_xi_query_version(m_connection, 2, 0), nullptr)};
        if (!version.value || version.value->major_version < 2)
            return;
        m_inputOpcode = input->major_opcode;
        // The request expects the mask bits directly behind the header, whose length of 1 counts
        // 32-bit words.
        struct {
            xcb_input_event_mask_t header;
            uint32_t bits;
        } mask{{XCB_INPUT_DEVICE_ALL_MASTER, 1}, uint32_t(XCB_INPUT_XI_EVENT_MASK_RAW_BUTTON_PRESS)};
        xcb_input_xi_select_events(m_connection, m_root, 1, &mask.header);
    }

    void noteClick(const xcb_ge_generic_event_t& event)
    {
        // Generic events are shared by several extensions and told apart by the opcode they carry.
        if (m_inputOpcode == 0 || event.extension != m_inputOpcode || event.event_type != XCB_INPUT_RAW_BUTTON_PRESS)
            return;
        const auto& press = reinterpret_cast<const xcb_input_raw_button_press_event_t&>(event);
        // Buttons 4 to 7 are the wheel's notches, not clicks.
        if (press.detail < 1 || press.detail > 3)
            return;
        // A raw press carries no position, so the pointer is asked for now. Place and time are
        // thus those of the grab that drains the event.
        Reply<xcb_query_pointer_reply_t> pointer{xcb_query_pointer_reply(m_connection, xcb_query_pointer(m_connection, m_root), nullptr)};
        if (pointer.value)
            m_clicks.push_back(Click{QPoint(pointer.value->root_x, pointer.value->root_y), Clock::now()});
    }

    // A ring that widens and fades over the click's first 0.4 s.
    void drawClicks(QImage& frame, bool& changed)
    {
        // One reading of the clock serves both the removal and the drawing, so the age of a ring
        // that is left stays between 0 and 1.
        const auto now = Clock::now();
        std::erase_if(m_clicks, [&](const Click& click) { return now - click.when > clickShown; });
        if (m_clicks.empty())
            return;
        changed = true;
        QPainter painter(&frame);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setBrush(Qt::NoBrush);
        for (const Click& click : m_clicks) {
            // After 200 ms the age is 0.5, giving an opacity of 0.7 and a radius of 18; at the end
            // it is 0.4 and 24.
            const double age = std::chrono::duration<double>(now - click.when) / clickShown;
            QColor colour(255, 204, 0);
            colour.setAlphaF(std::clamp(1.0 - age * 0.6, 0.0, 1.0));
            painter.setPen(QPen(colour, 4));
            const double radius = 12 + 12 * age;
            painter.drawEllipse(QPointF(click.at - m_rect.topLeft()), radius, radius);
        }
    }

    void drawCursor(QImage& frame, bool& changed)
    {
        Reply<xcb_xfixes_get_cursor_image_reply_t> cursor{
            xcb_xfixes_get_cursor_image_reply(m_connection, xcb_xfixes_get_cursor_image(m_connection), nullptr)};
        if (!cursor.value)
            return;
        const auto* pixels = xcb_xfixes_get_cursor_image_cursor_image(cursor.value);
        // Uses the reply's pixels without copying them, so the reply has to outlive the painting
        // below.
        const QImage sprite(reinterpret_cast<const uchar*>(pixels), cursor.value->width, cursor.value->height,
                            cursor.value->width * 4, QImage::Format_ARGB32_Premultiplied);
        // The server reports where the hot spot is, so its offset is taken off to find the
        // sprite's corner. A pointer at (500, 400) with its hot spot at (4, 4) and the area at
        // (100, 100) is drawn at (396, 296). Outside the frame the painter clips it.
        const QPoint at(cursor.value->x - cursor.value->xhot - m_rect.x(), cursor.value->y - cursor.value->yhot - m_rect.y());
        // A moved pointer is a new picture even where DAMAGE saw nothing: the server draws it apart.
        if (at != m_lastCursor) {
            changed = true;
            m_lastCursor = at;
        }
        QPainter painter(&frame);
        painter.drawImage(at, sprite);
    }

    xcb_connection_t* m_connection = nullptr;
    xcb_window_t m_root = 0;
    xcb_window_t m_top = 0; // the recorded window's top level, when a window is recorded
    QRect m_rect; // where the recorded pixels are on the root now
    QSize m_size;
    QList<quint32> m_leftOut;
    std::shared_ptr<RecordingLeftOutWindows> m_following;
    QImage m_last;
    bool m_showsCursor = false;
    void* m_memory = nullptr;
    xcb_shm_seg_t m_segment = 0;
    xcb_damage_damage_t m_damage = 0;
    uint8_t m_damageEvent = 0;
    bool m_cursor = false;
    bool m_first = true;
    // Far outside any frame, so the first pointer drawn counts as moved.
    QPoint m_lastCursor{-100000, -100000};
    uint8_t m_inputOpcode = 0;
    std::vector<Click> m_clicks;
};

} // namespace

// If opening fails, the half-opened source is destroyed on return, which closes its connection and
// detaches its memory; the caller gets just the sentence.
std::expected<std::unique_ptr<RecordingFrameSource>, QString> makeRecordingFramesX11(const QString& display,
                                                                                    const RecordingFrameRequest& request)
{
    auto source = std::make_unique<RecordingFramesX11>();
    if (auto opened = source->open(display, request); !opened)
        return std::unexpected(opened.error());
    return std::unique_ptr<RecordingFrameSource>(std::move(source));
}

} // namespace talvorn
