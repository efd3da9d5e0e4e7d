#pragma once

namespace talvorn {

// What a registry reports for one action; never stored.
// inactive: nobody tried to register the action (no shortcut, feature off, paused while recording, no
//           press handler installed yet).
// active:   the registry holds the system-wide hot key.
// conflict: the registry tried and did not get it (invalid, claimed twice, taken by another program,
//           hot keys not supported in this session).
enum class GlobalHotKeyRegistrationState {
    inactive,
    active,
    conflict,
};

} // namespace talvorn
