// A clipboard owner of the shapes real copiers have, for the tests of who copied:
//   talvorn_test_copier TEXT [--fork] [--own-group] [--net-wm-pid] [--silent-ms N] [--answer-late]
//                       [--late-delay-ms N] [--exit-after-ms N]
// --fork: connects, then forks and lets the parent exit, as xclip and xsel do; the child takes the
// clipboard once the parent is gone (so whoever asks finds the connecting process gone) and serves.
// --own-group: first becomes a process group of its own, as a shell starts a command. --net-wm-pid:
// the serving process names itself in _NET_WM_PID. --silent-ms: requests are left unanswered that
// long; --answer-late: then answered after all (a hung owner that goes on). --late-delay-ms: a late
// answer given on losing the clipboard comes that much later. --exit-after-ms: ends then. It prints
// nothing: a forked child's output pipe may be closed already.
#include <xcb/xcb.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

xcb_atom_t intern(xcb_connection_t* c, const char* name) {
    xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, uint16_t(std::strlen(name)), name), nullptr);
    const xcb_atom_t atom = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
    std::free(reply);
    return atom;
}

struct Request {
    xcb_window_t requestor;
    xcb_atom_t selection, target, property;
    xcb_timestamp_t time;
};

} // namespace

int main(int argc, char** argv) {
    if (argc < 2)
        return 2;
    const std::string text = argv[1];
    bool fork = false, ownGroup = false, netWmPid = false, answerLate = false;
    // Five minutes at most even when no end is asked for: a copier left behind by a test that failed
    // never serves the private display's clipboard for the rest of the run.
    long silentMs = 0, exitAfterMs = 300'000, lateDelayMs = 0;
    for (int i = 2; i < argc; ++i) {
        const std::string option = argv[i];
        if (option == "--fork")
            fork = true;
        else if (option == "--own-group")
            ownGroup = true;
        else if (option == "--net-wm-pid")
            netWmPid = true;
        else if (option == "--answer-late")
            answerLate = true;
        else if (option == "--silent-ms" && i + 1 < argc)
            silentMs = std::atol(argv[++i]);
        else if (option == "--late-delay-ms" && i + 1 < argc)
            lateDelayMs = std::atol(argv[++i]);
        else if (option == "--exit-after-ms" && i + 1 < argc)
            exitAfterMs = std::atol(argv[++i]);
        else
            return 2;
    }
    if (ownGroup)
        ::setpgid(0, 0);
    xcb_connection_t* c = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(c))
        return 3;
    if (fork) {
        const pid_t parent = ::getpid();
        const pid_t child = ::fork();
        if (child < 0)
            return 5;
        if (child > 0)
            ::_exit(0);
        for (int wait = 0; wait < 2500 && ::getppid() == parent; ++wait)
            ::usleep(2000);
    }
    const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
    const xcb_window_t window = xcb_generate_id(c);
    xcb_create_window(c, XCB_COPY_FROM_PARENT, window, screen->root, 0, 0, 1, 1, 0, XCB_WINDOW_CLASS_INPUT_ONLY,
                      XCB_COPY_FROM_PARENT, 0, nullptr);
    const xcb_atom_t clipboard = intern(c, "CLIPBOARD"), targets = intern(c, "TARGETS"), utf8 = intern(c, "UTF8_STRING"),
                     pidAtom = intern(c, "_NET_WM_PID");
    if (netWmPid) {
        const uint32_t self = uint32_t(::getpid());
        xcb_change_property(c, XCB_PROP_MODE_REPLACE, window, pidAtom, XCB_ATOM_CARDINAL, 32, 1, &self);
        char host[256] = {};
        ::gethostname(host, sizeof host - 1);
        xcb_change_property(c, XCB_PROP_MODE_REPLACE, window, XCB_ATOM_WM_CLIENT_MACHINE, XCB_ATOM_STRING, 8,
                            uint32_t(std::strlen(host)), host);
    }
    xcb_set_selection_owner(c, window, clipboard, XCB_CURRENT_TIME);
    xcb_get_selection_owner_reply_t* owner = xcb_get_selection_owner_reply(c, xcb_get_selection_owner(c, clipboard), nullptr);
    const bool took = owner && owner->owner == window;
    std::free(owner);
    if (!took)
        return 4;

    const auto start = Clock::now();
    const auto elapsed = [&] { return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count(); };
    std::vector<Request> held;
    const auto answer = [&](const Request& request) {
        xcb_selection_notify_event_t notify{};
        notify.response_type = XCB_SELECTION_NOTIFY;
        notify.time = request.time;
        notify.requestor = request.requestor;
        notify.selection = request.selection;
        notify.target = request.target;
        notify.property = XCB_ATOM_NONE;
        const xcb_atom_t into = request.property == XCB_ATOM_NONE ? request.target : request.property;
        if (request.target == targets) {
            const xcb_atom_t offered[] = {targets, utf8};
            xcb_change_property(c, XCB_PROP_MODE_REPLACE, request.requestor, into, XCB_ATOM_ATOM, 32, 2, offered);
            notify.property = into;
        } else if (request.target == utf8) {
            xcb_change_property(c, XCB_PROP_MODE_REPLACE, request.requestor, into, utf8, 8, uint32_t(text.size()), text.data());
            notify.property = into;
        }
        xcb_send_event(c, 0, request.requestor, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char*>(&notify));
        xcb_flush(c);
    };
    while (true) {
        if (exitAfterMs >= 0 && elapsed() >= exitAfterMs)
            break;
        if (!held.empty() && elapsed() >= silentMs) {
            if (answerLate)
                for (const Request& request : held)
                    answer(request);
            held.clear();
        }
        xcb_generic_event_t* event = xcb_poll_for_event(c);
        if (!event) {
            if (xcb_connection_has_error(c))
                break;
            ::usleep(2000);
            continue;
        }
        const uint8_t type = event->response_type & 0x7f;
        if (type == XCB_SELECTION_REQUEST) {
            const auto* r = reinterpret_cast<const xcb_selection_request_event_t*>(event);
            const Request request{r->requestor, r->selection, r->target, r->property, r->time};
            if (elapsed() < silentMs)
                held.push_back(request);
            else
                answer(request);
        } else if (type == XCB_SELECTION_CLEAR) {
            // A hung owner that goes on answers what it was asked first, as it works through its queue.
            if (answerLate && !held.empty()) {
                ::usleep(useconds_t(lateDelayMs * 1000));
                for (const Request& request : held)
                    answer(request);
            }
            std::free(event);
            break;
        }
        std::free(event);
    }
    xcb_disconnect(c);
    return 0;
}
