/*
 * Turns the kernel's inotify events for one folder into a single signal without details. The
 * factory sets up the watch and hands its descriptor to the object, whose notifier calls the drain
 * when the event loop finds the descriptor readable; the destructor closes it.
 */
#include "TALVORN/capture/library/CaptureFolderWatcher.h"

#include <QFile>
#include <QSocketNotifier>
#include <cerrno>
#include <sys/inotify.h>
#include <unistd.h>

namespace talvorn {

std::unique_ptr<CaptureFolderWatcher> CaptureFolderWatcher::watch(const QString& folder, QObject* parent) {
    const int fd = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (fd < 0)
        return nullptr;
    constexpr uint32_t events = IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO | IN_CLOSE_WRITE | IN_ATTRIB |
                                IN_DELETE_SELF | IN_MOVE_SELF | IN_ONLYDIR | IN_DONT_FOLLOW;
    if (::inotify_add_watch(fd, QFile::encodeName(folder).constData(), events) < 0) {
        ::close(fd);
        return nullptr;
    }
    return std::unique_ptr<CaptureFolderWatcher>(new CaptureFolderWatcher(fd, parent));
}

CaptureFolderWatcher::CaptureFolderWatcher(int fd, QObject* parent)
    : QObject(parent)
    , m_fd(fd)
    , m_notifier(new QSocketNotifier(fd, QSocketNotifier::Read, this)) {
    connect(m_notifier, &QSocketNotifier::activated, this, &CaptureFolderWatcher::drain);
}

CaptureFolderWatcher::~CaptureFolderWatcher() {
    // The notifier is a child object and outlives this body, so it must stop before its descriptor
    // is closed.
    m_notifier->setEnabled(false);
    ::close(m_fd);
}

void CaptureFolderWatcher::drain() {
    // The events' details do not matter: any change lists the folder again.
    alignas(inotify_event) char buffer[8192];
    bool any = false;
    // Reads on until the non-blocking descriptor has nothing left, so a burst of events ends in
    // one signal.
    for (;;) {
        const ssize_t size = ::read(m_fd, buffer, sizeof buffer);
        if (size > 0) {
            any = true;
            continue;
        }
        if (size < 0 && errno == EINTR)
            continue;
        break;
    }
    if (any)
        emit changed();
}

} // namespace talvorn
