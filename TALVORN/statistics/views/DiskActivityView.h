#pragma once

#include <QGroupBox>
#include <QList>
#include <QString>
#include <optional>
#include <utility>

class QComboBox;
class QLabel;
class QToolButton;

namespace talvorn {

class StatisticsController;
class StatisticsHistoryChart;

// The dashboard's "Disk Activity" card: one physical disk the user picks, its read and write rates now,
// its recent history and its driver totals, with notes about disks that could not be identified or
// listed. Reads everything from the statistics controller and changes only its disk selection.
// Main thread.
class DiskActivityView final : public QGroupBox {
public:
    explicit DiskActivityView(StatisticsController& controller, QWidget* parent = nullptr);

    // The texts the card shows now, for tests and assistive checks.
    QStringList shownTexts() const;
    QComboBox* picker() const { return m_picker; }

private:
    void refresh();

    StatisticsController& m_controller;
    bool m_updating = false;
    // What the picker lists (title, disk id), so it is filled again only when that changes: refilling
    // it every second lays the card out again for nothing.
    QList<std::pair<QString, QString>> m_pickerItems;
    // The minute "Last measured" shows; the local time is looked up once a minute, not every second.
    std::optional<qint64> m_measuredMinute;
    QComboBox* m_picker = nullptr;
    QWidget* m_rates = nullptr;
    QLabel* m_read = nullptr;
    QLabel* m_write = nullptr;
    StatisticsHistoryChart* m_chart = nullptr;
    QLabel* m_note = nullptr;
    QToolButton* m_totalsToggle = nullptr;
    QLabel* m_totals = nullptr;
    QLabel* m_state = nullptr;
    QLabel* m_unclassified = nullptr;
    QLabel* m_truncated = nullptr;
    QLabel* m_measured = nullptr;
};

} // namespace talvorn
