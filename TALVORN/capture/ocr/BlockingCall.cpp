#include "TALVORN/capture/ocr/BlockingCall.h"

#include <pthread.h>
#include <string>

namespace talvorn {

BlockingCall::Gate& BlockingCall::recognitionGate() {
    static Gate gate(2);
    return gate;
}

void BlockingCall::nameThisThread() {
    // Linux keeps 15 bytes of a thread's name.
    const std::string name = std::string(threadName).substr(0, 15);
    pthread_setname_np(pthread_self(), name.c_str());
}

} // namespace talvorn
