#pragma once

#include "TALVORN/vocabulary/ProcessListing.h"

#include <QList>
#include <QPointer>
#include <QWidget>

namespace talvorn {

class KitText;
class ProcessIcons;

// The few processes using the most processor time, memory or disk throughput, from the process
// list's rows. While the list is on screen it tells the list it is visible, so the
// process table is read only while somebody looks. Main thread.
class TopProcesses final : public QWidget {
    Q_OBJECT

public:
    // `byDisk` wins over `byMemory`; with neither the list ranks by processor share. Each row shows its
    // application's icon from `icons`, and the gear for a process of no known application or while
    // `icons` is null.
    TopProcesses(ProcessListing& processes, bool byMemory, bool byDisk, int limit, ProcessIcons* icons = nullptr,
                 QWidget* parent = nullptr);
    ~TopProcesses() override;

    // The rows chosen from the controller's: filtered, ranked highest first (stable) and cut to the limit.
    static QList<ProcessMetric> chosen(const QList<ProcessMetric>& rows, bool byMemory, bool byDisk, int limit);
    // The message shown instead of rows; empty when there are rows.
    QString message() const;
    // The shown rows' names and values, in order.
    QList<std::pair<QString, QString>> shownRows() const;
    // Whether each shown row draws its application's icon (false: the gear), in order.
    QList<bool> shownIcons() const;

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    struct Row;
    void refresh();
    QString valueText(const ProcessMetric& metric) const;

    ProcessListing& m_processes;
    bool m_byMemory;
    bool m_byDisk;
    int m_limit;
    // Owned by whoever opened the list, which may let it go first.
    QPointer<ProcessIcons> m_icons;
    KitText* m_message = nullptr;
    QList<Row*> m_rows;
};

} // namespace talvorn
