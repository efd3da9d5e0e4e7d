/*
 * Plays back screen, table and power values that tests set, and records what is written and drawn.
 * Written tables replace the stored ones, so a later read returns them, while `writes` keeps the
 * full history. A shown window and the test share one record: the window owns it and this class
 * only observes it, which is how window() can tell that the window is gone.
 */
#pragma once

#include "platform/displays/ExtraBrightnessHardware.h"

#include <QHash>

#include <memory>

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
        // Asks first because value() alone would return default tables for an unknown display,
        // which a caller could not tell from real ones.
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

    // The window shown now (none once it was destroyed): on which display, and every gain drawn.
    struct ShownWindow {
        quint32 displayID = 0;
        QList<double> frames;
    };
    std::shared_ptr<ShownWindow> window() const { return m_window.lock(); }
    int windowsShown = 0;

    std::unique_ptr<PixelWindow> showPixelWindow(quint32 displayID) override {
        ++windowsShown;
        auto shown = std::make_shared<ShownWindow>(ShownWindow{displayID, {}});
        // Must come before the move below, which empties `shown`. A second window takes this place
        // even while the first still exists.
        m_window = shown;
        return std::make_unique<Window>(std::move(shown));
    }

private:
    class Window final : public PixelWindow {
    public:
        explicit Window(std::shared_ptr<ShownWindow> shown) : m_shown(std::move(shown)) {}
        void render(double gain) override { m_shown->frames.append(gain); }

    private:
        // The owning reference: once the window is destroyed, window() returns null, unless a test
        // still holds the pointer it got earlier.
        std::shared_ptr<ShownWindow> m_shown;
    };
    std::weak_ptr<ShownWindow> m_window;
};

} // namespace talvorn::platform
