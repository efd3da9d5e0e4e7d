// Times a real start: runs a program again and again on the X server of $DISPLAY, each time with
// fresh XDG folders, from the moment it is started until the first window of that process that a
// user sees is mapped, and until that window is first drawn, and prints every run and the medians in
// milliseconds. A window is mapped before its program has drawn anything in it: what the user waits
// for is the drawn window, so that is the figure that counts; the mapped one is printed beside it.
//
//   talvorn_start_timer [--runs N] [--timeout-ms M] [--used-profile] -- program [arguments...]
//
// With --used-profile every run starts with the folders an earlier run of the program left behind:
// one untimed start first makes them, and each timed run after it is stopped the way a session ends
// it (SIGTERM, waited for) so that what the program saves on the way out is there for the next.
//
// The root window's SubstructureNotify events say when anything is mapped; under a window manager
// the mapped window is the manager's frame, so the frame's children are searched for the window
// whose _NET_WM_PID is the started process. Every top-level window is watched with the DAMAGE
// extension from its creation, so the program's first drawing into it cannot come before the watch;
// the first damage after the window is mapped is its first frame. A window that goes away again
// within half a second (a widget shown as a window of its own for a moment while it is built) is no
// window a user sees: it does not end the timing, and the run reports how many there were.
#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <memory>
#include <optional>
#include <poll.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>
#include <xcb/damage.h>
#include <xcb/xcb.h>

