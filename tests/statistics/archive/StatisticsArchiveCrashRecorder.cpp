// Records the statistics archive on a virtual clock and saves after every closed point, for the crash
// tests that kill it. Before each save it prints "inflight <count>", after it "acked <count>".
//   recorder <folder> <step name or "none"> <save at which to stop at that step>
#include "TALVORN/statistics/archive/StatisticsArchiveReducer.h"
#include "TALVORN/statistics/archive/StatisticsArchiveStore.h"

#include <QCoreApplication>
#include <QTimeZone>
#include <csignal>
#include <cstdio>
#include <cstdlib>

using namespace talvorn;

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    if (argc != 4) {
        std::fprintf(stderr, "usage: recorder <folder> <step> <save>\n");
        return 2;
    }
    const QString wanted = QString::fromLatin1(argv[2]);
    const int stopAt = std::atoi(argv[3]);
    int saveNumber = 0;
    StatisticsArchiveStore store;
    store.setStepHook([&](LocalHistoryStore::Step step) {
        if (saveNumber == stopAt && LocalHistoryStore::stepName(step) == wanted)
            std::raise(SIGKILL);
    });
    const auto bookmark = LocalHistoryStore::makeBookmark(QString::fromLocal8Bit(argv[1]));
    if (!bookmark)
        return 1;
    auto opened = store.openFolderNow(*bookmark);
    if (!opened)
        return 1;
    QList<StatisticsArchivePoint> points = *opened;
    // Continue after the last saved point, so every run adds to what the previous one left.
    QDateTime wall = points.isEmpty() ? QDateTime(QDate(2026, 1, 1), QTime(0, 0, 1), QTimeZone::utc())
                                      : points.last().start.addSecs(300 + 1);
    double uptime = 100;
    StatisticsArchiveReducer reducer;
    StatisticsArchiveSample sample;
    sample.network = QStringLiteral("2:eth0");
    for (int i = 0; i < 100'000; ++i) {
        wall = wall.addSecs(10);
        uptime += 10;
        sample.capturedAt = wall;
        sample[StatisticsArchiveMetric::cpu] = double(i % 100);
        sample[StatisticsArchiveMetric::fan] = 1000.0 + i % 7;
        const QList<StatisticsArchivePoint> closed = reducer.fold(sample, uptime, 30);
        if (closed.isEmpty())
            continue;
        points.append(closed);
        // A cap as the controller's, smaller so that the many runs stay quick.
        if (points.size() > 300)
            points.remove(0, points.size() - 200);
        ++saveNumber;
        std::printf("inflight %lld\n", static_cast<long long>(points.size()));
        std::fflush(stdout);
        if (!store.saveNow(points))
            return 1;
        std::printf("acked %lld\n", static_cast<long long>(points.size()));
        std::fflush(stdout);
    }
    return 0;
}
