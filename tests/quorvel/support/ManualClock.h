#pragma once

#include "Quorvel/HelperClock.h"
#include "Quorvel/Sleeper.h"

#include <QDateTime>
#include <cmath>
#include <functional>
#include <map>

namespace quorvel::testing {

// A virtual clock for the helper's tests: continuous time, uptime and the wall clock move together when
// the test advances them; waits end in order as time passes them. The continuous clock can be made
// unreadable (not a number) or set back.
class ManualClock final : public HelperClock, public Sleeper {
public:
    explicit ManualClock(double start = 1000.0)
        : m_continuous(start) {}

    double continuous() override { return m_broken ? std::nan("") : m_continuous; }
    double uptime() override { return m_continuous; }
    QDateTime now() override { return m_wallBase.addMSecs(qint64(std::llround(m_continuous * 1000.0))); }

    void after(double seconds, std::function<void(bool)> done) override {
        m_waits.emplace(m_continuous + seconds, std::move(done));
    }

    // Moves time forward, ending every wait due on the way in order.
    void advance(double seconds) {
        const double end = m_continuous + seconds;
        while (!m_waits.empty() && m_waits.begin()->first <= end + 1e-9) {
            auto wait = m_waits.extract(m_waits.begin());
            m_continuous = std::max(m_continuous, wait.key());
            wait.mapped()(true);
        }
        m_continuous = end;
    }
    void setContinuous(double value) { m_continuous = value; }
    void setBroken(bool broken) { m_broken = broken; }
    size_t pendingWaits() const { return m_waits.size(); }

private:
    double m_continuous;
    bool m_broken = false;
    QDateTime m_wallBase = QDateTime(QDate(2026, 3, 1), QTime(8, 0), Qt::UTC);
    std::multimap<double, std::function<void(bool)>> m_waits;
};

} // namespace quorvel::testing
