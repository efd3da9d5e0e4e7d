/*
 * Stands between wheel mice and the desktop: each mouse is grabbed through evdev and its reports
 * are replayed on a uinput copy, with the wheel part rewritten by a handler. filter() takes over
 * the mice present and passes them to EvdevFiltering, whose reader thread polls them, gathers
 * events into whole reports and sends those on through pass(). The same thread looks for newly
 * plugged mice and drops those that are gone. A watchdog thread times each report and releases the
 * grabs if one takes too long. Writes to the copies, from the reader or from post(), are
 * serialized by m_writeMutex.
 */
#include "platform/input/WheelDevicesEvdev.h"

#include <QDir>
#include <QFile>
#include <QSet>
#include <QStringList>

#include <libevdev/libevdev-uinput.h>
#include <libevdev/libevdev.h>
#include <xcb/xcb.h>

#include <array>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <fcntl.h>
#include <linux/input.h>
#include <mutex>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/ioctl.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace talvorn::platform {

namespace {

const QString inputFolder = QStringLiteral("/dev/input");
const QString uinputPath = QStringLiteral("/dev/uinput");
// Longer than any report takes to pass through, short enough that a stuck pointer is hardly noticed.
constexpr std::chrono::milliseconds stallLimit{400};
constexpr std::chrono::seconds rescanEvery{2};

QStringList eventNodes() {
    QStringList nodes;
    const QDir folder(inputFolder);
    // Device nodes are not regular files, so QDir lists them only with the System filter.
    for (const QString& name : folder.entryList({QStringLiteral("event*")}, QDir::System | QDir::Files))
        nodes.append(folder.filePath(name));
    return nodes;
}

bool isWheelCode(unsigned code) {
    return code == REL_WHEEL || code == REL_HWHEEL || code == REL_WHEEL_HI_RES || code == REL_HWHEEL_HI_RES;
}

// A mouse, not a touchpad, tablet or keyboard (receivers that are both are left alone whole), and
// not one of our own copies.
bool isWheelMouse(const libevdev* device) {
    // The copies appear under /dev/input like any other mouse. Without this test a rescan would
    // take over a copy, make a copy of that, and so on.
    if (QString::fromUtf8(libevdev_get_name(device)).startsWith(WheelDevicesEvdev::copyNamePrefix))
        return false;
    // One wheel axis is enough, vertical or horizontal.
    if (!libevdev_has_event_code(device, EV_REL, REL_WHEEL) && !libevdev_has_event_code(device, EV_REL, REL_HWHEEL))
        return false;
    // Absolute axes point to a touchpad or tablet, and KEY_A to a keyboard; a mouse has to report
    // relative movement.
    return libevdev_has_event_code(device, EV_REL, REL_X) && !libevdev_has_event_type(device, EV_ABS) &&
           !libevdev_has_event_code(device, EV_KEY, KEY_A);
}

// A steady clock, so that a change of the system time cannot look like a stall to the watchdog.
qint64 nowNs() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// Owns the descriptor, the libevdev handle and the copy, but has no destructor: release() must be
// called before it is discarded. `frame` collects events until the report that they belong to is
// complete.
struct Mouse {
    QString node;
    int fd = -1;
    libevdev* device = nullptr;
    libevdev_uinput* copy = nullptr;
    bool hasHiRes = false;
    std::vector<input_event> frame;
};

// Copes with a half-built mouse, so takeOver() can call it at any failure. libevdev does not close
// the descriptor it was given, hence the separate close, which comes last because ungrabbing still
// needs it. The final reset makes a second call harmless.
void release(Mouse& mouse) {
    if (mouse.device)
        libevdev_grab(mouse.device, LIBEVDEV_UNGRAB);
    if (mouse.copy)
        libevdev_uinput_destroy(mouse.copy);
    if (mouse.device)
        libevdev_free(mouse.device);
    if (mouse.fd >= 0)
        ::close(mouse.fd);
    mouse = Mouse{};
}

// Nothing when the node is no wheel mouse or can't be taken.
std::unique_ptr<Mouse> takeOver(const QString& node) {
    auto mouse = std::make_unique<Mouse>();
    mouse->node = node;
    // Non-blocking, because drain() reads until libevdev answers -EAGAIN.
    mouse->fd = ::open(QFile::encodeName(node).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (mouse->fd < 0)
        return nullptr;
    if (libevdev_new_from_fd(mouse->fd, &mouse->device) < 0 || !isWheelMouse(mouse->device)) {
        release(*mouse);
        return nullptr;
    }
    // Has to be read before the codes are enabled below, after which the answer would be yes for
    // every mouse.
    mouse->hasHiRes = libevdev_has_event_code(mouse->device, EV_REL, REL_WHEEL_HI_RES);
    // The copy scrolls both ways and finely, whatever the mouse itself can.
    for (unsigned code : {REL_WHEEL, REL_HWHEEL, REL_WHEEL_HI_RES, REL_HWHEEL_HI_RES})
        libevdev_enable_event_code(mouse->device, EV_REL, code, nullptr);
    // The new name is built in its own buffer first, since setting it replaces the string that
    // libevdev_get_name points to.
    const QByteArray name =
        (WheelDevicesEvdev::copyNamePrefix + QStringLiteral(" (%1)").arg(QString::fromUtf8(libevdev_get_name(mouse->device))))
            .toUtf8();
    libevdev_set_name(mouse->device, name.constData());
    if (libevdev_uinput_create_from_device(mouse->device, LIBEVDEV_UINPUT_OPEN_MANAGED, &mouse->copy) < 0) {
        mouse->copy = nullptr;
        release(*mouse);
        return nullptr;
    }
    // The grab comes last, so a mouse whose copy could not be made was never cut off from the
    // desktop.
    if (libevdev_grab(mouse->device, LIBEVDEV_GRAB) < 0) {
        release(*mouse);
        return nullptr;
    }
    return mouse;
}

class EvdevFiltering final : public WheelDevices::Filtering {
public:
    EvdevFiltering(WheelDevices::Handlers handlers, std::vector<std::unique_ptr<Mouse>> mice)
        : m_handlers(std::move(handlers)), m_mice(std::move(mice)), m_wake(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {
        // No lock is needed yet: the threads start only after the list is filled.
        for (const auto& mouse : m_mice)
            m_grabbed.push_back(mouse->fd);
        m_reader = std::thread([this] { read(); });
        m_watchdog = std::thread([this] { watch(); });
    }

    ~EvdevFiltering() override {
        // The flag is set before the wake-up, so the reader sees it when poll() returns. Without
        // an eventfd the reader notices it when its 500 ms timeout runs out.
        m_stopping = true;
        if (m_wake >= 0) {
            const quint64 one = 1;
            static_cast<void>(::write(m_wake, &one, sizeof one));
        }
        {
            std::lock_guard lock(m_watchMutex);
            m_watchStop = true;
        }
        m_watchWake.notify_all();
        // The destructor waits for both threads, so it must not run inside a handler: `wheel` is
        // called on the reader and `ended` on the watchdog, and either would be joining itself.
        m_reader.join();
        m_watchdog.join();
        std::lock_guard lock(m_writeMutex);
        for (auto& mouse : m_mice)
            release(*mouse);
        if (m_wake >= 0)
            ::close(m_wake);
    }

    void post(const WheelMotion& motion) override {
        std::lock_guard lock(m_writeMutex);
        if (m_mice.empty() || m_stalled)
            return;
        // m_last is an index into a list that changes, so it is clamped to the last mouse.
        Mouse& mouse = *m_mice[std::min(m_last, m_mice.size() - 1)];
        writeWheel(mouse, motion);
        libevdev_uinput_write_event(mouse.copy, EV_SYN, SYN_REPORT, 0);
    }

    int mouseCount() const override {
        std::lock_guard lock(m_writeMutex);
        return int(m_mice.size());
    }

private:
    // Leaves out zero values and sends no SYN_REPORT, which the caller must add to complete the
    // report. The caller also holds m_writeMutex. One detent up is written as REL_WHEEL 1 and
    // REL_WHEEL_HI_RES 120.
    static void writeWheel(Mouse& mouse, const WheelMotion& motion) {
        const std::array<std::pair<unsigned, int>, 4> values{{{REL_WHEEL, motion.vertical},
                                                              {REL_WHEEL_HI_RES, motion.verticalHiRes},
                                                              {REL_HWHEEL, motion.horizontal},
                                                              {REL_HWHEEL_HI_RES, motion.horizontalHiRes}}};
        for (const auto& [code, value] : values)
            if (value)
                libevdev_uinput_write_event(mouse.copy, EV_REL, code, value);
    }

    // Asks the X server for the modifiers over a connection opened at the first wheel report. Only
    // the reader thread calls it, so m_x11 needs no lock. Without a server the result is "nothing
    // held", and the next wheel report tries to connect again.
    KeyModifiers held() {
        if (!m_x11) {
            m_x11 = xcb_connect(nullptr, nullptr);
            if (xcb_connection_has_error(m_x11)) {
                // xcb_connect returns an object even when it fails, and that has to be freed too.
                xcb_disconnect(m_x11);
                m_x11 = nullptr;
                return {};
            }
        }
        const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(m_x11)).data;
        xcb_query_pointer_reply_t* reply =
            screen ? xcb_query_pointer_reply(m_x11, xcb_query_pointer(m_x11, screen->root), nullptr) : nullptr;
        if (!reply)
            return {};
        KeyModifiers modifiers;
        if (reply->mask & XCB_MOD_MASK_SHIFT)
            modifiers |= KeyModifier::shift;
        if (reply->mask & XCB_MOD_MASK_CONTROL)
            modifiers |= KeyModifier::control;
        // Relies on the usual X mapping, in which Mod1 is Alt and Mod4 is Super.
        if (reply->mask & XCB_MOD_MASK_1)
            modifiers |= KeyModifier::alt;
        if (reply->mask & XCB_MOD_MASK_4)
            modifiers |= KeyModifier::super;
        free(reply);
        return modifiers;
    }

    // One whole report: the wheel as the handler says, everything else as it came.
    void pass(Mouse& mouse, std::size_t index) {
        WheelMotion motion;
        bool wheel = false;
        // Values are added up, so a code that occurs twice in a report still counts in full.
        for (const input_event& event : mouse.frame) {
            if (event.type != EV_REL || !isWheelCode(event.code))
                continue;
            wheel = true;
            (event.code == REL_WHEEL          ? motion.vertical
             : event.code == REL_HWHEEL       ? motion.horizontal
             : event.code == REL_WHEEL_HI_RES ? motion.verticalHiRes
                                              : motion.horizontalHiRes) += event.value;
        }
        std::optional<WheelMotion> out;
        if (wheel) {
            // Fills in the fine units for a mouse that sends none: 2 detents become 240, and -1
            // becomes -120.
            if (!mouse.hasHiRes) {
                motion.verticalHiRes = motion.vertical * WheelMotion::unitsPerDetent;
                motion.horizontalHiRes = motion.horizontal * WheelMotion::unitsPerDetent;
            }
            // Called before m_writeMutex is taken, so a slow handler does not block post(), and
            // the handler may call post() itself.
            out = m_handlers.wheel ? m_handlers.wheel(motion, held()) : std::optional(motion);
        }
        std::lock_guard lock(m_writeMutex);
        // A report that was held up past the stall limit is discarded, because the watchdog has
        // already given the mouse back to the desktop.
        if (m_stalled)
            return;
        if (wheel)
            m_last = index;
        // Wheel events are replaced and the closing SYN_REPORT is held back, so that the new wheel
        // values land in the same report as the movement and buttons.
        for (const input_event& event : mouse.frame) {
            if ((event.type == EV_REL && isWheelCode(event.code)) || (event.type == EV_SYN && event.code == SYN_REPORT))
                continue;
            libevdev_uinput_write_event(mouse.copy, event.type, event.code, event.value);
        }
        if (out)
            writeWheel(mouse, *out);
        libevdev_uinput_write_event(mouse.copy, EV_SYN, SYN_REPORT, 0);
    }

    // Reads every pending report of one mouse; false once the mouse is gone.
    bool drain(Mouse& mouse, std::size_t index) {
        int flag = LIBEVDEV_READ_FLAG_NORMAL;
        for (;;) {
            input_event event{};
            const int status = libevdev_next_event(mouse.device, flag, &event);
            if (status == -EAGAIN) {
                // In sync mode -EAGAIN means that libevdev has finished catching up, not that the
                // device is empty, so reading continues in normal mode.
                if (flag == LIBEVDEV_READ_FLAG_SYNC) {
                    flag = LIBEVDEV_READ_FLAG_NORMAL;
                    continue;
                }
                return true;
            }
            if (status < 0)
                return false;
            if (status == LIBEVDEV_READ_STATUS_SYNC)
                flag = LIBEVDEV_READ_FLAG_SYNC;
            // The kernel's buffer overflowed and events were lost. The partial frame is thrown
            // away, and the following sync reads deliver the differences in state instead.
            if (event.type == EV_SYN && event.code == SYN_DROPPED) {
                mouse.frame.clear();
                continue;
            }
            mouse.frame.push_back(event);
            if (event.type == EV_SYN && event.code == SYN_REPORT) {
                // Marks the span that the watchdog measures: the handler, the modifier query, the
                // wait for the lock and the writes. Zero means idle, so waiting for input never
                // counts as a stall.
                m_busySince = nowNs();
                pass(mouse, index);
                m_busySince = 0;
                mouse.frame.clear();
            }
        }
    }

    void rescan() {
        QSet<QString> open;
        for (const auto& mouse : m_mice)
            open.insert(mouse->node);
        const QStringList nodes = eventNodes();
        // A node that went away may come back as another device.
        m_passedOver.intersect(QSet<QString>(nodes.begin(), nodes.end()));
        for (const QString& node : nodes) {
            if (open.contains(node) || m_passedOver.contains(node))
                continue;
            std::unique_ptr<Mouse> mouse = takeOver(node);
            if (!mouse) {
                m_passedOver.insert(node);
                continue;
            }
            // The mouse is opened before locking, so post() is not held up by it. Both locks are
            // needed because post() reads m_mice and the watchdog reads m_grabbed.
            std::scoped_lock lock(m_writeMutex, m_grabMutex);
            m_grabbed.push_back(mouse->fd);
            m_mice.push_back(std::move(mouse));
        }
    }

    void drop(std::size_t index) {
        std::scoped_lock lock(m_writeMutex, m_grabMutex);
        // The descriptor leaves the list before release() closes it, under the same lock, so the
        // watchdog cannot act on a number that has since been reused.
        std::erase(m_grabbed, m_mice[index]->fd);
        release(*m_mice[index]);
        m_mice.erase(m_mice.begin() + qsizetype(index));
        // Removing an entry shifts the ones after it, so a remembered index could now mean another
        // mouse.
        m_last = 0;
    }

    void read() {
        auto lastScan = std::chrono::steady_clock::now();
        while (!m_stopping && !m_stalled) {
            // Rebuilt on each pass because mice come and go. Entry i belongs to m_mice[i], and the
            // wake handle stands last.
            std::vector<pollfd> polls;
            for (const auto& mouse : m_mice)
                polls.push_back({mouse->fd, POLLIN, 0});
            polls.push_back({m_wake, POLLIN, 0});
            if (::poll(polls.data(), polls.size(), 500) < 0 && errno != EINTR)
                break;
            // Runs backwards because drop() erases from m_mice: only entries already visited move,
            // so the lower indexes still match `polls`.
            for (std::size_t i = m_mice.size(); i-- > 0;) {
                if (!(polls[i].revents & (POLLIN | POLLERR | POLLHUP)))
                    continue;
                if (!drain(*m_mice[i], i))
                    drop(i);
            }
            if (std::chrono::steady_clock::now() - lastScan >= rescanEvery) {
                rescan();
                lastScan = std::chrono::steady_clock::now();
            }
        }
        if (m_x11)
            xcb_disconnect(m_x11);
        m_x11 = nullptr;
    }

    void watch() {
        std::unique_lock lock(m_watchMutex);
        while (!m_watchStop) {
            m_watchWake.wait_for(lock, std::chrono::milliseconds(100));
            const qint64 busy = m_busySince;
            // Checked about every 100 ms, so a report that hangs is normally caught between 400
            // and 500 ms after it began.
            if (m_watchStop || !busy || nowNs() - busy < std::chrono::nanoseconds(stallLimit).count())
                continue;
            // The mice go straight to the desktop again; their copies fall silent.
            {
                // Uses the bare descriptors and m_grabMutex only. The stuck reader may be inside
                // libevdev or hold m_writeMutex, and waiting for that would stall the watchdog as
                // well.
                std::lock_guard grabs(m_grabMutex);
                for (int fd : m_grabbed)
                    ::ioctl(fd, EVIOCGRAB, 0);
            }
            m_stalled = true;
            // Runs with m_watchMutex held, so a destructor on another thread waits until the
            // callback returns. The thread ends right after it, so the callback comes at most
            // once.
            if (m_handlers.ended)
                m_handlers.ended(PlatformError{QStringLiteral(
                    "Reading the mouse stalled, so TALVORN let go of it and the wheel scrolls as the desktop sets it.")});
            return;
        }
    }

    WheelDevices::Handlers m_handlers;
    // Guards the copies, m_last and changes to m_mice. The reader is the only thread that changes
    // the list while running, so it may read it without the lock.
    mutable std::mutex m_writeMutex;
    std::vector<std::unique_ptr<Mouse>> m_mice;
    std::size_t m_last = 0;
    // Used by the reader thread alone, as is m_x11.
    QSet<QString> m_passedOver;
    int m_wake = -1;
    xcb_connection_t* m_x11 = nullptr;
    std::atomic<bool> m_stopping{false};
    std::atomic<bool> m_stalled{false};
    std::atomic<qint64> m_busySince{0};
    std::mutex m_grabMutex;
    std::vector<int> m_grabbed;
    std::mutex m_watchMutex;
    std::condition_variable m_watchWake;
    bool m_watchStop = false;
    std::thread m_reader;
    std::thread m_watchdog;
};

} // namespace

std::optional<QString> WheelDevicesEvdev::accessProblem() const {
    const QByteArray uinput = QFile::encodeName(uinputPath);
    // Existence is tested before write permission, so that a missing module and a missing right
    // get different advice.
    if (::access(uinput.constData(), F_OK) != 0)
        return QStringLiteral("This computer offers no virtual input device (/dev/uinput), which TALVORN sends the "
                              "changed wheel through. Load it with “sudo modprobe uinput”.");
    if (::access(uinput.constData(), W_OK) != 0)
        return QStringLiteral("TALVORN may not write /dev/uinput, which it sends the changed wheel through. Let the "
                              "input group write it with a udev rule, then log out and back in.");
    const QStringList nodes = eventNodes();
    if (nodes.isEmpty())
        return QStringLiteral("This computer shows no input devices under /dev/input.");
    // One readable node is enough here; whether it is a mouse is found out only when filter()
    // opens it.
    for (const QString& node : nodes)
        if (::access(QFile::encodeName(node).constData(), R_OK) == 0)
            return std::nullopt;
    return QStringLiteral("TALVORN may not read the mice under /dev/input. Add yourself to the input group, then log "
                          "out and back in.");
}

std::expected<std::unique_ptr<WheelDevices::Filtering>, PlatformError> WheelDevicesEvdev::filter(Handlers handlers) {
    // Only this failure carries the reason `refused`, which lets a caller tell missing access from
    // a missing mouse.
    if (const std::optional<QString> problem = accessProblem())
        return std::unexpected(PlatformError{*problem, PlatformError::Reason::refused});
    std::vector<std::unique_ptr<Mouse>> mice;
    for (const QString& node : eventNodes())
        if (std::unique_ptr<Mouse> mouse = takeOver(node))
            mice.push_back(std::move(mouse));
    if (mice.empty())
        return std::unexpected(PlatformError{QStringLiteral("No mouse with a wheel is connected.")});
    return std::make_unique<EvdevFiltering>(std::move(handlers), std::move(mice));
}

} // namespace talvorn::platform
