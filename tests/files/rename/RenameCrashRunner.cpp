// The process the batch rename crash tests kill: it renames every file of a folder with the prefix
// "new-" through the real engine and record, or undoes the last record, saying "READY" on its output
// just before the work starts so the test can time its kill from there.
#include "TALVORN/files/rename/BatchRenameEngine.h"

#include <QCoreApplication>
#include <QDir>

#include <cstdio>

using namespace talvorn::files;

int main(int argc, char** argv) {
    QCoreApplication application(argc, argv);
    if (argc != 4)
        return 2;
    const QString folder = QString::fromLocal8Bit(argv[1]);
    const QString record = QString::fromLocal8Bit(argv[2]);
    const QByteArray mode = argv[3];
    BatchRenameEngine engine(RenameRecordStore(record), std::make_unique<SystemRenameFiles>());
    if (mode == "apply") {
        QStringList paths;
        for (const QString& name : QDir(folder).entryList(QDir::Files, QDir::Name))
            paths.append(folder + QLatin1Char('/') + name);
        RenameOptions options;
        options.prefix = QStringLiteral("new-");
        const auto preview = engine.preview(paths, options);
        if (!preview) {
            std::printf("FAILED %s\n", qPrintable(preview.error().message));
            return 1;
        }
        std::printf("READY\n");
        std::fflush(stdout);
        const auto applied = engine.apply(*preview);
        std::printf("%s\n", applied ? "DONE" : qPrintable(applied.error().message));
        return applied ? 0 : 1;
    }
    if (mode == "undo") {
        const auto loaded = engine.loadRecord();
        if (!loaded || !*loaded) {
            std::printf("NONE\n");
            return loaded ? 0 : 1;
        }
        std::printf("READY\n");
        std::fflush(stdout);
        const auto undone = engine.undo(**loaded);
        std::printf("%s\n", undone ? "DONE" : qPrintable(undone.error().message));
        return undone ? 0 : 1;
    }
    return 2;
}
