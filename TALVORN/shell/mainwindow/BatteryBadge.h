#pragma once

#include <QPointer>
#include <QString>
#include <QWidget>
#include <optional>

namespace talvorn {

class BadgeText;
class BatteryController;

// The battery badge of the sidebar: the charge in percent ("82%") while the Battery module is on and
// its reading knows the charge; nothing otherwise. Follows the controller at once. Main thread only.
class BatteryBadge final : public QWidget {
    Q_OBJECT

public:
    explicit BatteryBadge(BatteryController& battery, QWidget* parent = nullptr);

    // What the badge says now; none while it shows nothing.
    static std::optional<QString> text(const BatteryController& battery);
    QString text() const;
    void refresh();

private:
    QPointer<BatteryController> m_battery;
    BadgeText* m_text;
};

} // namespace talvorn
