#pragma once

namespace quorvel {

// What charging should do now: give control back, let the battery charge, hold it, or run it down with
// the adapter plugged in (only a running cycle asks for the last).
enum class ChargeDecision { system, allowCharging, holdCharging, discharge };

} // namespace quorvel
