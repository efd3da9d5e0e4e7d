#pragma once

#include "Quorvel/ChargeHardwareAccess.h"

namespace quorvel {

// Charge control through the battery's charge_behaviour attribute under <root>/sys/class/power_supply:
// "inhibit-charge" is the paused charge group, "force-discharge" the cut-off adapter, "auto" released.
// A system battery (ChargeThresholdSysfs::isSystemBattery: not a device's) whose attribute lists
// "inhibit-charge" is eligible; "force-discharge" adds the adapter group.
// Any other value (one this helper never writes) is foreign. The battery is found once per instance.
class ChargeHardwareSysfs final : public ChargeHardwareAccess {
public:
    ChargeHardwareSysfs(QString root, StateFolder folder, std::function<bool()> isRoot);

    std::optional<ChargeKeyGroup> chargeKeys() override;
    std::optional<ChargeKeyGroup> adapterKeys() override;
    bool eligible() override;
    std::expected<bool, Failure> isEngaged(const ChargeKeyGroup& group) override;
    Result write(const ChargeKeyGroup& group, bool engaged) override;

    // The attribute's current (bracketed) value, or nothing when it cannot be read.
    std::optional<QString> currentBehaviour();

private:
    void probe();

    QString m_root;
    bool m_probed = false;
    QString m_attribute;
    bool m_inhibit = false;
    bool m_discharge = false;
};

} // namespace quorvel
