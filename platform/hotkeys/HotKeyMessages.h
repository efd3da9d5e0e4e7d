#pragma once

#include "platform/PlatformError.h"
#include "platform/hotkeys/HotKeys.h"

#include <QString>

namespace talvorn::platform {

// The sentences every HotKeys backend fails with, so the real one and the fake say the same thing.
class HotKeyMessages final {
public:
    // "Ctrl+Alt+Super+Left Arrow": the Linux names of the modifiers in the order control, option,
    // shift, command, then the key's name (or its code when the table does not know it).
    static QString combinationText(HotKeyCombination combination);

    static PlatformError unknownKey(HotKeyCombination combination);
    static PlatformError unknownModifiers(HotKeyCombination combination);
    static PlatformError takenByAnotherApplication(HotKeyCombination combination);
    static PlatformError takenInThisApplication(HotKeyCombination combination);
};

} // namespace talvorn::platform
