#include "TALVORN/capture/recording/RecordingFrameSource.h"

#include <QCoreApplication>
#include <QPainter>

#include <chrono>
#include <vector>

#include <cstdlib>
#include <sys/ipc.h>
#include <sys/shm.h>
#include <xcb/damage.h>
#include <xcb/shm.h>
#include <xcb/xcb.h>
#include <xcb/xfixes.h>
#include <xcb/xinput.h>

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

    std::expected<void, QString> open(const QString& display, const QRect& rect, bool showsCursor, bool showsClicks)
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
        if (showsClicks)
            selectClicks();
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
            else if ((event->response_type & 0x7f) == XCB_GE_GENERIC)
                noteClick(*reinterpret_cast<const xcb_ge_generic_event_t*>(event));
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
        if (!m_clicks.empty())
            drawClicks(frame, changed);
        if (m_cursor)
            drawCursor(frame, changed);
        return Frame{std::move(frame), changed};
    }

private:
    using Clock = std::chrono::steady_clock;
    struct Click {
        QPoint at; // root pixels
        Clock::time_point when;
    };
    static constexpr std::chrono::milliseconds clickShown{400};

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
        struct {
            xcb_input_event_mask_t header;
            uint32_t bits;
        } mask{{XCB_INPUT_DEVICE_ALL_MASTER, 1}, uint32_t(XCB_INPUT_XI_EVENT_MASK_RAW_BUTTON_PRESS)};
        xcb_input_xi_select_events(m_connection, m_root, 1, &mask.header);
    }

    void noteClick(const xcb_ge_generic_event_t& event)
    {
        if (m_inputOpcode == 0 || event.extension != m_inputOpcode || event.event_type != XCB_INPUT_RAW_BUTTON_PRESS)
            return;
        const auto& press = reinterpret_cast<const xcb_input_raw_button_press_event_t&>(event);
        // Buttons 4 to 7 are the wheel's notches, not clicks.
        if (press.detail < 1 || press.detail > 3)
            return;
        Reply<xcb_query_pointer_reply_t> pointer{xcb_query_pointer_reply(m_connection, xcb_query_pointer(m_connection, m_root), nullptr)};
        if (pointer.value)
            m_clicks.push_back(Click{QPoint(pointer.value->root_x, pointer.value->root_y), Clock::now()});
    }

    // A ring that widens and fades over the click's first 0.4 s.
    void drawClicks(QImage& frame, bool& changed)
    {
        const auto now = Clock::now();
        std::erase_if(m_clicks, [&](const Click& click) { return now - click.when > clickShown; });
        if (m_clicks.empty())
            return;
        changed = true;
        QPainter painter(&frame);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setBrush(Qt::NoBrush);
        for (const Click& click : m_clicks) {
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
    uint8_t m_inputOpcode = 0;
    std::vector<Click> m_clicks;
};

} // namespace

std::expected<std::unique_ptr<RecordingFrameSource>, QString> makeRecordingFramesX11(const QString& display, const QRect& rect,
                                                                                    bool showsCursor, bool showsClicks)
{
    auto source = std::make_unique<RecordingFramesX11>();
    if (auto opened = source->open(display, rect, showsCursor, showsClicks); !opened)
        return std::unexpected(opened.error());
    return std::unique_ptr<RecordingFrameSource>(std::move(source));
}

} // namespace talvorn
