// What the settings transfer costs: a start with no import prepared, a start applying an import of
// all fifteen keys at their size limits, and the fingerprint of a change list near its 16 MiB bound.
#include "BenchFailure.h"
#include "CallCounting.h"
#include "TALVORN/files/favorites/FolderFavoritesArchive.h"
#include "TALVORN/automation/profiles/TalvornProfile.h"
#include "TALVORN/files/rename/RenamePlanning.h"
#include "TALVORN/maintenance/transfer/ConfigurationFileStore.h"
#include "TALVORN/maintenance/transfer/ConfigurationMutation.h"
#include "TALVORN/maintenance/transfer/ConfigurationSection.h"
#include "TALVORN/power/awakerules/KeepAwakeRuleConfiguration.h"
#include "TALVORN/power/battery/BatteryPreferences.h"
#include "TALVORN/power/charge/ChargeProfileLibrary.h"
#include "TALVORN/power/keepawake/KeepAwakePreferences.h"
#include "TALVORN/shell/entry/InterruptedImport.h"
#include "TALVORN/shell/tools/SettingsSectionRegistrations.h"
#include "TALVORN/statistics/core/StatisticsPreferences.h"
#include "TALVORN/vocabulary/WindowManagementPreferences.h"
#include "TALVORN/windows/switcher/SwitcherPreferences.h"
#include "platform/defaults/DefaultsSqlite.h"
#include "shared/FanProfileLibrary.h"

#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <map>
#include <string>

namespace {

using namespace talvorn;

// As at launch: the values are checked by the tools' own sections.
const bool sectionsRegistered = (registerSettingsSections(), true);

// The real calls, each one counted by its name.
class CountingFileOps final : public ConfigurationFileOps {
public:
    // The base call is an argument of counted(), so it has already run by the time its name is
    // counted, and its result is passed back unchanged. The name must match the method's, since
    // the start benchmark looks calls up by it.
    int makeFolder(const QByteArray& path, mode_t mode) override { return counted("makeFolder", ConfigurationFileOps::makeFolder(path, mode)); }
    int openFolder(const QByteArray& path) override { return counted("openFolder", ConfigurationFileOps::openFolder(path)); }
    int openAt(int folder, const QByteArray& name, int flags, mode_t mode) override {
        return counted("openAt", ConfigurationFileOps::openAt(folder, name, flags, mode));
    }
    ssize_t read(int file, void* buffer, size_t size) override { return counted("read", ConfigurationFileOps::read(file, buffer, size)); }
    ssize_t write(int file, const void* bytes, size_t size) override {
        return counted("write", ConfigurationFileOps::write(file, bytes, size));
    }
    int syncFile(int file) override { return counted("syncFile", ConfigurationFileOps::syncFile(file)); }
    int syncFolder(int folder) override { return counted("syncFolder", ConfigurationFileOps::syncFolder(folder)); }
    int renameAt(int folder, const QByteArray& from, const QByteArray& to) override {
        return counted("renameAt", ConfigurationFileOps::renameAt(folder, from, to));
    }
    int unlinkAt(int folder, const QByteArray& name) override { return counted("unlinkAt", ConfigurationFileOps::unlinkAt(folder, name)); }
    int lockExclusive(int file) override { return counted("lockExclusive", ConfigurationFileOps::lockExclusive(file)); }
    int close(int file) override { return counted("close", ConfigurationFileOps::close(file)); }
    int statusOf(int file, struct stat* status) override { return counted("statusOf", ConfigurationFileOps::statusOf(file, status)); }
    int statusAt(int folder, const QByteArray& name, struct stat* status) override {
        return counted("statusAt", ConfigurationFileOps::statusAt(folder, name, status));
    }
    // Takes a whole path instead of an open folder, so a file can be tested for without opening
    // anything first. The start benchmark expects exactly one of these calls per start.
    int statusOfPath(const QByteArray& path, struct stat* status) override {
        return counted("statusOfPath", ConfigurationFileOps::statusOfPath(path, status));
    }
    std::optional<QStringList> list(int folder, qsizetype limit) override {
        // Counted by hand before the call, under its own name, so that total() includes folder
        // listings too.
        ++calls["list"];
        return ConfigurationFileOps::list(folder, limit);
    }

