#pragma once

#include "shared/BatterySnapshot.h"

#include <QWidget>
#include <optional>

namespace talvorn {

// The battery's charge in the open island's header: the percentage (red at 20 % or less on battery),
// a green bolt while charging or on the adapter, and the time left as its tooltip. Hidden without a
// battery that reports a percentage.
class IslandBatteryPill final : public QWidget {
public:
    explicit IslandBatteryPill(QWidget* parent = nullptr);

    void setSnapshot(const std::optional<BatterySnapshot>& snapshot);
    // What the pill shows; none while it is hidden.
    std::optional<QString> text() const;
    bool showsBolt() const;
    bool isLow() const;
    static QString tooltipFor(std::optional<int> minutesRemaining);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    std::optional<BatterySnapshot> m_snapshot;
};

} // namespace talvorn