namespace {

using Clock = std::chrono::steady_clock;

template <typename T> struct FreeDeleter {
    void operator()(T* pointer) const { std::free(pointer); }
};
template <typename T> using Reply = std::unique_ptr<T, FreeDeleter<T>>;

xcb_atom_t atom(xcb_connection_t* connection, const char* name) {
    Reply<xcb_intern_atom_reply_t> reply(xcb_intern_atom_reply(
        connection, xcb_intern_atom(connection, 0, uint16_t(std::strlen(name)), name), nullptr));
    return reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
}

std::optional<uint32_t> windowPid(xcb_connection_t* connection, xcb_window_t window, xcb_atom_t pidAtom) {
    Reply<xcb_get_property_reply_t> reply(xcb_get_property_reply(
        connection, xcb_get_property(connection, 0, window, pidAtom, XCB_ATOM_CARDINAL, 0, 1), nullptr));
    if (!reply || reply->type != XCB_ATOM_CARDINAL || reply->format != 32 ||
        xcb_get_property_value_length(reply.get()) != 4)
        return std::nullopt;
    return *static_cast<const uint32_t*>(xcb_get_property_value(reply.get()));
}

// `window` or the window up to `depth` levels below it that belongs to `pid`.
std::optional<xcb_window_t> ownWindow(xcb_connection_t* connection, xcb_window_t window, xcb_atom_t pidAtom,
                                      pid_t pid, int depth) {
    if (windowPid(connection, window, pidAtom) == uint32_t(pid))
        return window;
    if (depth == 0)
        return std::nullopt;
    Reply<xcb_query_tree_reply_t> tree(
        xcb_query_tree_reply(connection, xcb_query_tree(connection, window), nullptr));
    if (!tree)
        return std::nullopt;
    const xcb_window_t* children = xcb_query_tree_children(tree.get());
    for (int i = 0; i < xcb_query_tree_children_length(tree.get()); ++i)
        if (const auto own = ownWindow(connection, children[i], pidAtom, pid, depth - 1))
            return own;
    return std::nullopt;
}

// How long a mapped window must stay to count as one a user sees.
constexpr std::chrono::milliseconds settleTime(500);

struct Timing {
    // To the first frame drawn in the window, and to its mapping.
    double milliseconds = 0;
    double mappedMilliseconds = 0;
    // Windows of the process that were mapped and went away again before the one that counted.
    int fleetingWindows = 0;
};

void stop(pid_t child) {
    ::kill(child, SIGTERM);
    for (int i = 0; i < 200; ++i) {
        if (::waitpid(child, nullptr, WNOHANG) == child)
            return;
        ::usleep(10000);
    }
    ::kill(child, SIGKILL);
    ::waitpid(child, nullptr, 0);
}

// Milliseconds from starting the program to its first mapped window and to that window's first frame,
// or nothing on a timeout or when the program ended first.
std::optional<Timing> timeOneStart(xcb_connection_t* connection, xcb_atom_t pidAtom, uint8_t damageEvent,
                                   char** program,
                                   const std::filesystem::path& home, int timeoutMs, bool keepHome) {
    for (const char* folder : {"config", "data", "cache", "runtime"})
        std::filesystem::create_directories(home / folder);
    std::filesystem::permissions(home / "runtime", std::filesystem::perms::owner_all);
    // Map events of an earlier run must not count for this one.
    while (xcb_generic_event_t* stale = xcb_poll_for_event(connection))
        std::free(stale);

    const Clock::time_point started = Clock::now();
    const pid_t child = ::fork();
    if (child < 0)
        return std::nullopt;
    if (child == 0) {
        ::setenv("XDG_CONFIG_HOME", (home / "config").c_str(), 1);
        ::setenv("XDG_DATA_HOME", (home / "data").c_str(), 1);
        ::setenv("XDG_CACHE_HOME", (home / "cache").c_str(), 1);
        ::setenv("XDG_RUNTIME_DIR", (home / "runtime").c_str(), 1);
        // The program's own output would be mixed into the timings.
        if (const int null = ::open("/dev/null", O_WRONLY); null >= 0) {
            ::dup2(null, STDOUT_FILENO);
            ::dup2(null, STDERR_FILENO);
        }
        ::execvp(program[0], program);
        ::_exit(127);
    }

    // The process's mapped frames that have not gone away, in the order they were mapped, with the
    // program's own window inside and when it was first drawn after the mapping.
    struct Mapped {
        xcb_window_t frame;
        xcb_window_t window;
        Clock::time_point at;
        std::optional<Clock::time_point> drawn;
    };
    std::vector<Mapped> mapped;
    // Damage objects of the windows created since the start, freed with the run.
    std::vector<xcb_damage_damage_t> watches;
    int fleeting = 0;
    std::optional<Timing> elapsed;
    const int fd = xcb_get_file_descriptor(connection);
    while (!elapsed) {
        const Clock::time_point now = Clock::now();
        if (!mapped.empty() && mapped.front().drawn && now - mapped.front().at >= settleTime) {
            const auto since = [started](Clock::time_point at) {
                return std::chrono::duration<double, std::milli>(at - started).count();
            };
            elapsed = Timing{since(*mapped.front().drawn), since(mapped.front().at), fleeting};
            break;
        }
        const auto waited = std::chrono::duration_cast<std::chrono::milliseconds>(now - started).count();
        if (waited > timeoutMs || ::waitpid(child, nullptr, WNOHANG) == child)
            break;
        xcb_generic_event_t* event = xcb_poll_for_event(connection);
        if (!event) {
            if (xcb_connection_has_error(connection))
                break;
            pollfd readable{fd, POLLIN, 0};
            ::poll(&readable, 1, 10);
            continue;
        }
        const Clock::time_point seen = Clock::now();
        const auto gone = [&mapped, &fleeting](xcb_window_t window) {
            const auto it = std::find_if(mapped.begin(), mapped.end(),
                                         [window](const Mapped& entry) { return entry.frame == window; });
            if (it != mapped.end()) {
                mapped.erase(it);
                ++fleeting;
            }
        };
        const uint8_t type = event->response_type & 0x7f;
        if (type == damageEvent) {
            const auto* damage = reinterpret_cast<const xcb_damage_notify_event_t*>(event);
            for (Mapped& entry : mapped)
                if (entry.window == damage->drawable && !entry.drawn)
                    entry.drawn = seen;
            std::free(event);
            continue;
        }
        switch (type) {
        case XCB_CREATE_NOTIFY: {
            // Watched before anything can be drawn into it; the window manager's frames too, whose
            // drawing does not count because only the program's own window is looked at.
            const auto* created = reinterpret_cast<const xcb_create_notify_event_t*>(event);
            const xcb_damage_damage_t damage = xcb_generate_id(connection);
            xcb_damage_create(connection, damage, created->window, XCB_DAMAGE_REPORT_LEVEL_NON_EMPTY);
            watches.push_back(damage);
            xcb_flush(connection);
            break;
        }
        case XCB_MAP_NOTIFY: {
            const auto* map = reinterpret_cast<const xcb_map_notify_event_t*>(event);
            if (map->override_redirect)
                break;
            if (const auto own = ownWindow(connection, map->window, pidAtom, child, 2))
                mapped.push_back({map->window, *own, seen, std::nullopt});
            break;
        }
        case XCB_UNMAP_NOTIFY:
            gone(reinterpret_cast<const xcb_unmap_notify_event_t*>(event)->window);
            break;
        case XCB_DESTROY_NOTIFY:
            gone(reinterpret_cast<const xcb_destroy_notify_event_t*>(event)->window);
            break;
        default:
            break;
        }
        std::free(event);
    }
    stop(child);
    for (const xcb_damage_damage_t damage : watches)
        xcb_damage_destroy(connection, damage);
    xcb_flush(connection);
    if (!keepHome)
        std::filesystem::remove_all(home);
    return elapsed;
}

} // namespace

