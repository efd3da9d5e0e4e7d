#pragma once

#include "TALVORN/vocabulary/ProcessMetric.h"

#include <QList>
#include <QObject>

namespace talvorn {

// The process list as the statistics see it: they tell it whether they are on, asleep and how fast they
// read, and their menu-bar lists of the busiest processes read its rows while they are on screen. The
// extras' process list implements it and the shell hands it to the statistics, so they need nothing
// else of the extras. Main thread: every call and the signals.
class ProcessListing : public QObject {
    Q_OBJECT

public:
    using QObject::QObject;

    // The statistics module's state; while off the rows are cleared, while asleep the last rows stay,
    // frozen. Intervals below two seconds read every two seconds.
    virtual void configure(bool enabled, bool sleeping, qint64 intervalSeconds) = 0;
    // A menu-bar list of the busiest processes is on screen or not; rows are read only while one is.
    virtual void setVisible(bool visible) = 0;
    // Whether the list is reading processes now.
    virtual bool isRunning() const = 0;
    // One row per process, from the latest read.
    virtual const QList<ProcessMetric>& rows() const = 0;

Q_SIGNALS:
    void rowsChanged();
    void runningChanged(bool running);
};

} // namespace talvorn