    // Adds up the counts of all names, so an unexpected call of any kind raises the sum above the
    // number of starts.
    long total() const {
        long sum = 0;
        for (const auto& [name, count] : calls)
            sum += count;
        return sum;
    }
    // Public because the benchmark reads and prints it. Looking up a name that was never called
    // inserts it with a count of zero, so the checks need no separate test for a missing entry.
    // There is no lock: calls must not arrive from several threads at once.
    std::map<std::string, long> calls;

private:
    // One template serves the int and ssize_t results alike. Failed calls are counted as well, as
    // the result is not looked at.
    template <typename Result>
    Result counted(const char* name, Result result) {
        ++calls[name];
        return result;
    }
};

// Turns the preferences that hand out a JSON object into bytes without indentation, the form
// atLimit() then pads.
QByteArray compact(const QJsonObject& object) {
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

// `record` padded with trailing blanks to exactly the key's limit: still the same record.
ConfigurationMutation atLimit(const QString& key, QByteArray record) {
    // A record of two bytes such as "[]" gets the limit minus two blanks. The record must not
    // already exceed the limit: a negative count yields no padding, and the record would stay too
    // long.
    record.append(QByteArray(storedByteLimit(key) - record.size(), ' '));
    return {key, ConfigurationValue{record}};
}

// One change per transferable key, every data value as large as its key allows.
ConfigurationMutation::List fifteenKeysAtTheirLimits() {
    files::RenameOptions rename;
    // The result may hold no value, so it is tested before the list below dereferences it. That
    // relies on endRun() not returning.
    const auto favorites = FolderFavoritesArchive{}.encoded();
    if (!favorites)
        bench::endRun("an empty folder archive does not encode");
    const auto profiles = TalvornProfileLibrary{}.encode();
    if (!profiles)
        bench::endRun("an empty profile library does not encode");
    // Thirteen values are padded records and two are plain strings, fifteen in all. The strings
    // stay unpadded because blanks would become part of the text and make it a different value.
    ConfigurationMutation::List changes{
        atLimit(QStringLiteral("talvorn.windowBehavior"), WindowManagementPreferences{}.toJsonData()),
        atLimit(QStringLiteral("talvorn.windowShortcuts"), QByteArray("[]")),
        atLimit(QStringLiteral("talvorn.windowSwitcher.v1"), compact(SwitcherPreferences{}.toJson())),
        atLimit(QStringLiteral("talvorn.keepAwakePreferences"), compact(KeepAwakePreferences{}.toJson())),
        atLimit(QStringLiteral("talvorn.keepAwakeRules"), compact(KeepAwakeRuleConfiguration{}.toJson())),
        atLimit(QStringLiteral("talvorn.battery.preferences"), compact(BatteryPreferences{}.toJson())),
        atLimit(QStringLiteral("talvorn.battery.chargeProfiles"), ChargeProfileLibrary::makeDefault().encode()),
        atLimit(QStringLiteral("talvorn.fanProfiles.v1"), FanProfileLibrary{}.encode()),
        atLimit(QStringLiteral("talvorn.statisticsPreferences"), compact(StatisticsPreferences{}.toJson())),
        atLimit(QStringLiteral("talvorn.finderFavorites.v1"), *favorites),
        atLimit(QStringLiteral("talvorn.windowWorkspaces.v1"), QByteArray(R"({"version":1,"workspaces":[]})")),
        atLimit(QStringLiteral("talvorn.rename.options.v1"), rename.encoded()),
        {QStringLiteral("talvorn.textActions.transform.v1"), ConfigurationValue{QStringLiteral("uppercase")}},
        {QStringLiteral("talvorn.diskSpace.metric"), ConfigurationValue{QStringLiteral("Allocated Size")}},
        atLimit(TalvornProfileLibrary::key, *profiles),
    };
    // This is the same check that the benchmarks hand to completeInterruptedImport(), so a value
    // over its limit or of the wrong form ends the run here, before anything is timed.
    if (!ConfigurationMutation::validateChanges(changes))
        bench::endRun("the fifteen values at their limits are refused");
    return changes;
}

void BM_StartWithNothingPending(benchmark::State& state) {
    // The library may call this function several times with different iteration counts. The folder
    // and the counting calls are created anew each time, so the counts begin at zero and can be
    // compared with this run's iterations alone.
    QTemporaryDir root;
    const auto ops = std::make_shared<CountingFileOps>();
    const ConfigurationFileStore store(root.path() + QStringLiteral("/Configuration"), ops);
    platform::DefaultsSqlite defaults(root.path() + QStringLiteral("/settings"));
    // Taken after the settings database is constructed, so files opened while setting up do not
    // count against the starts.
    const bench::CallCounts before = bench::callCounts();
    for (auto _ : state)
        completeInterruptedImport(defaults, store, &ConfigurationMutation::validateChanges);
    const bench::CallCounts spent = bench::callCounts() - before;
    // A double, so that the divisions below keep their fraction instead of being cut to whole
    // numbers.
    const double starts = double(state.iterations());
    // The whole cost of a start with nothing prepared is one existence test of "pending.json": no
    // other call of the store's, and no file opened anywhere in the process.
    if (ops->total() != state.iterations() || ops->calls["statusOfPath"] != state.iterations() || spent.opens != 0) {
        // Prints the count of each call before the run ends, so a failure shows which call was
        // added.
        for (const auto& [name, count] : ops->calls)
            std::fprintf(stderr, "%s: %ld\n", name.c_str(), count);
        std::fprintf(stderr, "opens: %llu\n", static_cast<unsigned long long>(spent.opens));
        bench::endRun("a start with nothing pending made more than one status query");
    }
    // Past the check above these ratios are fixed: 1,000 starts give 1,000 store calls, 1,000
    // status queries and no opened file, reported as 1, 1 and 0.
    state.counters["store file calls per start"] = double(ops->total()) / starts;
    state.counters["stat calls per start"] = double(ops->calls["statusOfPath"]) / starts;
    state.counters["files opened per start"] = double(spent.opens) / starts;
}
BENCHMARK(BM_StartWithNothingPending)->Unit(benchmark::kMicrosecond);

void BM_ApplyFifteenKeysAtTheirLimits(benchmark::State& state) {
    const ConfigurationMutation::List desired = fifteenKeysAtTheirLimits();
    // Names the same keys as the desired list, each with no value, which matches the empty
    // settings database that every iteration starts from.
    ConfigurationMutation::List baseline;
    QList<ConfigurationSection> sections;
    for (ConfigurationSection section : allConfigurationSections())
        sections.append(section);
    for (const ConfigurationMutation& change : desired)
        baseline.append({change.key, std::nullopt});
    for (auto _ : state) {
        state.PauseTiming();
        // Applying the import uses up the pending one, so each iteration needs a new folder, store
        // and database. With a shared folder, later iterations would find nothing to apply.
        QTemporaryDir root;
        const ConfigurationFileStore store(root.path() + QStringLiteral("/Configuration"));
        platform::DefaultsSqlite defaults(root.path() + QStringLiteral("/settings"));
        std::optional<QUuid> id;
        // The import is prepared inside the store's transaction. The lambda hands an error of
        // prepare() on as its own result, so the single test of `prepared` covers both the
        // transaction and the preparation.
        const auto prepared = store.withTransaction([&]() -> std::expected<void, ConfigurationTransferError> {
            const auto made = store.prepare(desired, baseline, PendingConfiguration::Source::shared, sections);
            if (!made)
                return std::unexpected(made.error());
            id = made->pending.id;
            return {};
        });
        if (!prepared)
            bench::endRun("the import cannot be prepared");
        // The clock starts again once the pending import is in place, so writing it is not part of
        // the measured time.
        state.ResumeTiming();
        completeInterruptedImport(defaults, store, &ConfigurationMutation::validateChanges);
        state.PauseTiming();
        // An import still pending would mean that the time belongs to a start that did not carry
        // it through, so the run ends instead of reporting it.
        if (store.hasPending())
            bench::endRun("the import was not applied");
        state.ResumeTiming();
    }
}
// The count is fixed because paused time does not count towards the library's minimum time; left
// to itself, it could repeat the costly preparation many more times.
BENCHMARK(BM_ApplyFifteenKeysAtTheirLimits)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_Fingerprint16MiB(benchmark::State& state) {
    // A JSON array of numbers, so the fingerprint parses and re-encodes it, whose Base64 in the
    // canonical form comes close to the 16 MiB bound.
    QByteArray json("[");
    // Each step adds ten bytes to the opening bracket, so the loop stops after 1,240,000 steps at
    // 12,400,001 bytes. With the ending below that is 12,400,003 bytes, or 16,533,340 in Base64,
    // under the 16,777,216 of 16 MiB.
    while (json.size() < 12'400'000)
        json.append("123456789,");
    // The last number follows the loop's trailing comma, which would otherwise leave the array
    // invalid JSON.
    json.append("0]");
    const ConfigurationMutation::List changes{{QStringLiteral("talvorn.windowWorkspaces.v1"), ConfigurationValue{json}}};
    // Built once outside the loop, to prove that the list is accepted and large enough, and to
    // supply the size for the throughput.
    const auto canonical = ConfigurationMutation::canonicalData(changes);
    if (!canonical || canonical->size() < 16'000'000)
        bench::endRun("the list is not near its bound");
    for (auto _ : state) {
        const auto fingerprint = ConfigurationMutation::fingerprint(changes);
        if (!fingerprint)
            bench::endRun("the list cannot be fingerprinted");
        benchmark::DoNotOptimize(fingerprint->size());
    }
    // Throughput is measured over the canonical form, not the shorter raw JSON. The iterations are
    // widened to 64 bits before multiplying: 1,000 passes already come to over 16 thousand million
    // bytes.
    state.SetBytesProcessed(int64_t(state.iterations()) * canonical->size());
}
BENCHMARK(BM_Fingerprint16MiB)->Unit(benchmark::kMillisecond);

} // namespace
