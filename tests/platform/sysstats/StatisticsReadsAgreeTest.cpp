// The readers on this machine, side by side with the tools people check them against: free, df, ip
// and vmstat. A tool that is not installed skips its comparison; the readers' own parsing is tested
// on fixtures elsewhere.
#include "platform/sysstats/StatisticsReadsLinux.h"

#include <QFile>
#include <QHash>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <cmath>
#include <cstdlib>
#include <gtest/gtest.h>
#include <vector>

namespace talvorn::platform {
namespace {

// Gives what the program printed, or nothing when it is missing, cannot start, runs past twenty
// seconds, crashes or exits with an error. Callers cannot tell these cases apart.
std::optional<QString> run(const QString& program, const QStringList& arguments) {
    if (QStandardPaths::findExecutable(program).isEmpty())
        return std::nullopt;
    QProcess process;
    // This list replaces the whole environment, so PATH has to be handed on. The C locale keeps
    // titles such as "Mem:" and the column headings in the form the parsers look for.
    process.setEnvironment({QStringLiteral("LC_ALL=C"), QStringLiteral("PATH=") + qEnvironmentVariable("PATH")});
    process.start(program, arguments);
    if (!process.waitForFinished(20000) || process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0)
        return std::nullopt;
    return QString::fromUtf8(process.readAllStandardOutput());
}

// Skipping empty parts matters for right-aligned output: leading blanks would otherwise add an
// empty first field and shift each index by one.
QStringList fields(const QString& line) {
    return line.split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts);
}

// "Mem:" or "Swap:" row of `free -b`: total and used.
std::optional<std::pair<quint64, quint64>> freeRow(const QString& output, const QString& title) {
    for (const QString& line : output.split(QLatin1Char('\n'))) {
        const QStringList f = fields(line);
        // A row "Swap: 4096 1024 3072" gives {4096, 1024}. The length check comes first, so a
        // cut-off row is passed over instead of indexed out of range.
        if (f.size() >= 3 && f[0] == title)
            return std::pair{f[1].toULongLong(), f[2].toULongLong()};
    }
    return std::nullopt;
}

// Received and sent bytes by interface name, from `ip -s -o link`.
QHash<QString, std::pair<quint64, quint64>> ipCounters() {
    QHash<QString, std::pair<quint64, quint64>> counters;
    const auto output = run(QStringLiteral("ip"), {QStringLiteral("-s"), QStringLiteral("-o"), QStringLiteral("link")});
    // An empty table stands for a failed run as well as for no matching row; the caller skips its
    // comparison on either.
    if (!output)
        return counters;
    // With -o, ip joins an interface's lines with backslashes, so the byte count is the first
    // number after the backslash that ends the RX or TX heading. The name stops at "@" or ":",
    // which makes "eth0@if5" count as eth0.
    static const QRegularExpression row(
        QStringLiteral("^\\d+: ([^:@ ]+)[@:].*RX:[^\\\\]*\\\\\\s+(\\d+) .*TX:[^\\\\]*\\\\\\s+(\\d+) "));
    for (const QString& line : output->split(QLatin1Char('\n'))) {
        const auto match = row.match(line);
        if (match.hasMatch())
            counters.insert(match.captured(1), {match.captured(2).toULongLong(), match.captured(3).toULongLong()});
    }
    return counters;
}

// The readers leave zram out of swap while free counts it, so the two differ by design there. An
// unreadable table also answers true, which skips the comparison instead of failing it.
bool zramSwap() {
    QFile swaps(QStringLiteral("/proc/swaps"));
    return !swaps.open(QIODevice::ReadOnly) || swaps.readAll().contains("/dev/zram");
}

TEST(StatisticsReadsAgreeTest, MemoryVolumesAndInterfacesMatchFreeDfAndIp) {
    StatisticsReadsLinux reads;

    if (const auto free = run(QStringLiteral("free"), {QStringLiteral("-b")})) {
        const auto memory = reads.readMemoryMetrics();
        ASSERT_TRUE(memory);
        const auto mem = freeRow(*free, QStringLiteral("Mem:"));
        ASSERT_TRUE(mem) << free->toStdString();
        EXPECT_EQ(memory->physical, mem->first);
        // The dashboard's memory caption: used can read up to 10 % of physical memory from free's.
        const double apart = std::abs(double(memory->used()) - double(mem->second));
        // On a machine with 16 GB, the two may lie up to 1.6 GB apart in either direction.
        EXPECT_LE(apart, 0.10 * double(memory->physical)) << memory->used() << " against free's " << mem->second;
        const auto swap = freeRow(*free, QStringLiteral("Swap:"));
        ASSERT_TRUE(swap);
        if (!zramSwap()) {
            // Without swap free prints 0, so an absent value is compared as 0.
            EXPECT_EQ(memory->swapTotal.value_or(0), swap->first);
            EXPECT_EQ(memory->swap.value_or(0), swap->second);
        }
    }

    if (QStandardPaths::findExecutable(QStringLiteral("df")).isEmpty()) {
        // Unlike the other tools, a missing df fails the test instead of skipping the comparison.
        ADD_FAILURE() << "df is part of coreutils and always installed";
    } else {
        const auto volumes = reads.readVolumes();
        ASSERT_TRUE(volumes);
        for (const VolumeMetrics& volume : *volumes) {
            // -B1 asks for plain bytes. Only the size is compared, since free space can change
            // between the two readings.
            const auto df = run(QStringLiteral("df"), {QStringLiteral("-B1"), QStringLiteral("--output=size"), volume.path});
            ASSERT_TRUE(df) << volume.path.toStdString();
            const QStringList lines = df->split(QLatin1Char('\n'), Qt::SkipEmptyParts);
            // One heading and one size; any other shape would make the index below read the wrong
            // line.
            ASSERT_EQ(lines.size(), 2) << df->toStdString();
            EXPECT_EQ(volume.total, lines[1].trimmed().toULongLong()) << volume.path.toStdString();
        }
    }

    // Traffic goes on while the test runs, so equality cannot be asked for. The counters grow, so
    // our reading must lie between two ip runs: 1000 before and 1500 after admit 1200. Moving our
    // read outside the pair breaks the bounds.
    const auto before = ipCounters();
    const auto interfaces = reads.readNetworkCounters();
    const auto after = ipCounters();
    if (before.isEmpty() || after.isEmpty())
        return;
    ASSERT_TRUE(interfaces);
    for (const NetworkCounter& counter : *interfaces) {
        // An interface that came or went between the runs has no pair of bounds.
        if (!before.contains(counter.name) || !after.contains(counter.name))
            continue;
        SCOPED_TRACE(counter.name.toStdString());
        EXPECT_LE(before[counter.name].first, counter.received);
        EXPECT_LE(counter.received, after[counter.name].first);
        EXPECT_LE(before[counter.name].second, counter.sent);
        EXPECT_LE(counter.sent, after[counter.name].second);
    }
}

// Ticks spent between two readings, added over the processors both lists hold. With busy set, idle
// ticks are left out: user 10, system 5 and idle 85 give 15 instead of 100.
quint64 sum(const QList<CPUTicks>& from, const QList<CPUTicks>& to, bool busy) {
    quint64 total = 0;
    for (qsizetype i = 0; i < std::min(from.size(), to.size()); ++i) {
        // Unsigned 32-bit subtraction stays right across one wrap of the counter: from 4294967290
        // to 5 is 11. The sum is widened to 64 bits so that many processors cannot overflow it.
        const quint32 user = to[i].user - from[i].user;
        const quint32 nice = to[i].nice - from[i].nice;
        const quint32 system = to[i].system - from[i].system;
        const quint32 idle = to[i].idle - from[i].idle;
        total += quint64(user) + nice + system + (busy ? 0 : idle);
    }
    return total;
}

// vmstat prints its since-boot line at once and the 5-second line at its end: the ticks are read as
// each line arrives, so both measure the same five seconds. vmstat rounds each column and our read
// lands a moment after its line on a busy machine, so a comparison may miss by chance once; a wrong
// reading of the ticks misses every time.
struct BusyComparison {
    double ours = 0;
    double theirs = 0;
};

// Runs vmstat once and gives both busy shares in percent. Output of an unexpected shape records a
// failure here before returning nothing.
std::optional<BusyComparison> compareBusyOverFiveSeconds() {
    StatisticsReadsLinux reads;
    QProcess vmstat;
    vmstat.setEnvironment({QStringLiteral("LC_ALL=C"), QStringLiteral("PATH=") + qEnvironmentVariable("PATH")});
    vmstat.start(QStringLiteral("vmstat"), {QStringLiteral("5"), QStringLiteral("2")});
    if (!vmstat.waitForStarted())
        return std::nullopt;
    QStringList lines;
    std::optional<QList<CPUTicks>> first;
    std::optional<QList<CPUTicks>> last;
    QByteArray pending;
    // Four lines are expected: two of headings, the since-boot line and the five-second line. The
    // ten-second wait is longer than vmstat's interval, so a timeout means it has stalled.
    while (lines.size() < 4 && vmstat.waitForReadyRead(10000)) {
        // A chunk may end in the middle of a line; the rest stays in pending until its newline
        // arrives, so only whole lines are counted.
        pending += vmstat.readAllStandardOutput();
        while (pending.contains('\n')) {
            const qsizetype end = pending.indexOf('\n');
            lines.append(QString::fromUtf8(pending.left(end)));
            pending.remove(0, end + 1);
            if (lines.size() == 3)
                first = reads.readProcessorTicks();
            else if (lines.size() == 4)
                last = reads.readProcessorTicks();
        }
    }
    vmstat.waitForFinished(5000);
    if (lines.size() != 4 || !first || !last) {
        ADD_FAILURE() << "vmstat printed: " << lines.join(QLatin1Char('\n')).toStdString();
        return std::nullopt;
    }
    const QStringList header = fields(lines[1]);
    const QStringList values = fields(lines[3]);
    // Columns are found by heading, not by position, so extra columns do no harm as long as both
    // rows have the same number of fields.
    const qsizetype idleColumn = header.indexOf(QStringLiteral("id"));
    const qsizetype waitColumn = header.indexOf(QStringLiteral("wa"));
    const quint64 all = sum(*first, *last, false);
    // Also keeps the code below from indexing past the row and from dividing by zero when no tick
    // passed.
    if (idleColumn < 0 || waitColumn < 0 || values.size() != header.size() || all == 0) {
        ADD_FAILURE() << "vmstat printed: " << lines.join(QLatin1Char('\n')).toStdString();
        return std::nullopt;
    }
    // Waiting for I/O counts as not busy on vmstat's side: id 80 and wa 5 leave 15, to be held
    // against 15 busy ticks of 100.
    return BusyComparison{100.0 * double(sum(*first, *last, true)) / double(all),
                          100.0 - values[idleColumn].toDouble() - values[waitColumn].toDouble()};
}

TEST(StatisticsReadsAgreeTest, BusyProcessorOverFiveSecondsMatchesVmstat) {
    if (QStandardPaths::findExecutable(QStringLiteral("vmstat")).isEmpty())
        GTEST_SKIP() << "vmstat (procps) is not installed";
    std::vector<BusyComparison> misses;
    for (int attempt = 0; attempt < 3; ++attempt) {
        const std::optional<BusyComparison> comparison = compareBusyOverFiveSeconds();
        ASSERT_TRUE(comparison);
        // The margin is two percentage points, not two percent of the value: 15 against 17 agrees.
        // One agreeing attempt passes the test, and earlier misses are dropped unreported.
        if (std::abs(comparison->ours - comparison->theirs) <= 2.0)
            return;
        misses.push_back(*comparison);
    }
    for (const BusyComparison& miss : misses)
        ADD_FAILURE() << "busy " << miss.ours << " % against vmstat's " << miss.theirs << " %";
}

} // namespace
} // namespace talvorn::platform
