#include "platform/input/KeyGuardXcb.h"

#include "platform/x11/XcbConnection.h"

#include <atomic>
#include <condition_variable>
#include <cstdlib>
#include <deque>
#include <mutex>
#include <optional>
#include <poll.h>
#include <pthread.h>
#include <sys/eventfd.h>
#include <thread>
#include <unistd.h>
#include <vector>
#include <xcb/xinput.h>
// xkb.h names a structure field `explicit`, which C++ reserves.
#define explicit explicit_
#include <xcb/xkb.h>
#undef explicit
#include <xkbcommon/xkbcommon-x11.h>
#include <xkbcommon/xkbcommon.h>

namespace talvorn::platform {

namespace {

double steadySeconds() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// Control alone, and with Caps Lock and Num Lock in every combination: a grab matches its modifiers
// exactly, so without these variants a user with Num Lock on would not be guarded.
constexpr uint32_t guardedModifiers[] = {
    XCB_MOD_MASK_CONTROL, XCB_MOD_MASK_CONTROL | XCB_MOD_MASK_LOCK, XCB_MOD_MASK_CONTROL | XCB_MOD_MASK_2,
    XCB_MOD_MASK_CONTROL | XCB_MOD_MASK_LOCK | XCB_MOD_MASK_2};

// The first key that types `symbol` without modifiers in the first layout, 0 for none.
xcb_keycode_t keyFor(xkb_keymap* keymap, xkb_keysym_t symbol) {
    for (xkb_keycode_t code = xkb_keymap_min_keycode(keymap); code <= xkb_keymap_max_keycode(keymap) && code < 256; ++code) {
        const xkb_keysym_t* symbols = nullptr;
        if (xkb_keymap_key_get_syms_by_level(keymap, code, 0, 0, &symbols) > 0 && symbols && symbols[0] == symbol)
            return xcb_keycode_t(code);
    }
    return 0;
}

// Hands each question to the handler on a thread of its own, so that a handler that stalls costs the
// keyboard one deadline per press, never a frozen keyboard.
class Decider {
public:
    explicit Decider(KeyGuard::Handler handler) : m_handler(std::move(handler)) {
        m_thread = std::thread([this] { run(); });
    }
    ~Decider() {
        {
            std::lock_guard lock(m_mutex);
            m_stopping = true;
        }
        m_changed.notify_all();
        m_thread.join();
    }

    // The handler's answer, or pass when none came by the deadline.
    GuardAnswer ask(const GuardedKeyEvent& event) {
        std::unique_lock lock(m_mutex);
        const quint64 id = ++m_nextId;
        m_queue.push_back({id, event});
        m_changed.notify_all();
        const bool answered = m_changed.wait_for(lock, KeyGuard::answerDeadline, [&] { return m_answeredId >= id; });
        if (answered && m_answeredId == id)
            return m_answer;
        // Not started yet: a late answer to a key already handed on would only confuse the handler.
        std::erase_if(m_queue, [id](const Request& request) { return request.id == id; });
        return GuardAnswer::pass;
    }
    void tell(const GuardedKeyEvent& event) {
        std::lock_guard lock(m_mutex);
        m_queue.push_back({++m_nextId, event});
        m_changed.notify_all();
    }

private:
    struct Request {
        quint64 id;
        GuardedKeyEvent event;
    };

    void run() {
        pthread_setname_np(pthread_self(), "TALV-guard-ask");
        std::unique_lock lock(m_mutex);
        while (true) {
            m_changed.wait(lock, [this] { return m_stopping || !m_queue.empty(); });
            if (m_stopping)
                return;
            const Request request = m_queue.front();
            m_queue.pop_front();
            lock.unlock();
            const GuardAnswer answer = m_handler(request.event);
            lock.lock();
            m_answeredId = request.id;
            m_answer = answer;
            m_changed.notify_all();
        }
    }

