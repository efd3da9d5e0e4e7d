// Records the statistics archive on a virtual clock and saves after every closed point, for the crash
// tests that kill it. Before each save it prints "inflight <count> <digest>", after it "acked <count>
// <digest>" (the points it holds, tests/statistics/archive/ArchiveDigest.h).
//   recorder <folder> <step name or "none"> <save from which to stop at that step> <journal bound> <cap>
// Each run continues after the last saved point; beyond the cap, the oldest points go as the
// controller's retention drops them.
#include "TALVORN/statistics/archive/StatisticsArchiveReducer.h"
#include "TALVORN/statistics/archive/StatisticsArchiveStore.h"
#include "tests/statistics/archive/ArchiveDigest.h"

#include <QCoreApplication>
#include <QTimeZone>
#include <csignal>
#include <cstdio>
#include <cstdlib>

using namespace talvorn;

namespace {

void announce(const char* what, const QList<StatisticsArchivePoint>& points) {
    std::printf("%s %lld %s\n", what, static_cast<long long>(points.size()), testing::archiveDigest(points).constData());
    std::fflush(stdout);
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    if (argc != 6) {
        std::fprintf(stderr, "usage: recorder <folder> <step> <save> <journal bound> <cap>\n");
        return 2;
    }
    const QString wanted = QString::fromLatin1(argv[2]);
    const int stopFrom = std::atoi(argv[3]);
    const qsizetype cap = std::atoll(argv[5]);
    int saveNumber = 0;
    StatisticsArchiveStore store(std::atoll(argv[4]));
    store.setStepHook([&](LocalHistoryStore::Step step) {
        if (saveNumber >= stopFrom && LocalHistoryStore::stepName(step) == wanted)
            std::raise(SIGKILL);
    });
    const auto bookmark = LocalHistoryStore::makeBookmark(QString::fromLocal8Bit(argv[1]));
    if (!bookmark)
        return 1;
    auto opened = store.openFolderNow(*bookmark);
    if (!opened)
        return 1;
    QList<StatisticsArchivePoint> points = *opened;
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
        if (points.size() > cap)
            points.remove(0, points.size() - cap);
        ++saveNumber;
        announce("inflight", points);
        if (!store.saveNow(points))
            return 1;
        announce("acked", points);
    }
    return 0;
}