int main(int argc, char** argv) {
    int runs = 10;
    int timeoutMs = 20000;
    bool usedProfile = false;
    int first = 1;
    for (; first < argc && std::strcmp(argv[first], "--") != 0; ++first) {
        if (std::strcmp(argv[first], "--used-profile") == 0)
            usedProfile = true;
        else if (std::strcmp(argv[first], "--runs") == 0 && first + 1 < argc)
            runs = std::max(1, std::atoi(argv[++first]));
        else if (std::strcmp(argv[first], "--timeout-ms") == 0 && first + 1 < argc)
            timeoutMs = std::max(1, std::atoi(argv[++first]));
    }
    if (first + 1 >= argc) {
        std::fprintf(stderr,
                     "usage: talvorn_start_timer [--runs N] [--timeout-ms M] [--used-profile] -- program "
                     "[arguments...]\n");
        return 2;
    }
    char** program = argv + first + 1;

    int screenNumber = 0;
    xcb_connection_t* connection = xcb_connect(nullptr, &screenNumber);
    if (xcb_connection_has_error(connection)) {
        std::fprintf(stderr, "talvorn_start_timer: no X server answers on DISPLAY.\n");
        return 1;
    }
    xcb_screen_iterator_t screens = xcb_setup_roots_iterator(xcb_get_setup(connection));
    for (int i = 0; i < screenNumber; ++i)
        xcb_screen_next(&screens);
    const uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
    xcb_change_window_attributes(connection, screens.data->root, XCB_CW_EVENT_MASK, &mask);
    const xcb_atom_t pidAtom = atom(connection, "_NET_WM_PID");
    const xcb_query_extension_reply_t* damage = xcb_get_extension_data(connection, &xcb_damage_id);
    Reply<xcb_damage_query_version_reply_t> damageVersion(xcb_damage_query_version_reply(
        connection, xcb_damage_query_version(connection, XCB_DAMAGE_MAJOR_VERSION, XCB_DAMAGE_MINOR_VERSION),
        nullptr));
    if (!damage || !damage->present || !damageVersion) {
        std::fprintf(stderr, "talvorn_start_timer: the X server has no DAMAGE extension, so a window's first "
                             "frame cannot be seen.\n");
        xcb_disconnect(connection);
        return 1;
    }
    const uint8_t damageEvent = damage->first_event + XCB_DAMAGE_NOTIFY;
    xcb_flush(connection);

    const std::filesystem::path base =
        std::filesystem::temp_directory_path() / ("talvorn-start-" + std::to_string(::getpid()));
    std::vector<double> times;
    std::vector<double> mappedTimes;
    // The profile every run of a used-profile measurement shares, made by a first start that is not timed.
    const std::filesystem::path profile = base / "profile";
    if (usedProfile &&
        !timeOneStart(connection, pidAtom, damageEvent, program, profile, timeoutMs, true)) {
        std::fprintf(stderr, "talvorn_start_timer: the start that makes the profile of %s drew no window that stayed "
                             "within %d ms.\n",
                     program[0], timeoutMs);
        xcb_disconnect(connection);
        std::filesystem::remove_all(base);
        return 1;
    }
    for (int run = 0; run < runs; ++run) {
        const auto elapsed = timeOneStart(connection, pidAtom, damageEvent, program,
                                          usedProfile ? profile : base / std::to_string(run), timeoutMs, usedProfile);
        if (!elapsed) {
            std::fprintf(stderr,
                         "talvorn_start_timer: run %d of %s mapped and drew no window that stayed within %d "
                         "ms.\n",
                         run + 1, program[0], timeoutMs);
            xcb_disconnect(connection);
            std::filesystem::remove_all(base);
            return 1;
        }
        if (elapsed->fleetingWindows > 0)
            std::printf("run %2d: %7.1f ms drawn, %7.1f ms mapped (after %d earlier windows of the process "
                        "went away at once)\n",
                        run + 1, elapsed->milliseconds, elapsed->mappedMilliseconds,
                        elapsed->fleetingWindows);
        else
            std::printf("run %2d: %7.1f ms drawn, %7.1f ms mapped\n", run + 1, elapsed->milliseconds,
                        elapsed->mappedMilliseconds);
        std::fflush(stdout);
        times.push_back(elapsed->milliseconds);
        mappedTimes.push_back(elapsed->mappedMilliseconds);
    }
    xcb_disconnect(connection);
    std::filesystem::remove_all(base);
    const auto median = [](std::vector<double> values) {
        std::sort(values.begin(), values.end());
        const size_t middle = values.size() / 2;
        return values.size() % 2 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
    };
    std::printf("start to first window drawn: median %.1f ms of %zu runs (fastest %.1f, slowest %.1f); "
                "mapped: median %.1f ms\n",
                median(times), times.size(), *std::min_element(times.begin(), times.end()),
                *std::max_element(times.begin(), times.end()), median(mappedTimes));
    return 0;
}
