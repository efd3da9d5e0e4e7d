#pragma once

#include "Quorvel/ChargeHardwareAccess.h"
#include "Quorvel/SmcAccess.h"
#include "Quorvel/SmcService.h"

namespace quorvel {

// Charge control through the controller's keys: CHTE (ui32, engaged 1) or the pair CH0B and CH0C (ui8,
// engaged 2) pause charging; CHIE (hex_, engaged 8, only with CHTE) cuts the adapter off. Only keys and
// commands on the allowed lists ever reach the controller. The key scheme is probed once per instance.
class ChargeHardware final : public ChargeHardwareAccess {
public:
    ChargeHardware(SmcService& service, StateFolder folder, std::function<bool()> isRoot);

    std::optional<ChargeKeyGroup> chargeKeys() override;
    std::optional<ChargeKeyGroup> adapterKeys() override;
    bool eligible() override;
    std::expected<bool, Failure> isEngaged(const ChargeKeyGroup& group) override;
    Result write(const ChargeKeyGroup& group, bool engaged) override;

    SmcAccess::ChargeControlKeys scheme();

private:
    std::expected<SmcKeyData, Failure> checkedCall(SmcConnection& connection, const ChargeKeyGroup& group,
                                                   const QString& key, std::uint8_t command, std::uint8_t size,
                                                   std::uint8_t value);

    SmcService& m_service;
    std::optional<SmcAccess::ChargeControlKeys> m_scheme;
};

} // namespace quorvel
