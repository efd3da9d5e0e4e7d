// Claude Code's account file (".claude.json"), which Claude Code and any process of the user write:
// read whole, then its "utilization" object alone.
#include "fuzz/FuzzCheck.h"
#include "TALVORN/automation/agents/ClaudeAccountFile.h"

#include <QFile>
#include <QJsonDocument>
#include <QTemporaryDir>
#include <QTimeZone>
#include <cstddef>
#include <cstdint>

using namespace talvorn;
using talvorn::fuzz::require;

// Writes the input as .claude.json in a temporary home for the readers that take a folder, then
// gives the parsed object straight to usageLanes(), without the file reader in between. The fixed
// clock keeps results that depend on the time the same from run to run.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    const QDateTime now(QDate(2025, 3, 10), QTime(12, 0), QTimeZone::utc());
    // One folder serves the whole process; each run truncates the file in it.
    static QTemporaryDir home;
    QFile file(home.path() + QStringLiteral("/.claude.json"));
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size())
        return 0;
    // Closing flushes the buffered bytes, which the readers below need because they are given only
    // the path.
    file.close();
    if (const auto read = claudeaccount::fromClaudeConfig(home.path(), now))
        require(read->first.size() <= 1, "at most one lane", bytes);
    (void)claudeaccount::savedFetchDate(home.path());
    const QList<AIUsageLane> lanes =
        claudeaccount::usageLanes(QJsonDocument::fromJson(bytes).object(), now, QStringLiteral("Claude Code"), std::nullopt);
    require(lanes.size() <= 1, "the utilisation is one lane", bytes);
    return 0;
}
