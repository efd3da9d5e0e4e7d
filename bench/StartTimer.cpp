// Times a real start: runs a program again and again on the X server of $DISPLAY, each time with
// fresh XDG folders, from the moment it is started until the first window of that process is mapped
// that a user sees, and prints every run and the median in milliseconds.
//
//   talvorn_start_timer [--runs N] [--timeout-ms M] -- program [arguments...]
//
// The root window's SubstructureNotify events say when anything is mapped; under a window manager
// the mapped window is the manager's frame, so the frame's children are searched for the window
// whose _NET_WM_PID is the started process. A window that goes away again within half a second (a
// widget shown as a window of its own for a moment while it is built) is no window a user sees: it
// does not end the timing, and the run reports how many there were.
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

// Whether `window` or a window up to `depth` levels below it belongs to `pid`.
bool belongsTo(xcb_connection_t* connection, xcb_window_t window, xcb_atom_t pidAtom, pid_t pid, int depth) {
    if (windowPid(connection, window, pidAtom) == uint32_t(pid))
        return true;
    if (depth == 0)
        return false;
    Reply<xcb_query_tree_reply_t> tree(
        xcb_query_tree_reply(connection, xcb_query_tree(connection, window), nullptr));
    if (!tree)
        return false;
    const xcb_window_t* children = xcb_query_tree_children(tree.get());
    for (int i = 0; i < xcb_query_tree_children_length(tree.get()); ++i)
        if (belongsTo(connection, children[i], pidAtom, pid, depth - 1))
            return true;
    return false;
}

// How long a mapped window must stay to count as one a user sees.
constexpr std::chrono::milliseconds settleTime(500);

struct Timing {
    double milliseconds = 0;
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

// Milliseconds from starting the program to its first mapped window, or nothing on a timeout or when
// the program ended first.
std::optional<Timing> timeOneStart(xcb_connection_t* connection, xcb_atom_t pidAtom, char** program,
                                   const std::filesystem::path& home, int timeoutMs) {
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

    // The process's mapped frames that have not gone away, in the order they were mapped.
    struct Mapped {
        xcb_window_t frame;
        Clock::time_point at;
    };
    std::vector<Mapped> mapped;
    int fleeting = 0;
    std::optional<Timing> elapsed;
    const int fd = xcb_get_file_descriptor(connection);
    while (!elapsed) {
        const Clock::time_point now = Clock::now();
        if (!mapped.empty() && now - mapped.front().at >= settleTime) {
            elapsed = Timing{std::chrono::duration<double, std::milli>(mapped.front().at - started).count(),
                             fleeting};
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
        switch (event->response_type & 0x7f) {
        case XCB_MAP_NOTIFY: {
            const auto* map = reinterpret_cast<const xcb_map_notify_event_t*>(event);
            if (!map->override_redirect && belongsTo(connection, map->window, pidAtom, child, 2))
                mapped.push_back({map->window, seen});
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
    std::filesystem::remove_all(home);
    return elapsed;
}

} // namespace

int main(int argc, char** argv) {
    int runs = 10;
    int timeoutMs = 20000;
    int first = 1;
    for (; first < argc && std::strcmp(argv[first], "--") != 0; ++first) {
        if (std::strcmp(argv[first], "--runs") == 0 && first + 1 < argc)
            runs = std::max(1, std::atoi(argv[++first]));
        else if (std::strcmp(argv[first], "--timeout-ms") == 0 && first + 1 < argc)
            timeoutMs = std::max(1, std::atoi(argv[++first]));
    }
    if (first + 1 >= argc) {
        std::fprintf(stderr,
                     "usage: talvorn_start_timer [--runs N] [--timeout-ms M] -- program [arguments...]\n");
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
    xcb_flush(connection);

    const std::filesystem::path base =
        std::filesystem::temp_directory_path() / ("talvorn-start-" + std::to_string(::getpid()));
    std::vector<double> times;
    for (int run = 0; run < runs; ++run) {
        const auto elapsed =
            timeOneStart(connection, pidAtom, program, base / std::to_string(run), timeoutMs);
        if (!elapsed) {
            std::fprintf(stderr,
                         "talvorn_start_timer: run %d of %s mapped no window that stayed within %d ms.\n",
                         run + 1, program[0], timeoutMs);
            xcb_disconnect(connection);
            return 1;
        }
        if (elapsed->fleetingWindows > 0)
            std::printf("run %2d: %7.1f ms (after %d earlier windows of the process went away at once)\n",
                        run + 1, elapsed->milliseconds, elapsed->fleetingWindows);
        else
            std::printf("run %2d: %7.1f ms\n", run + 1, elapsed->milliseconds);
        std::fflush(stdout);
        times.push_back(elapsed->milliseconds);
    }
    xcb_disconnect(connection);
    std::filesystem::remove_all(base);
    std::sort(times.begin(), times.end());
    const size_t middle = times.size() / 2;
    const double median = times.size() % 2 ? times[middle] : (times[middle - 1] + times[middle]) / 2;
    std::printf("start to first mapped window: median %.1f ms of %zu runs (fastest %.1f, slowest %.1f)\n",
                median, times.size(), times.front(), times.back());
    return 0;
}
