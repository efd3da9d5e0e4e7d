#include "TALVORN/capture/recording/RecordingFrameSource.h"

#include <QCoreApplication>
#include <QPainter>

#include <cstdlib>
#include <sys/ipc.h>
#include <sys/shm.h>
#include <xcb/damage.h>
#include <xcb/shm.h>
#include <xcb/xcb.h>
#include <xcb/xfixes.h>

namespace talvorn {

namespace {

QString tr(const char* text) { return QCoreApplication::translate("RecordingFramesX11", text); }

QString lostDisplay() { return tr("The connection to the display server was lost."); }

template <class T>
struct Reply {
    T* value = nullptr;
    ~Reply() { std::free(value); }
};

class RecordingFramesX11 final : public RecordingFrameSource {
public:
    ~RecordingFramesX11() override
    {
        if (m_memory != reinterpret_cast<void*>(-1) && m_memory)
            ::shmdt(m_memory);
        if (m_connection)
            xcb_disconnect(m_connection);
    }

    std::expected<void, QString> open(const QString& display, const QRect& rect, bool showsCursor)
    {
        m_rect = rect;
        m_showsCursor = showsCursor;
        int screenNumber = 0;
        const QByteArray name = display.toLocal8Bit();
        m_connection = xcb_connect(name.isEmpty() ? nullptr : name.constData(), &screenNumber);
        if (!m_connection || xcb_connection_has_error(m_connection))
            return std::unexpected(tr("The display server could not be reached."));
        xcb_screen_iterator_t screens = xcb_setup_roots_iterator(xcb_get_setup(m_connection));
        for (int i = 0; i < screenNumber && screens.rem; ++i)
            xcb_screen_next(&screens);
        if (!screens.rem)
            return std::unexpected(lostDisplay());
        m_root = screens.data->root;
        if (screens.data->root_depth != 24 && screens.data->root_depth != 32)
            return std::unexpected(tr("Recording needs a display with 24-bit or 32-bit colour."));
        const QRect screen(0, 0, screens.data->width_in_pixels, screens.data->height_in_pixels);
        if (rect.isEmpty() || !screen.contains(rect))
            return std::unexpected(tr("The recorded area is not on the screen."));

        const xcb_query_extension_reply_t* shm = xcb_get_extension_data(m_connection, &xcb_shm_id);
        if (!shm || !shm->present)
            return std::unexpected(tr("The display server does not share its pictures through memory (MIT-SHM)."));
        const size_t bytes = size_t(rect.width()) * size_t(rect.height()) * 4;
        const int segment = ::shmget(IPC_PRIVATE, bytes, IPC_CREAT | 0600);
        if (segment < 0)
            return std::unexpected(tr("No shared memory is left for recording the screen."));
        m_memory = ::shmat(segment, nullptr, 0);
        // Marked for removal at once: it goes away with the last of the two attachments.
        ::shmctl(segment, IPC_RMID, nullptr);
        if (m_memory == reinterpret_cast<void*>(-1))
            return std::unexpected(tr("No shared memory is left for recording the screen."));
        m_segment = xcb_generate_id(m_connection);
        Reply<xcb_generic_error_t> attached{xcb_request_check(m_connection, xcb_shm_attach_checked(m_connection, m_segment, uint32_t(segment), 0))};
        if (attached.value)
            return std::unexpected(tr("The display server refused to share its pictures through memory."));

        const xcb_query_extension_reply_t* damage = xcb_get_extension_data(m_connection, &xcb_damage_id);
        if (damage && damage->present) {
            Reply<xcb_damage_query_version_reply_t> version{
                xcb_damage_query_version_reply(m_connection, xcb_damage_query_version(m_connection, 1, 1), nullptr)};
            if (version.value) {
                m_damageEvent = damage->first_event + XCB_DAMAGE_NOTIFY;
                m_damage = xcb_generate_id(m_connection);
                xcb_damage_create(m_connection, m_damage, m_root, XCB_DAMAGE_REPORT_LEVEL_NON_EMPTY);
            }
        }
        if (showsCursor) {
            const xcb_query_extension_reply_t* fixes = xcb_get_extension_data(m_connection, &xcb_xfixes_id);
            Reply<xcb_xfixes_query_version_reply_t> version{
                fixes && fixes->present
                    ? xcb_xfixes_query_version_reply(m_connection, xcb_xfixes_query_version(m_connection, 4, 0), nullptr)
                    : nullptr};
            m_cursor = version.value != nullptr;
        }
        xcb_flush(m_connection);
        return {};
    }

    QSize size() const override { return m_rect.size(); }

    std::expected<Frame, QString> grab() override
    {
        if (xcb_connection_has_error(m_connection))
            return std::unexpected(lostDisplay());
        bool changed = m_damage == 0 || m_first;
        while (xcb_generic_event_t* event = xcb_poll_for_event(m_connection)) {
            if (m_damage && (event->response_type & 0x7f) == m_damageEvent)
                changed = true;
            std::free(event);
        }
        if (m_damage && changed)
            xcb_damage_subtract(m_connection, m_damage, XCB_NONE, XCB_NONE);
        m_first = false;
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
        if (m_cursor)
            drawCursor(frame, changed);
        return Frame{std::move(frame), changed};
    }

private:
    void drawCursor(QImage& frame, bool& changed)
    {
        Reply<xcb_xfixes_get_cursor_image_reply_t> cursor{
            xcb_xfixes_get_cursor_image_reply(m_connection, xcb_xfixes_get_cursor_image(m_connection), nullptr)};
        if (!cursor.value)
            return;
        const auto* pixels = xcb_xfixes_get_cursor_image_cursor_image(cursor.value);
        const QImage sprite(reinterpret_cast<const uchar*>(pixels), cursor.value->width, cursor.value->height,
                            cursor.value->width * 4, QImage::Format_ARGB32_Premultiplied);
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
    QRect m_rect;
    bool m_showsCursor = false;
    void* m_memory = nullptr;
    xcb_shm_seg_t m_segment = 0;
    xcb_damage_damage_t m_damage = 0;
    uint8_t m_damageEvent = 0;
    bool m_cursor = false;
    bool m_first = true;
    QPoint m_lastCursor{-100000, -100000};
};

} // namespace

std::expected<std::unique_ptr<RecordingFrameSource>, QString> makeRecordingFramesX11(const QString& display, const QRect& rect,
                                                                                    bool showsCursor)
{
    auto source = std::make_unique<RecordingFramesX11>();
    if (auto opened = source->open(display, rect, showsCursor); !opened)
        return std::unexpected(opened.error());
    return std::unique_ptr<RecordingFrameSource>(std::move(source));
}

} // namespace talvorn
