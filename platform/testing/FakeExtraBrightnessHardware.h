#pragma once

#include "platform/displays/ExtraBrightnessHardware.h"

#include <QHash>

namespace talvorn::platform {

// A built-in screen with the headroom, tables and battery a test sets; every table write is kept.
class FakeExtraBrightnessHardware final : public ExtraBrightnessHardware {
public:
    std::optional<HeadroomScreen> screen;
    QHash<quint32, TransferTables> tables;
    std::optional<Power> reading = Power{};
    QList<std::pair<quint32, TransferTables>> writes;

    std::optional<HeadroomScreen> headroomScreen() const override { return screen; }
    std::optional<TransferTables> readTables(quint32 displayID) const override {
        if (!tables.contains(displayID))
            return std::nullopt;
        return tables.value(displayID);
    }
    bool writeTables(quint32 displayID, const TransferTables& written) override {
        writes.append({displayID, written});
        tables.insert(displayID, written);
        return true;
    }
    std::optional<Power> power() const override { return reading; }
};

} // namespace talvorn::platform
