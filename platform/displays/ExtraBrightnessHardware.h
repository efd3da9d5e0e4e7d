#pragma once

#include <QList>

#include <optional>

namespace talvorn::platform {

// The built-in screen's HDR headroom, its colour transfer tables and the battery, as extra brightness
// uses them. Main thread.
class ExtraBrightnessHardware {
public:
    // The first built-in display whose potential headroom exceeds 1.01, with the headroom granted now.
    struct HeadroomScreen {
        quint32 displayID = 0;
        double potentialHeadroom = 1;
        double currentHeadroom = 1;
    };
    struct TransferTables {
        QList<float> red;
        QList<float> green;
        QList<float> blue;
        friend bool operator==(const TransferTables&, const TransferTables&) = default;
    };
    struct Power {
        // None where no battery reports a charge.
        std::optional<int> batteryPercent;
        bool onACPower = false;
    };

    virtual ~ExtraBrightnessHardware() = default;

    virtual std::optional<HeadroomScreen> headroomScreen() const = 0;
    // None when the display's tables cannot be read.
    virtual std::optional<TransferTables> readTables(quint32 displayID) const = 0;
    virtual bool writeTables(quint32 displayID, const TransferTables& tables) = 0;
    // None when the power sources cannot be read at all.
    virtual std::optional<Power> power() const = 0;
};

// An X11 desktop composes no extended dynamic range and the backlight stops at its maximum: no
// screen has headroom, so extra brightness never switches on here and touches no table.
class ExtraBrightnessHardwareX11 final : public ExtraBrightnessHardware {
public:
    std::optional<HeadroomScreen> headroomScreen() const override { return std::nullopt; }
    std::optional<TransferTables> readTables(quint32) const override { return std::nullopt; }
    bool writeTables(quint32, const TransferTables&) override { return false; }
    std::optional<Power> power() const override { return std::nullopt; }
};

} // namespace talvorn::platform
