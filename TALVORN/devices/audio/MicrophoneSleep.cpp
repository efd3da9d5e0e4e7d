#include "TALVORN/devices/audio/MicrophoneSleep.h"

#include "TALVORN/devices/audio/MicrophoneMuteController.h"
#include "platform/power/PowerEvents.h"

#include <QPointer>

namespace talvorn {

void endMicrophoneHoldsOnSleep(MicrophoneMuteController& microphone, platform::PowerEvents& events) {
    QPointer<MicrophoneMuteController> mic(&microphone);
    events.setOnEvent([mic](platform::PowerEvent event) {
        if (mic && event == platform::PowerEvent::sleep)
            mic->releaseHold();
    });
    QObject::connect(&microphone, &MicrophoneMuteController::changed, &microphone, [&events, mic] {
        if (!mic)
            return;
        const bool holding = mic->heldAction() || mic->restoreIssue();
        if (holding && !events.isRunning())
            events.start();
        else if (!holding && events.isRunning())
            events.stop();
    });
}

} // namespace talvorn
