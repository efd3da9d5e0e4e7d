#pragma once

#include <QString>
#include <QWidget>
#include <functional>

namespace talvorn {

class AIUsageController;
class KitPicker;
class KitSegmentedControl;
class KitText;
class V3OptionRow;

// Every setting of the AI usage tool that is no price or service: where the numbers come from, the
// meter, the alert, the interval, the status pages, the user's prices and turning the tool off. The
// controls show the published settings, so a refused change springs back.
class AIUsageOptionsSheet final : public QWidget {
    Q_OBJECT
public:
    struct Actions {
        // Puts the Prices sheet in this sheet's place.
        std::function<void()> openPrices;
        // Closes the sheet.
        std::function<void()> close;
    };
    AIUsageOptionsSheet(AIUsageController& usage, Actions actions, QWidget* parent = nullptr);

    // "3 set. They win over the catalog", "The catalog's list prices are used.".
    static QString pricesHint(qsizetype count);
    // The host of the catalog the prices come from.
    static QString catalogName();

    V3OptionRow* liveCodexRow() const { return m_liveCodex; }
    KitPicker* claudePicker() const { return m_claude; }
    V3OptionRow* menuBarRow() const { return m_menuBar; }
    KitPicker* meterPicker() const { return m_meter; }
    KitPicker* alertPicker() const { return m_alert; }
    KitSegmentedControl* intervalControl() const { return m_interval; }
    V3OptionRow* statusRow() const { return m_status; }
    V3OptionRow* pricesRow() const { return m_prices; }
    QWidget* editPricesButton() const { return m_editPrices; }
    QWidget* turnOffButton() const { return m_turnOff; }

private:
    void refresh();

    AIUsageController& m_usage;
    Actions m_actions;
    V3OptionRow* m_liveCodex;
    KitPicker* m_claude;
    V3OptionRow* m_menuBar;
    KitPicker* m_meter;
    KitPicker* m_alert;
    KitSegmentedControl* m_interval;
    V3OptionRow* m_status;
    V3OptionRow* m_prices;
    QWidget* m_editPrices;
    QWidget* m_turnOff;
};

} // namespace talvorn
