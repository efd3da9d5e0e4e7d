#pragma once

#include "TALVORN/statistics/core/StatisticsAlertsController.h"
#include "TALVORN/statistics/core/StatisticsController.h"
#include "TALVORN/statistics/core/StatisticsPreferencesStore.h"
#include "platform/testing/FakeContinuousClock.h"
#include "platform/testing/FakeDefaults.h"
#include "tests/statistics/StatisticsStandIns.h"
#include "tests/support/TestSupport.h"

#include <QCoreApplication>
#include <QLocale>
#include <QWidget>

namespace talvorn::statisticsviews {

// Answers each read at once with the reading the test scripted, uptime one second further each time.
class ScriptedSampler final : public StatisticsSampling {
public:
    RawStatisticsSample next;
    double uptime = 100;
    quint32 ticks = 0;

    QFuture<std::optional<RawStatisticsSample>> sample(bool, StatisticsScope, platform::HardwarePreferences,
                                                       std::shared_ptr<std::atomic_bool>) override {
        RawStatisticsSample sample = next;
        uptime += 1;
        ticks += 100;
        sample.uptime = uptime;
        sample.capturedAt = QDateTime::fromSecsSinceEpoch(1'700'000'000 + qint64(uptime), Qt::UTC);
        sample.cpu = QList<CPUTicks>{{ticks / 4, ticks / 8, ticks * 5 / 8, 0}};
        return QtFuture::makeReadyFuture(std::optional<RawStatisticsSample>(sample));
    }
};

using statisticstesting::NoLifecycle;
using statisticstesting::NoNotifications;

// A controller over a scripted sampler, in the English locale, reading only when told.
struct Statistics {
    platform::FakeContinuousClock clock;
    platform::FakeDefaults defaults;
    StatisticsPreferencesStore store{defaults};
    ScriptedSampler sampler;
    NoLifecycle monitor;
    NoNotifications notifications;
    StatisticsAlertsController alerts{notifications};
    StatisticsController controller{{store, sampler, monitor, clock, alerts, nullptr, false}};

    Statistics() {
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
        controller.setEnabled(true);
        // The first read of setEnabled.
        talvorn::testing::waitUntil([this] { return !controller.isRefreshing(); });
    }
    ~Statistics() { QLocale::setDefault(QLocale::c()); }

    // Takes `count` readings of `sampler.next`, each applied before the next.
    void read(int count = 1) {
        for (int i = 0; i < count; ++i) {
            // A read already under way took the reading scripted before.
            talvorn::testing::waitUntil([this] { return !controller.isRefreshing(); });
            const quint64 before = controller.history().isEmpty() ? 0 : controller.history().last().id;
            controller.refresh(false);
            talvorn::testing::waitUntil(
                [&] { return !controller.history().isEmpty() && controller.history().last().id > before; });
        }
    }
};

// Shows `view` at `width` and the height its content asks for, as the scrolling page gives it.
inline void fitHeight(QWidget& view, int width) {
    view.resize(width, 400);
    view.show();
    QCoreApplication::processEvents();
    const int height = view.hasHeightForWidth() ? view.heightForWidth(width) : -1;
    view.resize(width, std::max(height, view.sizeHint().height()));
    QCoreApplication::processEvents();
}

} // namespace talvorn::statisticsviews
