#include "TALVORN/kit/BlockingCall.h"

#include <pthread.h>
#include <string>

namespace talvorn {

QString BlockingCall::message(Failure failure) {
    switch (failure) {
    case Failure::timedOut:
        return QStringLiteral("It took too long and was stopped.");
    case Failure::busy:
        return QStringLiteral("Earlier work is still finishing. Try again in a moment.");
    case Failure::cancelled:
        return QStringLiteral("It was cancelled.");
    }
    return {};
}

BlockingCall::Gate& BlockingCall::visionGate() {
    static Gate gate(2);
    return gate;
}

void BlockingCall::nameThisThread() {
    // Linux keeps 15 bytes of a thread's name.
    const std::string name = std::string(threadName).substr(0, 15);
    pthread_setname_np(pthread_self(), name.c_str());
}

} // namespace talvorn
