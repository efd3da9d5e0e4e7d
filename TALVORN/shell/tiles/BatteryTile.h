#pragma once

#include "TALVORN/vocabulary/MonitoringState.h"

#include "shared/BatterySnapshot.h"

#include <QAbstractButton>
#include <QPointer>
#include <optional>

class QHBoxLayout;

namespace talvorn {

class BatteryController;

// The Battery control tile: the charge with a battery symbol of its level and the one-line state. The
// whole tile is one button that opens the Battery page. Holds no state; follows the controller's
// readings and its switch. Main thread only.
class BatteryTile final : public QAbstractButton {
    Q_OBJECT

public:
    // What the tile shows, read from the controller.
    struct Reading {
        bool enabled = false;
        std::optional<BatterySnapshot> snapshot;
        // The controller's own state: with no snapshot, whether a read is still to come or came back
        // with nothing.
        MonitoringState state = MonitoringState::waiting;
    };
    // The figure: value, unit and caption.
    struct Figure {
        QString value;
        std::optional<QString> unit;
        QString caption;
        friend bool operator==(const Figure&, const Figure&) = default;
    };

    // Without a controller (a platform without power facilities) the tile reads as off.
    explicit BatteryTile(BatteryController* battery, QWidget* parent = nullptr);

    static QString symbol(const std::optional<BatterySnapshot>& snapshot);
    // "81 percent", or "unavailable" without a percentage.
    static QString spokenCharge(const std::optional<BatterySnapshot>& snapshot);
    static Figure figure(const Reading& reading);

    void showReading(const Reading& reading);
    const Figure& shownFigure() const { return m_figure; }
    QString shownSymbol() const { return m_symbol; }

protected:
    void paintEvent(QPaintEvent*) override {}

private:
    void refresh();

    QPointer<BatteryController> m_battery;
    QHBoxLayout* m_row;
    QWidget* m_content = nullptr;
    Figure m_figure;
    QString m_symbol;
};

} // namespace talvorn
