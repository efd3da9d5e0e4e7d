#pragma once

#include "TALVORN/extras/processes/ProcessController.h"

#include <QAbstractTableModel>
#include <QIcon>
#include <functional>

namespace talvorn {

// The rows the processes window shows, already filtered and sorted, as six columns: "Process" (icon and
// name), "PID", "CPU", "Memory", "Disk Read" and "Disk Write". Main thread.
class ProcessTableModel final : public QAbstractTableModel {
public:
    using Icon = std::function<std::optional<QIcon>(const ProcessIdentity&)>;
    enum Column { process, pid, cpu, memory, read, write, columnCount_ };

    explicit ProcessTableModel(Icon icon, QObject* parent = nullptr);

    void setRows(QList<ProcessMetric> rows);
    const QList<ProcessMetric>& rows() const { return m_rows; }
    // The icons were looked up anew.
    void iconsChanged();

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

private:
    Icon m_icon;
    QList<ProcessMetric> m_rows;
};

} // namespace talvorn