    KeyGuard::Handler m_handler;
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::deque<Request> m_queue;
    quint64 m_nextId = 0;
    quint64 m_answeredId = 0;
    GuardAnswer m_answer = GuardAnswer::pass;
    bool m_stopping = false;
    std::thread m_thread;
};

class XcbGuarding final : public KeyGuard::Guarding {
public:
    static std::expected<std::unique_ptr<XcbGuarding>, PlatformError> start(const QString& display, KeyGuard::Keys keys,
                                                                              KeyGuard::Handler handler);
    ~XcbGuarding() override;

    void setSuspended(bool suspended) override {
        m_wantSuspended = suspended;
        wake();
    }

private:
    XcbGuarding(XcbConnection connection) : m_connection(std::move(connection)) {}
    xcb_connection_t* c() const { return m_connection.get(); }
    std::expected<void, QString> setUp(KeyGuard::Keys keys);
    // The first failure's X error code, 0 when every variant was taken.
    int grab();
    void ungrab();
    void run();
    void handle(const xcb_generic_event_t* event);
    void wake() {
        const uint64_t one = 1;
        [[maybe_unused]] const auto written = ::write(m_wake, &one, sizeof one);
    }

    XcbConnection m_connection;
    uint8_t m_xinputOpcode = 0;
    bool m_quitHeld = false;
    bool m_closeHeld = false;
    xcb_keycode_t m_quitKey = 0;
    xcb_keycode_t m_closeKey = 0;
    std::optional<Decider> m_decider;
    std::thread m_thread;
    int m_wake = -1;
    std::atomic<bool> m_stopping = false;
    std::atomic<bool> m_wantSuspended = false;
    bool m_suspended = false;
};

std::expected<void, QString> XcbGuarding::setUp(KeyGuard::Keys keys) {
    // Once a press was handed on, its release goes to the application: only its raw event then tells
    // a new press from an auto-repeat.
    if (const xcb_query_extension_reply_t* xinput = xcb_get_extension_data(c(), &xcb_input_id); xinput && xinput->present) {
        std::free(xcb_input_xi_query_version_reply(c(), xcb_input_xi_query_version(c(), 2, 2), nullptr));
        m_xinputOpcode = xinput->major_opcode;
        struct {
            xcb_input_event_mask_t head;
            uint32_t mask;
        } mask{{XCB_INPUT_DEVICE_ALL_MASTER, 1}, XCB_INPUT_XI_EVENT_MASK_RAW_KEY_RELEASE};
        xcb_input_xi_select_events(c(), m_connection.root(), 1, &mask.head);
    } else {
        return std::unexpected(QStringLiteral("TALVORN can't guard Ctrl+Q and Ctrl+W because the X server has no XInput 2 extension."));
    }
    if (!xkb_x11_setup_xkb_extension(c(), XKB_X11_MIN_MAJOR_XKB_VERSION, XKB_X11_MIN_MINOR_XKB_VERSION,
                                     XKB_X11_SETUP_XKB_EXTENSION_NO_FLAGS, nullptr, nullptr, nullptr, nullptr))
        return std::unexpected(QStringLiteral("TALVORN can't guard Ctrl+Q and Ctrl+W because the X server has no keyboard extension."));
    // Auto-repeats then come as presses without releases in between, which tells a hold from taps.
    std::free(xcb_xkb_per_client_flags_reply(
        c(),
        xcb_xkb_per_client_flags(c(), XCB_XKB_ID_USE_CORE_KBD, XCB_XKB_PER_CLIENT_FLAG_DETECTABLE_AUTO_REPEAT,
                                 XCB_XKB_PER_CLIENT_FLAG_DETECTABLE_AUTO_REPEAT, 0, 0, 0),
        nullptr));
    xkb_context* context = xkb_context_new(XKB_CONTEXT_NO_FLAGS);
    xkb_keymap* keymap = context ? xkb_x11_keymap_new_from_device(context, c(), xkb_x11_get_core_keyboard_device_id(c()),
                                                                   XKB_KEYMAP_COMPILE_NO_FLAGS)
                                 : nullptr;
    if (keymap) {
        // The keys that type q and w in the user's layout, wherever they sit.
        if (keys.quit)
            m_quitKey = keyFor(keymap, XKB_KEY_q);
        if (keys.close)
            m_closeKey = keyFor(keymap, XKB_KEY_w);
        xkb_keymap_unref(keymap);
    }
    if (context)
        xkb_context_unref(context);
    if (!keymap)
        return std::unexpected(QStringLiteral("TALVORN can't read the keyboard layout from the X server."));
    if (!m_quitKey && !m_closeKey)
        return std::unexpected(QStringLiteral("No key types q or w in this keyboard layout, so there is nothing to guard."));
    if (const int error = grab(); error != 0) {
        ungrab();
        return std::unexpected(error == 10 ? QStringLiteral("Another application holds Ctrl+Q or Ctrl+W, so TALVORN can't guard them.")
                                           : QStringLiteral("The X server refused to let TALVORN guard Ctrl+Q and Ctrl+W."));
    }
    return {};
}

int XcbGuarding::grab() {
    std::vector<xcb_void_cookie_t> cookies;
    for (const xcb_keycode_t key : {m_quitKey, m_closeKey}) {
        if (!key)
            continue;
        for (const uint32_t modifiers : guardedModifiers)
            cookies.push_back(xcb_grab_key_checked(c(), 0, m_connection.root(), uint16_t(modifiers), key,
                                                   XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_SYNC));
    }
    int failure = 0;
    for (const xcb_void_cookie_t cookie : cookies) {
        if (xcb_generic_error_t* error = xcb_request_check(c(), cookie)) {
            if (!failure)
                failure = error->error_code;
            std::free(error);
        }
    }
    return failure;
}

void XcbGuarding::ungrab() {
    for (const xcb_keycode_t key : {m_quitKey, m_closeKey})
        if (key)
            for (const uint32_t modifiers : guardedModifiers)
                xcb_ungrab_key(c(), key, m_connection.root(), uint16_t(modifiers));
    xcb_flush(c());
}

void XcbGuarding::run() {
    pthread_setname_np(pthread_self(), "TALV-key-guard");
    const int fd = xcb_get_file_descriptor(c());
    while (!m_stopping) {
        if (m_wantSuspended != m_suspended) {
            m_suspended = m_wantSuspended;
            if (m_suspended)
                ungrab();
            else
                grab();
        }
        while (auto* event = xcb_poll_for_event(c())) {
            handle(event);
            std::free(event);
        }
        xcb_flush(c());
        if (xcb_connection_has_error(c()))
            break;
        pollfd fds[2] = {{fd, POLLIN, 0}, {m_wake, POLLIN, 0}};
        if (poll(fds, 2, -1) < 0 && errno != EINTR)
            break;
        if (fds[1].revents & POLLIN) {
            uint64_t value;
            [[maybe_unused]] const auto read = ::read(m_wake, &value, sizeof value);
        }
    }
}

void XcbGuarding::handle(const xcb_generic_event_t* event) {
    const uint8_t type = event->response_type & 0x7f;
    if (type == XCB_GE_GENERIC) {
        const auto* generic = reinterpret_cast<const xcb_ge_generic_event_t*>(event);
        if (generic->extension == m_xinputOpcode && generic->event_type == XCB_INPUT_RAW_KEY_RELEASE) {
            const auto* raw = reinterpret_cast<const xcb_input_raw_key_release_event_t*>(event);
            if (raw->detail != 0 && (raw->detail == m_quitKey || raw->detail == m_closeKey)) {
                const bool quit = raw->detail == m_quitKey;
                (quit ? m_quitHeld : m_closeHeld) = false;
                GuardedKeyEvent released;
                released.key = quit ? GuardedKeyEvent::Key::quit : GuardedKeyEvent::Key::close;
                released.pressed = false;
                released.time = steadySeconds();
                m_decider->tell(released);
            }
        }
        return;
    }
    if (type != XCB_KEY_PRESS && type != XCB_KEY_RELEASE)
        return;
    // Every keyboard event of an active grab comes here with the keyboard frozen: each is answered at once.
    const auto* key = reinterpret_cast<const xcb_key_press_event_t*>(event);
    const bool pressed = type == XCB_KEY_PRESS;
    const bool guarded = key->detail != 0 && (key->detail == m_quitKey || key->detail == m_closeKey);
    uint8_t mode = XCB_ALLOW_REPLAY_KEYBOARD;
    if (guarded) {
        const bool quit = key->detail == m_quitKey;
        bool& held = quit ? m_quitHeld : m_closeHeld;
        GuardedKeyEvent guardedEvent;
        guardedEvent.key = quit ? GuardedKeyEvent::Key::quit : GuardedKeyEvent::Key::close;
        guardedEvent.pressed = pressed;
        // With detectable auto-repeat a held key sends presses without releases in between.
        guardedEvent.repeat = pressed && held;
        guardedEvent.time = steadySeconds();
        held = pressed;
        if (pressed) {
            // Swallowing keeps the keyboard coming to us one event at a time, so that a later
            // auto-repeat of the held key can still be replayed to the application.
            mode = m_decider->ask(guardedEvent) == GuardAnswer::pass ? XCB_ALLOW_REPLAY_KEYBOARD : XCB_ALLOW_SYNC_KEYBOARD;
        } else {
            // While we hold the grab the release comes here and not as a raw event.
            m_decider->tell(guardedEvent);
            // The release ends the grab; the keyboard goes on by itself.
            mode = XCB_ALLOW_ASYNC_KEYBOARD;
        }
    }
    xcb_allow_events(c(), mode, key->time);
    xcb_flush(c());
}

XcbGuarding::~XcbGuarding() {
    if (m_thread.joinable()) {
        m_stopping = true;
        wake();
        m_thread.join();
    }
    if (m_wake >= 0)
        ::close(m_wake);
    // The server drops the grabs with the connection; the decider may still finish a stalled answer.
}

std::expected<std::unique_ptr<XcbGuarding>, PlatformError> XcbGuarding::start(const QString& display, KeyGuard::Keys keys,
                                                                               KeyGuard::Handler handler) {
    auto opened = XcbConnection::open(display);
    if (!opened)
        return std::unexpected(PlatformError{QStringLiteral("TALVORN can't guard Ctrl+Q and Ctrl+W because the X server does not answer.")});
    std::unique_ptr<XcbGuarding> guarding(new XcbGuarding(std::move(*opened)));
    if (auto ready = guarding->setUp(keys); !ready)
        return std::unexpected(PlatformError{ready.error()});
    guarding->m_wake = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (guarding->m_wake < 0)
        return std::unexpected(PlatformError{QStringLiteral("TALVORN can't guard Ctrl+Q and Ctrl+W: the system refused a wake-up handle.")});
    try {
        guarding->m_decider.emplace(std::move(handler));
        guarding->m_thread = std::thread([raw = guarding.get()] { raw->run(); });
    } catch (const std::system_error&) {
        // The grabs go with the connection: no handle is kept for a guard that does not run.
        return std::unexpected(PlatformError{QStringLiteral("TALVORN can't guard Ctrl+Q and Ctrl+W: the system refused it a thread.")});
    }
    return guarding;
}

} // namespace

KeyGuardXcb::KeyGuardXcb(QString display) : m_display(std::move(display)) {}

std::expected<std::unique_ptr<KeyGuard::Guarding>, PlatformError> KeyGuardXcb::guard(Keys keys, Handler handler) {
    if (qEnvironmentVariableIsSet("WAYLAND_DISPLAY") || qgetenv("XDG_SESSION_TYPE") == "wayland")
        return std::unexpected(PlatformError{QStringLiteral(
            "The quit and close guards need an X11 session; under Wayland TALVORN cannot hold keys back from other applications.")});
    auto started = XcbGuarding::start(m_display, keys, std::move(handler));
    if (!started)
        return std::unexpected(started.error());
    return std::unique_ptr<Guarding>(std::move(*started));
}

} // namespace talvorn::platform
