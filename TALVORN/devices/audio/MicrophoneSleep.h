#pragma once

namespace talvorn::platform {
class PowerEvents;
} // namespace talvorn::platform

namespace talvorn {

class MicrophoneMuteController;

// A coming sleep, or the session losing its seat, ends a microphone hold, putting its mute back. `events` runs (and so holds the sleep
// with the power hub's delay lock) only while a hold stands or its restore is unfinished. Both must
// outlive the microphone's signals; main thread only.
void endMicrophoneHoldsOnSleep(MicrophoneMuteController& microphone, platform::PowerEvents& events);

} // namespace talvorn
