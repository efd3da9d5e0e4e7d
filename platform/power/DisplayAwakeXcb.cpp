/*
 * Ties one suspend of the X server's screen saver to the lifetime of an object: hold() answers
 * null when the connection or the extension is missing, otherwise SuspendHold suspends as it is
 * built and takes that back as it is destroyed. A hold shares ownership of the connection, so it
 * may outlive the DisplayAwakeXcb that made it.
 */
#include "platform/power/DisplayAwakeXcb.h"

#include "platform/x11/XcbEventDispatcher.h"

#include <xcb/screensaver.h>

namespace talvorn::platform {
namespace {

bool hasScreenSaverExtension(xcb_connection_t* connection) {
    const xcb_query_extension_reply_t* extension = xcb_get_extension_data(connection, &xcb_screensaver_id);
    return extension && extension->present;
}

} // namespace

class DisplayAwakeXcb::SuspendHold final : public Hold {
public:
    explicit SuspendHold(std::shared_ptr<XcbEventDispatcher> x)
        : m_x(std::move(x)) {
        xcb_connection_t* connection = m_x->get();
        xcb_screensaver_suspend(connection, 1);
        xcb_force_screen_saver(connection, XCB_SCREEN_SAVER_RESET);
        // Neither request waits for a reply, so without the flush both could sit in xcb's output
        // buffer while the screen blanks.
        xcb_flush(connection);
    }

    ~SuspendHold() override {
        // A lost connection has already dropped the suspend on the server's side.
        if (m_x->isLost())
            return;
        xcb_screensaver_suspend(m_x->get(), 0);
        xcb_flush(m_x->get());
    }

    // A copy would undo, in its destructor, a suspend it never sent.
    SuspendHold(const SuspendHold&) = delete;
    SuspendHold& operator=(const SuspendHold&) = delete;

private:
    std::shared_ptr<XcbEventDispatcher> m_x;
};

DisplayAwakeXcb::DisplayAwakeXcb(std::shared_ptr<XcbEventDispatcher> x)
    : m_x(std::move(x)) {}

DisplayAwakeXcb::~DisplayAwakeXcb() = default;

std::unique_ptr<DisplayAwake::Hold> DisplayAwakeXcb::hold() {
    if (!m_x || m_x->isLost())
        return nullptr;
    if (!hasScreenSaverExtension(m_x->get())) {
        qWarning("The X server has no MIT-SCREEN-SAVER extension, so TALVORN cannot hold its screen saver off.");
        return nullptr;
    }
    return std::make_unique<SuspendHold>(m_x);
}

} // namespace talvorn::platform
