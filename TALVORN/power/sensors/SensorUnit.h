#pragma once

namespace talvorn {

// The unit of a hardware sensor value.
enum class SensorUnit { celsius, watts, volts, amps };

} // namespace talvorn
