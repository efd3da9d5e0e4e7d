// Saves a battery history and kills itself at a named step of the save, for the crash tests.
//   writer <folder> <step name> <points>
#include "TALVORN/power/battery/BatteryHistoryArchive.h"
#include "TALVORN/power/battery/BatteryHistoryFile.h"

#include <QCoreApplication>
#include <csignal>
#include <cstdio>

using namespace talvorn;

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    if (argc != 4) {
        std::fprintf(stderr, "usage: writer <folder> <step> <points>\n");
        return 2;
    }
    const QString wanted = QString::fromLatin1(argv[2]);
    BatteryHistoryArchive store;
    store.setStepHook([wanted](LocalHistoryStore::Step step) {
        // SIGKILL can't be caught, so no destructor or buffer flush runs after the named step. A
        // name that matches no step never fires, and the save then runs to its end.
        if (LocalHistoryStore::stepName(step) == wanted)
            std::raise(SIGKILL);
    });
    const auto bookmark = LocalHistoryStore::makeBookmark(QString::fromLocal8Bit(argv[1]));
    if (!bookmark)
        return 1;
    if (!store.openFolderNow(*bookmark))
        return 1;
    QList<BatteryHistoryPoint> points;
    const QDateTime start(QDate(2026, 1, 1), QTime(0, 0), Qt::UTC);
    const QUuid segment = QUuid::createUuid();
    // Points lie 300 seconds apart in one segment. The percentage stays within 0 to 100: point 100
    // gets 100 and point 101 starts again at 0.
    for (int i = 0; i < std::atoi(argv[3]); ++i) {
        BatterySnapshot sample;
        sample.capturedAt = start.addSecs(i * 300);
        sample.percentage = i % 101;
        points.append(BatteryHistoryPoint{sample, segment});
    }
    // Exit code 0 therefore means the save finished without reaching the named step.
    return store.saveNow(points) ? 0 : 1;
}
