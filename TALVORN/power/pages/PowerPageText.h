#pragma once

#include <QString>
#include <optional>

namespace talvorn {

struct BatterySnapshot;

// The sentences and figures of the Battery and System pages, as pure functions of what they show.
class PowerPageText final {
public:
    // The Battery hero's subtitle; the charge limit (percent) counts only when it is verified.
    static QString timeLeft(const BatterySnapshot& snapshot, std::optional<int> verifiedLimit);
    // A battery temperature with one fraction digit in the locale and " °C", a whole degree without
    // one (the reading had none to give); "—" when absent.
    static QString temperature(std::optional<double> celsius);
    // Full-charge over design capacity in whole percent, else the reported health, else "—".
    static QString health(const BatterySnapshot& snapshot);

    enum class Thermal { nominal, fair, serious, critical };
    // The System hero's title: the busiest process (share above 0.05 of one core) from a load of 0.3
    // on, else how busy the computer is; "Measuring…" without a load.
    static QString loadSummary(std::optional<double> load, const std::optional<QString>& busiestProcess);
    // "CPU 42% · Memory 61%", and " · Heat …" above the nominal thermal level.
    static QString overviewLine(std::optional<double> load, std::optional<double> memory, std::optional<Thermal> thermal);
    // A fraction as a whole percentage in the locale, "—" when absent or not finite.
    static QString percent(std::optional<double> fraction);
};

} // namespace talvorn
