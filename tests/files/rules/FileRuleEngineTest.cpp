// The rule engine over a file layer without a disk and the real store: its guards, the write-ahead
// report of a run, stopping at the first failed file, the receipt limit, cancelling, and a save that
// fails in the middle of a run.

#include "TALVORN/files/rules/FileRuleEngine.h"
#include "tests/files/rules/FakeRuleFiles.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

namespace talvorn::files {
namespace {

using namespace talvorn::files::testing;
using Code = FileRuleError::Code;
using State = FileRuleResultState;

// Turns an engine future into its plain result, so a test can check either the value or the error.
// Running past 30 seconds is recorded as a failure, but result() still blocks until the future
// finishes, so a future that never ends hangs the test.
template <typename T>
std::expected<T, FileRuleError> wait(QFuture<std::expected<T, FileRuleError>> future) {
    EXPECT_TRUE(talvorn::testing::waitUntil([&] { return future.isFinished(); }, 30000));
    return future.result();
}

// Joins one engine to a fake file layer and a real store in a temporary folder. The engine's
// initializer takes files and store, so both must stay declared before it.
struct Fixture {
    std::shared_ptr<FakeRuleFiles> files = std::make_shared<FakeRuleFiles>();
    std::shared_ptr<FileRuleStore> store =
        std::make_shared<FileRuleStore>(talvorn::testing::temporaryFolder() + QStringLiteral("/FileRules"));
    FileRuleEngine engine{files, store};

