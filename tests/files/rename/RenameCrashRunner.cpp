// The process the batch rename crash tests kill: it renames every file of a folder with the prefix
// "new-" through the real engine and record, or undoes the last record, saying "READY" on its output
// just before the work starts so the test can time its kill from there. A fourth argument "N" kills
// it as it begins the file after the N-th (N files done and recorded), "N+" just after the N-th
// file's rename, before the record says so.
#include "TALVORN/files/rename/BatchRenameEngine.h"
#include "tests/files/rename/SystemRenameFilesRelay.h"

#include <QCoreApplication>
#include <QDir>

#include <csignal>
#include <cstdio>

using namespace talvorn::files;

namespace {

class KilledAt final : public SystemRenameFilesRelay {
public:
    KilledAt(int after, bool beforeRecord) : m_after(after), m_beforeRecord(beforeRecord) {}
    std::expected<void, RenameError> rename(int folder, const QString& volume, const RenameEntry& entry, bool back) override {
        if (m_after >= 0 && m_done == m_after && !m_beforeRecord)
            std::raise(SIGKILL);
        auto renamed = real.rename(folder, volume, entry, back);
        ++m_done;
        if (m_after >= 0 && m_done == m_after && m_beforeRecord)
            std::raise(SIGKILL);
        return renamed;
    }

private:
    int m_after;
    bool m_beforeRecord;
    int m_done = 0;
};

} // namespace

int main(int argc, char** argv) {
    QCoreApplication application(argc, argv);
    if (argc != 4 && argc != 5)
        return 2;
    const QString folder = QString::fromLocal8Bit(argv[1]);
    const QString record = QString::fromLocal8Bit(argv[2]);
    const QByteArray mode = argv[3];
    const QByteArray killAt = argc == 5 ? QByteArray(argv[4]) : QByteArray();
    const bool beforeRecord = killAt.endsWith('+');
    const int after = killAt.isEmpty() ? -1 : QByteArray(killAt).replace('+', "").toInt();
    BatchRenameEngine engine(RenameRecordStore(record), std::make_unique<KilledAt>(after, beforeRecord));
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
