#include "platform/sysstats/MountChangesLinux.h"

#include <QFile>
#include <QSocketNotifier>
#include <fcntl.h>
#include <unistd.h>

namespace talvorn::platform {

MountChangesLinux::MountChangesLinux(QString mountinfo)
    : m_path(std::move(mountinfo)) {
    m_settle.setSingleShot(true);
    m_settle.setInterval(settleMilliseconds);
    QObject::connect(&m_settle, &QTimer::timeout, &m_settle, [this] {
        if (m_handler)
            m_handler();
    });
}

MountChangesLinux::~MountChangesLinux() {
    stop();
}

void MountChangesLinux::setOnChange(std::function<void()> handler) {
    m_handler = std::move(handler);
}

void MountChangesLinux::start() {
    if (m_descriptor >= 0)
        return;
    m_descriptor = ::open(QFile::encodeName(m_path).constData(), O_RDONLY | O_CLOEXEC);
    if (m_descriptor < 0)
        return;
    // The kernel signals a change as an exceptional condition; reading the file to its end clears it.
    m_notifier = std::make_unique<QSocketNotifier>(m_descriptor, QSocketNotifier::Exception);
    QObject::connect(m_notifier.get(), &QSocketNotifier::activated, m_notifier.get(), [this] {
        char buffer[4096];
        ::lseek(m_descriptor, 0, SEEK_SET);
        while (::read(m_descriptor, buffer, sizeof buffer) > 0) {
        }
        m_settle.start();
    });
}

void MountChangesLinux::stop() {
    m_settle.stop();
    m_notifier.reset();
    if (m_descriptor >= 0) {
        ::close(m_descriptor);
        m_descriptor = -1;
    }
}

} // namespace talvorn::platform
