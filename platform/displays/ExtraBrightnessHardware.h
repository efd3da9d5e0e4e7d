#pragma once

#include <QList>

#include <memory>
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

    // The 2 × 2 window on the screen's top-left corner, cleared to an extended-range grey of the gain,
    // which keeps the display composing in extended range while extra brightness is on. Above every
    // window, it takes no clicks, focus or screen capture; destroying it takes it off the screen.
    class PixelWindow {
    public:
        virtual ~PixelWindow() = default;
        // Draws one frame of grey (gain, gain, gain); a frame that cannot be drawn is skipped.
        virtual void render(double gain) = 0;
    };

    virtual ~ExtraBrightnessHardware() = default;

    virtual std::optional<HeadroomScreen> headroomScreen() const = 0;
    // None when the display's tables cannot be read.
    virtual std::optional<TransferTables> readTables(quint32 displayID) const = 0;
    virtual bool writeTables(quint32 displayID, const TransferTables& tables) = 0;
    // None where the display cannot show extended range.
    virtual std::unique_ptr<PixelWindow> showPixelWindow(quint32 displayID) = 0;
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
    std::unique_ptr<PixelWindow> showPixelWindow(quint32) override { return nullptr; }
    std::optional<Power> power() const override { return std::nullopt; }
};

} // namespace talvorn::platform