    // Loads first, because the engine refuses work before its first load. It returns the rule as
    // the book holds it, not the argument, since simulate accepts only a rule equal to the saved
    // one.
    FileRule loadAndSave(const FileRule& rule = fakeRule()) {
        EXPECT_TRUE(wait(engine.load()));
        EXPECT_TRUE(wait(engine.saveRule(rule)));
        return engine.state().book.rules.last();
    }
    // A failed simulation is recorded with its message and replaced by an empty one, so the
    // calling test carries on with no matches.
    FileRuleSimulation simulation(const FileRule& rule) {
        auto made = wait(engine.simulate(rule, {}));
        EXPECT_TRUE(made) << (made ? std::string() : made.error().message.toStdString());
        return made ? *made : FileRuleSimulation{};
    }
    // Collects the receipts that run() takes as its allowed set. They come from matches(), so
    // files with a conflict or already handled are left out.
    static QSet<QString> ready(const FileRuleSimulation& simulation) {
        QSet<QString> receipts;
        for (const FileRuleCandidate& candidate : simulation.matches())
            receipts.insert(candidate.receipt);
        return receipts;
    }
};

QList<State> states(const FileRuleReport& report) {
    QList<State> all;
    for (const FileRuleResult& item : report.items)
        all.append(item.state);
    return all;
}

TEST(FileRuleEngineTest, GuardsRefuseAtOnceAndNeverQueue) {
    Fixture f;
    EXPECT_EQ(wait(f.engine.simulate(fakeRule(), {})).error().code, Code::store) << "before the first load";
    const FileRule rule = f.loadAndSave();
    // With the file layer held, the first simulation stays in flight while the next two calls are
    // made. They must be answered before release(), or wait() would run into its time limit.
    f.files->hold();
    auto first = f.engine.simulate(rule, {});
    EXPECT_EQ(wait(f.engine.simulate(rule, {})).error().code, Code::store);
    EXPECT_EQ(wait(f.engine.load()).error().code, Code::busy);
    f.files->release();
    EXPECT_TRUE(wait(first));
    // Only the name differs from the saved rule, so the refusal shows that the rule's content is
    // compared and not just its identity.
    FileRule edited = rule;
    edited.name = QStringLiteral("Edited");
    EXPECT_EQ(wait(f.engine.simulate(edited, {})).error().code, Code::changed) << "only a saved, unedited rule";
    FileRule invalid = rule;
    invalid.name.clear();
    EXPECT_EQ(wait(f.engine.saveRule(invalid)).error().code, Code::invalid);
}

TEST(FileRuleEngineTest, ARunWritesAheadAndStopsAtTheFirstFailedFile) {
    Fixture f;
    f.files->setFiles({{"a.txt"}, {"b.txt"}, {"c.txt"}});
    f.files->failPerform("b.txt", FileRuleError::make(Code::write));
    const FileRule rule = f.loadAndSave();
    const FileRuleSimulation simulation = f.simulation(rule);
    QList<FileRuleReport> seen;
    f.files->beforePerform = [&](const QString& name) {
        // The file's record is on disk, marked Needs Review, before its action starts.
        FileRuleStore reader(f.store->directory());
        // A second store object reads the same folder, so this sees what was really saved and not
        // the book in the engine's memory.
        const auto book = reader.load();
        ASSERT_TRUE(book && book->report);
        // Two rows are enough here: b.txt fails, so c.txt never reaches its action.
        const qsizetype index = name == "a.txt" ? 0 : 1;
        EXPECT_EQ(book->report->items.at(index).state, State::pending);
        EXPECT_TRUE(book->receipts.contains(FakeRuleFiles::receiptOf(name, 1)));
    };
    auto report = wait(f.engine.run(simulation, Fixture::ready(simulation),
                                    [&](const FileRuleReport& each) { seen.append(each); }, {}));
    ASSERT_TRUE(report);
    EXPECT_EQ(states(*report), (QList<State>{State::done, State::failed, State::unattempted}));
    EXPECT_EQ(report->items.at(1).detail, FileRuleError::make(Code::write).message);
    EXPECT_EQ(report->items.at(0).source, "/home/ana/Downloads/a.txt");
    EXPECT_EQ(report->items.at(0).output, "/home/ana/Sorted/a.txt");
    EXPECT_EQ(f.files->performed(), (QStringList{"a.txt", "b.txt"}));
    // Two files were started, each with a write-ahead record and an outcome, which accounts for
    // four reports. More are accepted.
    EXPECT_GE(seen.size(), 4);
    EXPECT_TRUE(report->needsReview());

    // Until the result is acknowledged nothing is saved or run; then the receipts keep both files done.
    EXPECT_EQ(wait(f.engine.saveRule(rule)).error().code, Code::review);
    // Simulating stays possible while a result waits for review. Only saving and running are
    // refused.
    const FileRuleSimulation again = f.simulation(rule);
    EXPECT_EQ(wait(f.engine.run(again, Fixture::ready(again), {}, {})).error().code, Code::review);
    // False keeps the receipts, including that of the failed b.txt, so three files less two leaves
    // one match. True, further down, drops them and all three match again.
    ASSERT_TRUE(wait(f.engine.acknowledgeResult(false)));
    EXPECT_EQ(f.simulation(rule).matches().size(), 1) << "only c.txt is left";
    ASSERT_TRUE(wait(f.engine.acknowledgeResult(true)));
    EXPECT_EQ(f.simulation(rule).matches().size(), 3);
}

TEST(FileRuleEngineTest, OnlyTheIssuedSimulationRunsAndOnlyOnce) {
    Fixture f;
    f.files->setFiles({{"a.txt"}, {"b.txt", 1, QStringLiteral("Two matching files produce the same output name.")}});
    const FileRule rule = f.loadAndSave();
    const FileRuleSimulation simulation = f.simulation(rule);
    // Neither this refusal nor the next uses up the simulation, as the same one still runs
    // afterwards.
    EXPECT_EQ(wait(f.engine.run(simulation, {}, {}, {})).error().code, Code::changed) << "nothing allowed";
    EXPECT_EQ(wait(f.engine.run(simulation, {simulation.items.at(1).receipt}, {}, {})).error().code, Code::changed)
        << "a conflicting file";
    ASSERT_TRUE(wait(f.engine.run(simulation, Fixture::ready(simulation), {}, {})));
    // Clearing the review and the receipts first means that the refusal below can only come from
    // the simulation having been used.
    ASSERT_TRUE(wait(f.engine.acknowledgeResult(true)));
    EXPECT_EQ(wait(f.engine.run(simulation, Fixture::ready(simulation), {}, {})).error().code, Code::changed)
        << "a second time";
    const FileRuleSimulation old = f.simulation(rule);
    // Saving the very same rule again is enough to make an earlier simulation stale, even though
    // no field was edited.
    ASSERT_TRUE(wait(f.engine.saveRule(rule)));
    EXPECT_EQ(wait(f.engine.run(old, Fixture::ready(old), {}, {})).error().code, Code::changed) << "saved again since";
}

// A run needs room for two receipts per file, since a file that is moved or renamed gets a new
// one. From 1,990 records, five files reach 2,000 and fit, while six would reach 2,002 and are
// refused.
TEST(FileRuleEngineTest, TheReceiptLimitCountsTwoPerFile) {
    for (const int files : {5, 6}) {
        Fixture f;
        ASSERT_TRUE(wait(f.engine.load()));
        QList<FakeRuleFiles::File> listed;
        for (int index = 0; index < files; ++index)
            listed.append(FakeRuleFiles::File(QStringLiteral("f%1").arg(index)));
        f.files->setFiles(listed);
        const FileRule rule = f.loadAndSave();
        // 1,990 records of an earlier rule revision.
        FileRuleBook book = f.engine.state().book;
        // Pads each number to 64 characters, the length of a real receipt, so 7 becomes 63 zeros
        // and a 7. All are distinct, so the set really grows by 1,990.
        for (int index = 0; index < 1990; ++index)
            book.receipts.insert(QString::number(index).rightJustified(64, QLatin1Char('0')));
        ASSERT_TRUE(f.store->save(book));
        // The book was saved past the engine, which must load it again or it would run with its
        // old, shorter set of receipts.
        ASSERT_TRUE(wait(f.engine.load()));
        const FileRuleSimulation simulation = f.simulation(rule);
        auto ran = wait(f.engine.run(simulation, Fixture::ready(simulation), {}, {}));
        if (files == 5)
            EXPECT_TRUE(ran);
        else
            EXPECT_EQ(ran.error().code, Code::limit);
    }
}

TEST(FileRuleEngineTest, CancellingAfterTheWriteAheadLeavesThatFileUntouched) {
    Fixture f;
    f.files->setFiles({{"a.txt"}, {"b.txt"}, {"c.txt"}});
    const FileRule rule = f.loadAndSave();
    const FileRuleSimulation simulation = f.simulation(rule);
    std::atomic_bool cancelled = false;
    f.engine.setStepHook([&](FileRuleEngine::Step step) {
        if (step == FileRuleEngine::Step::afterOutcome)
            cancelled = true; // after the first file: the second's write-ahead is next
    });
    int checks = 0;
    // The counter moves only once cancelled is set, because && stops early. The first check after
    // that gives 1 > 1, false, and the second gives 2 > 1, true, which lands between b.txt's
    // write-ahead and its action.
    auto report = wait(f.engine.run(simulation, Fixture::ready(simulation), {}, [&] {
        // The first check before the second file lets it reach its write-ahead record.
        return cancelled.load() && ++checks > 1;
    }));
    ASSERT_TRUE(report);
    EXPECT_EQ(states(*report), (QList<State>{State::done, State::unattempted, State::unattempted}));
    EXPECT_EQ(report->items.at(1).detail, QString(FileRuleEngine::cancelledDetail));
    EXPECT_FALSE(report->items.at(2).detail);
    // The write-ahead had put this receipt in the book. It must be taken out again, or the
    // untouched file would count as handled in later simulations.
    EXPECT_FALSE(f.engine.state().book.receipts.contains(FakeRuleFiles::receiptOf("b.txt", 1)));
    EXPECT_EQ(f.files->performed(), QStringList{"a.txt"});
}

TEST(FileRuleEngineTest, ASaveFailingMidRunLeavesOnlyRetry) {
    Fixture f;
    f.files->setFiles({{"a.txt"}, {"b.txt"}});
    const FileRule rule = f.loadAndSave();
    const FileRuleSimulation simulation = f.simulation(rule);
    int saves = 0;
    // Set after loadAndSave, so the count starts with the run's own saves. Only the second rename
    // fails with EIO and later ones pass, so the refusals below come from the engine's unsaved
    // state and not from the disk.
    f.store->setFaultHook([&](FileRuleStore::Call call) { return call == FileRuleStore::Call::rename && ++saves == 2 ? EIO : 0; });
    auto ran = wait(f.engine.run(simulation, Fixture::ready(simulation), {}, {}));
    ASSERT_FALSE(ran);
    EXPECT_EQ(ran.error().code, Code::store);
    EXPECT_TRUE(f.engine.state().unsaved);
    // A load now would put the older book from disk in place of the result that exists only in
    // memory.
    EXPECT_EQ(wait(f.engine.load()).error().code, Code::busy);
    EXPECT_EQ(wait(f.engine.saveRule(rule)).error().code, Code::store);
    f.store->setFaultHook({});
    ASSERT_TRUE(wait(f.engine.retrySave()));
    EXPECT_FALSE(f.engine.state().unsaved);
    EXPECT_EQ(wait(f.engine.retrySave()).error().code, Code::store) << "nothing left to write";
}

} // namespace
} // namespace talvorn::files
