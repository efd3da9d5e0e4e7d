#pragma once

#include "shared/BatterySnapshot.h"

#include <QObject>
#include <memory>
#include <optional>

namespace talvorn {

class BatteryReadCoordinator;

// Reads the shared battery reading for a page without ever waiting on it: a read can take seconds when
// UPower stalls (each of its calls is bounded, not short). Requests run on Qt's shared thread pool, one
// read at a time; a request made while a read runs is answered by one more read after it, however many
// were made. The answer arrives on the main thread through `readingArrived`, never from within
// `request`. Destroying the reader never waits for a read under way: the read keeps the coordinator
// alive and its answer goes nowhere. Main thread.
class AsyncBatteryReader final : public QObject {
    Q_OBJECT

public:
    explicit AsyncBatteryReader(std::shared_ptr<BatteryReadCoordinator> readings, QObject* parent = nullptr);
    ~AsyncBatteryReader() override;

    // Asks for a reading at most `maxAge` seconds old (the coordinator's cache answers a younger one).
    void request(double maxAge);
    bool isReading() const { return m_reading; }

signals:
    void readingArrived(const talvorn::BatterySnapshot& snapshot);

private:
    void start(double maxAge);

    std::shared_ptr<BatteryReadCoordinator> m_readings;
    bool m_reading = false;
    std::optional<double> m_queued;
    // Tells a read that finishes after this object went to drop its answer.
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};

} // namespace talvorn
