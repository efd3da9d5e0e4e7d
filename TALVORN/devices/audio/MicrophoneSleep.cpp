#include "TALVORN/devices/audio/MicrophoneSleep.h"

#include "TALVORN/devices/audio/MicrophoneMuteController.h"
#include "platform/power/PowerEvents.h"

#include <QPointer>

namespace talvorn {

void endMicrophoneHoldsOnSleep(MicrophoneMuteController& microphone, platform::PowerEvents& events) {
    QPointer<MicrophoneMuteController> mic(&microphone);
    events.setOnEvent([mic, &events](platform::PowerEvent event) {
        if (!mic || event != platform::PowerEvent::sleep)
            return;
        mic->releaseHold();
        // The restore lands on the engine's thread after this returns: the sleep waits for it.
        events.holdSleep(mic && mic->isBusy());
    });
    // Another session on the seat: whoever sits there now does not hold our keys.
    events.setOnSessionInactive([mic] {
        if (mic)
            mic->releaseHold();
    });
    QObject::connect(&microphone, &MicrophoneMuteController::changed, &microphone, [&events, mic] {
        if (!mic)
            return;
        // A restore that ended, put back or failed, lets a waiting sleep go on.
        if (!mic->isBusy())
            events.holdSleep(false);
        const bool holding = mic->heldAction() || mic->restoreIssue();
        if (holding && !events.isRunning())
            events.start();
        else if (!holding && events.isRunning())
            events.stop();
    });
}

} // namespace talvorn
