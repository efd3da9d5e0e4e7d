/*
 * Carries a signal out of the handler and into the event loop over a pipe: forwardSignal writes
 * one byte, the notifier wakes, and its lambda emits once for each byte it reads. Handler and
 * object share only signalPipeWriteEnd, which is set before the handlers are installed and cleared
 * after they are gone.
 */
#include "TALVORN/shell/entry/TerminationSignals.h"

#include <QSocketNotifier>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace talvorn {

namespace {

constexpr int handledSignals[] = {SIGTERM, SIGINT, SIGHUP};

// The handler may touch nothing but this descriptor.
std::atomic<int> signalPipeWriteEnd{-1};

extern "C" void forwardSignal(int signalNumber) {
    // write() may change errno, and the interrupted code may be just about to read it.
    const int savedErrno = errno;
    const int descriptor = signalPipeWriteEnd.load(std::memory_order_relaxed);
    if (descriptor >= 0) {
        const unsigned char number = static_cast<unsigned char>(signalNumber);
        [[maybe_unused]] const ssize_t ignored = ::write(descriptor, &number, 1);
    }
    errno = savedErrno;
}

} // namespace

TerminationSignals::TerminationSignals(QObject* parent)
    : QObject(parent) {
    // Non-blocking at both ends: a full pipe cannot hang the handler, and the read loop below ends
    // when the pipe is empty.
    if (::pipe2(m_pipe, O_CLOEXEC | O_NONBLOCK) != 0) {
        qWarning("Termination signals cannot be handled (%s); they end TALVORN at once.",
                 std::strerror(errno));
        return;
    }
    signalPipeWriteEnd.store(m_pipe[1]);
    m_notifier = std::make_unique<QSocketNotifier>(m_pipe[0], QSocketNotifier::Read);
    connect(m_notifier.get(), &QSocketNotifier::activated, this, [this] {
        unsigned char number = 0;
        while (::read(m_pipe[0], &number, 1) == 1)
            emit terminationRequested(number);
    });

    struct sigaction action {};
    action.sa_handler = forwardSignal;
    sigemptyset(&action.sa_mask);
    // A second signal of the same kind ends the process at once, should the quit itself be stuck.
    action.sa_flags = SA_RESTART | SA_RESETHAND;
    for (int signalNumber : handledSignals)
        ::sigaction(signalNumber, &action, nullptr);
}

TerminationSignals::~TerminationSignals() {
    // The order matters: with the default actions back first, no new signal reaches the handler
    // while the descriptors are being closed.
    for (int signalNumber : handledSignals)
        ::signal(signalNumber, SIG_DFL);
    signalPipeWriteEnd.store(-1);
    m_notifier.reset();
    for (int descriptor : m_pipe)
        if (descriptor >= 0)
            ::close(descriptor);
}

} // namespace talvorn
