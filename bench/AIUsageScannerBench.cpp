// The AI usage log scanner on a generated 91-day home of 2,000 session logs: the first full scan,
// then the scan after one line is appended (the change watcher narrows it to that file), with the
// process's peak memory.
#include "TALVORN/automation/aiscanner/AIUsageScanner.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <cstdlib>
#include <sys/resource.h>

namespace {

using namespace talvorn;

// Generates session logs in two formats under a temporary folder and times AIUsageScanner over
// them in two ways. The line functions each return one JSON record ending in a newline; Tree
// writes 60 rounds of them to each log and keeps the byte total for the throughput figure and the
// last path for appending. The full scan makes a new scanner for every pass. The other benchmark
// keeps one scanner with its watcher, whose first scan has to come before the timed loop.
QByteArray claudeLine(int file, int n, const QDateTime& time) {
    // The numeric arg calls fill every place of the lowest marker left, so file 4 with n 7 gives
    // session s4 and the ids msg_4_7 and req_4_7, which no other line in the tree repeats.
    return QStringLiteral(R"({"parentUuid":"p","isSidechain":false,"userType":"external","cwd":"/home/ada/project%1","sessionId":"s%1","version":"2.0.14","gitBranch":"main","message":{"id":"msg_%1_%2","type":"message","role":"assistant","model":"claude-sonnet-4-5","content":[{"type":"text","text":"%3"}],"usage":{"input_tokens":12,"cache_creation_input_tokens":3000,"cache_read_input_tokens":40000,"output_tokens":700}},"requestId":"req_%1_%2","type":"assistant","uuid":"u","timestamp":"%4"})")
               .arg(file)
               .arg(n)
               .arg(QString(400, QLatin1Char('x')), time.toString(Qt::ISODateWithMs))
               .toUtf8()
           + '\n';
}

QByteArray userLine(const QDateTime& time) {
    return QStringLiteral(R"({"type":"user","message":{"role":"user","content":"%1"},"timestamp":"%2"})")
               .arg(QString(1500, QLatin1Char('y')), time.toString(Qt::ISODateWithMs))
               .toUtf8()
           + '\n';
}

QByteArray codexLine(int n, const QDateTime& time) {
    // The totals are cumulative: n 0 reports 1000 in, 1000 out and 2000 together, n 59 reports
    // 60000, 60000 and 120000. They grow only if the caller raises n from line to line.
    return QStringLiteral(R"({"timestamp":"%1","type":"event_msg","payload":{"type":"token_count","info":{"total_token_usage":{"input_tokens":%2,"cached_input_tokens":0,"output_tokens":%2,"total_tokens":%3}},"rate_limits":{"primary":{"used_percent":4.0,"window_minutes":300,"resets_at":1900000000}}}})")
               .arg(time.toString(Qt::ISODateWithMs))
               .arg(1000 * (n + 1))
               .arg(2000 * (n + 1))
               .toUtf8()
           + '\n';
}

struct Tree {
    QTemporaryDir home;
    QString appendTo;
    qint64 bytes = 0;

    Tree() {
        const QDateTime now = QDateTime::currentDateTimeUtc();
        for (int file = 0; file < 2000; ++file) {
            // 91 is odd, so the even and the odd files both reach every day from now to 90 days
            // back.
            const QDateTime day = now.addDays(-(file % 91));
            const bool claude = file % 2 == 0;
            const QString folder = claude ? home.path() + QStringLiteral("/.claude/projects/-home-ada-project%1").arg(file % 40)
                                          : home.path() + QStringLiteral("/.codex/sessions/") + day.toString(QStringLiteral("yyyy/MM/dd"));
            QDir().mkpath(folder);
            const QString path = folder + QStringLiteral("/%1.jsonl").arg(file);
            QByteArray content;
            for (int n = 0; n < 60; ++n) {
                const QDateTime at = day.addSecs(-60 * n);
                content += claude ? claudeLine(file, n, at) + userLine(at) : codexLine(n, at);
            }
            QFile out(path);
            if (!out.open(QIODevice::WriteOnly) || out.write(content) != content.size())
                std::abort();
            bytes += content.size();
            // Ends at file 1999, an odd one, so whatever is appended later has to be in
            // codexLine's form.
            appendTo = path;
        }
    }
};

long peakMiB() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    // Linux counts ru_maxrss in KiB. It is the process's highest mark and never falls, so building
    // the tree and a benchmark run earlier count too.
    return usage.ru_maxrss / 1024;
}

void AFullScanOf2000Logs(benchmark::State& state) {
    const Tree tree;
    for (auto _ : state) {
        // A new scanner carries nothing over from the pass before, so every iteration reads the
        // whole tree.
        AIUsageScanner scanner(tree.home.path(), {}, {}, QTimeZone::utc());
        benchmark::DoNotOptimize(scanner.scan(QDateTime::currentDateTimeUtc()));
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * tree.bytes);
    state.counters["peak_MiB"] = double(peakMiB());
}
BENCHMARK(AFullScanOf2000Logs)->Unit(benchmark::kMillisecond)->Iterations(3);

void OneAppendedLineAfterTheWalk(benchmark::State& state) {
    const Tree tree;
    auto watcher = std::make_shared<AIUsageLogWatcher>();
    AIUsageScanner scanner(tree.home.path(), {}, watcher, QTimeZone::utc());
    scanner.scan(QDateTime::currentDateTimeUtc());
    // Well past the 59 that ends the log, so the first appended input total, 1001000, still rises
    // above 60000.
    int n = 1000;
    qint64 opened = 0;
    for (auto _ : state) {
        state.PauseTiming();
        QFile out(tree.appendTo);
        if (!out.open(QIODevice::Append) || out.write(codexLine(n++, QDateTime::currentDateTimeUtc())) <= 0)
            std::abort();
        // Closing flushes QFile's buffer, so the line is in the file before the timed scan.
        out.close();
        state.ResumeTiming();
        benchmark::DoNotOptimize(scanner.scan(QDateTime::currentDateTimeUtc()));
        opened += scanner.lastWork().filesOpened;
    }
    // An average per scan: 50 files opened over 50 scans give 1.
    state.counters["files_opened"] = double(opened) / double(state.iterations());
    state.counters["peak_MiB"] = double(peakMiB());
}
BENCHMARK(OneAppendedLineAfterTheWalk)->Unit(benchmark::kMicrosecond)->Iterations(50);

} // namespace

BENCHMARK_MAIN();
