/*
 * Takes mouse buttons 8 and 9 from the other X clients and reports their presses to a handler on
 * the application's thread. hold() opens a connection of its own, wraps it in an XcbHolding and
 * calls start(), which grabs the buttons and then launches a thread. That thread waits on the X
 * socket and on an eventfd, and queues each press to the QCoreApplication object. Destroying the
 * holding signals the eventfd, joins the thread and closes the connection, which releases the
 * grabs.
 */
#include "platform/input/SideButtonsXcb.h"

#include "platform/x11/XcbConnection.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QObject>
#include <cerrno>
#include <cstdlib>
#include <poll.h>
#include <pthread.h>
#include <sys/eventfd.h>
#include <thread>
#include <unistd.h>

namespace talvorn::platform {

namespace {

constexpr xcb_button_t backButton = 8;
constexpr xcb_button_t forwardButton = 9;
// X's error code for a grab another client holds.
constexpr int badAccess = 10;

class XcbHolding final : public SideButtons::Holding {
public:
    // The handler sits behind a shared pointer so that queued presses can refer to it weakly and
    // notice when the holding is gone.
    XcbHolding(XcbConnection connection, SideButtons::Handler handler)
        : m_connection(std::move(connection)), m_handler(std::make_shared<SideButtons::Handler>(std::move(handler))) {}

    ~XcbHolding() override {
        // After a failed start() there is no thread to join, and there may be no eventfd either,
        // so both are tested separately.
        if (m_thread.joinable()) {
            const quint64 one = 1;
            static_cast<void>(::write(m_wake, &one, sizeof one));
            // The thread uses the connection and m_wake, so it must have ended before either is
            // closed.
            m_thread.join();
        }
        if (m_wake >= 0)
            ::close(m_wake);
        // Closing the connection ends the grabs with it.
    }

    std::expected<void, PlatformError> start() {
        xcb_connection_t* c = m_connection.get();
        const uint16_t events = XCB_EVENT_MASK_BUTTON_PRESS | XCB_EVENT_MASK_BUTTON_RELEASE;
        // Both requests are sent before either is checked. If one is refused, hold() destroys this
        // object, and closing the connection gives up the other grab too.
        const xcb_void_cookie_t cookies[] = {
            xcb_grab_button_checked(c, 0, m_connection.root(), events, XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC,
                                    XCB_NONE, XCB_NONE, backButton, XCB_MOD_MASK_ANY),
            xcb_grab_button_checked(c, 0, m_connection.root(), events, XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC,
                                    XCB_NONE, XCB_NONE, forwardButton, XCB_MOD_MASK_ANY),
        };
        for (const xcb_void_cookie_t cookie : cookies) {
            if (xcb_generic_error_t* error = xcb_request_check(c, cookie)) {
                const int code = error->error_code;
                std::free(error);
                return std::unexpected(PlatformError{
                    code == badAccess
                        ? QStringLiteral("Another application holds the mouse's side buttons, so TALVORN can't "
                                         "make them go back and forward.")
                        : QStringLiteral("The X server refused TALVORN the mouse's side buttons (X error %1).").arg(code)});
            }
        }
        m_wake = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
        if (m_wake < 0)
            return std::unexpected(PlatformError{
                QStringLiteral("TALVORN couldn't start watching the mouse's side buttons: the system refused it a wake-up handle.")});
        // Set before the thread starts, so post() can read it there without a lock.
        m_context = QCoreApplication::instance();
        try {
            m_thread = std::thread([this] { run(); });
        } catch (const std::system_error&) {
            return std::unexpected(PlatformError{
                QStringLiteral("TALVORN couldn't start watching the mouse's side buttons: the system refused it a thread.")});
        }
        return {};
    }

private:
    void run() {
        pthread_setname_np(pthread_self(), "TALV-side-btns");
        xcb_connection_t* c = m_connection.get();
        // The second entry is the destructor's signal. Its counter is not read, because the thread
        // ends at the first one.
        pollfd fds[2] = {{xcb_get_file_descriptor(c), POLLIN, 0}, {m_wake, POLLIN, 0}};
        for (;;) {
            // The queue is emptied before poll(): events that xcb read from the socket earlier,
            // such as during the grab checks, lie in its memory and would not make the descriptor
            // readable.
            while (xcb_generic_event_t* event = xcb_poll_for_event(c)) {
                // The top bit only marks events sent by another client, so it is masked off before
                // the type is compared.
                if ((event->response_type & 0x7f) == XCB_BUTTON_PRESS) {
                    const auto* press = reinterpret_cast<xcb_button_press_event_t*>(event);
                    if (press->detail == backButton || press->detail == forwardButton)
                        post(press->detail == backButton ? SideButtons::Button::back : SideButtons::Button::forward);
                }
                std::free(event);
            }
            // xcb_poll_for_event returns null both for an empty queue and for a dead connection;
            // without this check a dead one could keep the loop spinning.
            if (xcb_connection_has_error(c))
                return;
            if (poll(fds, 2, -1) < 0 && errno != EINTR)
                return;
            if (fds[1].revents & POLLIN)
                return;
        }
    }

    void post(SideButtons::Button button) {
        if (!m_context)
            return;
        // Held weakly: a press still queued when the holding is destroyed does nothing.
        QMetaObject::invokeMethod(m_context, [weak = std::weak_ptr(m_handler), button] {
            // The locked pointer keeps the handler alive for the whole call, even if the handler
            // destroys the holding.
            if (const auto handler = weak.lock())
                (*handler)(button);
        }, Qt::QueuedConnection);
    }

    XcbConnection m_connection;
    std::shared_ptr<SideButtons::Handler> m_handler;
    QObject* m_context = nullptr;
    int m_wake = -1;
    std::thread m_thread;
};

} // namespace

SideButtonsXcb::SideButtonsXcb(QString display) : m_display(std::move(display)) {}

std::expected<std::unique_ptr<SideButtons::Holding>, PlatformError> SideButtonsXcb::hold(Handler handler) {
    auto opened = XcbConnection::open(m_display);
    if (!opened)
        return std::unexpected(PlatformError{
            QStringLiteral("TALVORN could not connect to the X server, so the mouse's side buttons stay as they are.")});
    auto holding = std::make_unique<XcbHolding>(std::move(*opened), std::move(handler));
    // On failure the holding is destroyed on return, which undoes whatever start() had managed to
    // set up.
    if (auto started = holding->start(); !started)
        return std::unexpected(started.error());
    return std::unique_ptr<Holding>(std::move(holding));
}

} // namespace talvorn::platform
