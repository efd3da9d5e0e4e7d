/*
 * Runs the SQLite settings store against disk faults and checks that a refused change stays in
 * effect in memory, is reported as unsaved, and reaches the disk after the fault is lifted. The
 * parameterized test takes one change through a fault, a moment and a way of catching up; the
 * fixture tests cover notices at start, several changes saved in one go, and the warnings of a
 * store that ends with unsaved changes. Store and fault scope get the same paths, so the fault
 * hits the files in use. A second store on the folder shows what is really on disk.
 */
#include "platform/defaults/DefaultsSqlite.h"

#include "tests/support/StoreFaults.h"
#include "tests/support/TestSupport.h"

#include <QDir>
#include <atomic>

using talvorn::platform::DefaultsSqlite;
using talvorn::testing::StoreFault;
using talvorn::testing::StoreFaultScope;

namespace {

// The test saves this as true and then has false refused, so a lost change shows up as true at the
// next start.
const QString historyOn = QStringLiteral("talvorn.clipboard.historyOn.v1");
// An unrelated key: writing it has to carry the pending historyOn change to disk as well.
const QString other = QStringLiteral("talvorn.other");

// When the fault comes, and how the store learns that it has gone.
enum class Timing { atStart, whileRunning };
enum class CatchUp { nextChange, retry, closing };

struct FaultCase {
    StoreFault fault;
    Timing timing;
    CatchUp catchUp;
};

// Joins fault, timing and catch-up, so a name can end in WhileRunningSavedByTheNextChange.
// GoogleTest needs unique names, so two rows may not share all three values.
std::string caseName(const ::testing::TestParamInfo<FaultCase>& info) {
    const char* timing = info.param.timing == Timing::atStart ? "AtStart" : "WhileRunning";
    const char* catchUp = info.param.catchUp == CatchUp::nextChange ? "SavedByTheNextChange"
                          : info.param.catchUp == CatchUp::retry    ? "SavedByARetry"
                                                                    : "SavedAtClose";
    return talvorn::testing::storeFaultName(info.param.fault) + timing + catchUp;
}

// TEST_P and TEST_F both use this fixture. The TEST_F tests have no parameter, so they must not
// call GetParam().
class DefaultsSqliteFault : public ::testing::TestWithParam<FaultCase> {
protected:
    QString folder = talvorn::testing::temporaryFolder() + QStringLiteral("/TALVORN");
    // Built from folder, so it has to be declared after it: members are initialised in declaration
    // order.
    QString database = folder + QStringLiteral("/settings.sqlite3");
};

// The review's case: a privacy switch turned off while the disk refuses the write must read off,
// be said to be unsaved, and be on disk once the fault goes, never coming back on at the next start.
TEST_P(DefaultsSqliteFault, aRefusedChangeIsKeptSaidAndSavedOnceTheFaultGoes) {
    const FaultCase param = GetParam();
    {
        DefaultsSqlite first(folder);
        ASSERT_TRUE(talvorn::testing::isOk(first.setValue(historyOn, true)));
    }
    // An optional lets the fault begin before or after the store opens and still be lifted further
    // down.
    std::optional<StoreFaultScope> fault;
    if (param.timing == Timing::atStart)
        fault.emplace(param.fault, folder, database);
    auto store = std::make_unique<DefaultsSqlite>(folder);
    std::atomic<int> told = 0;
    store->setSaveObserver([&told] { ++told; });
    if (param.timing == Timing::whileRunning)
        fault.emplace(param.fault, folder, database);

    const auto written = store->setValue(historyOn, false);
    ASSERT_FALSE(written.has_value()) << "the disk took the change";
    EXPECT_FALSE(written.error().message.isEmpty());
    EXPECT_EQ(store->boolean(historyOn), false) << "what the user chose stays in effect";
    // The getter, the whole domain and unsavedValues must agree on false while the disk still
    // holds true.
    EXPECT_EQ(store->persistentDomain().value(historyOn), QVariant(false));
    const auto unsaved = store->unsavedChanges();
    ASSERT_TRUE(unsaved.has_value());
    // The cause alone, which the window puts under words of its own.
    EXPECT_TRUE(written.error().message.endsWith(unsaved->message)) << unsaved->message.toStdString();
    EXPECT_FALSE(unsaved->message.contains(QStringLiteral("not saved"))) << unsaved->message.toStdString();
    // A full disk has nothing to do with access rights, so a hint about permissions would mislead
    // the user.
    if (param.fault == StoreFault::fullDisk) {
        EXPECT_FALSE(unsaved->message.contains(QStringLiteral("permissions"))) << unsaved->message.toStdString();
    }
    // What a quit that cannot ask keeps aside.
    EXPECT_EQ(store->unsavedValues(), (QMap<QString, std::optional<QVariant>>{{historyOn, QVariant(false)}}));
    EXPECT_GE(told.load(), 1);
    EXPECT_FALSE(store->saveUnsavedChanges().has_value()) << "a retry while the fault holds fails";
    EXPECT_TRUE(store->unsavedChanges().has_value());

    fault->lift();
    // Counted after the failed retry, so that only a call made by the catch-up itself can raise
    // the number.
    const int toldBefore = told.load();
    switch (param.catchUp) {
    case CatchUp::nextChange:
        EXPECT_TRUE(talvorn::testing::isOk(store->setValue(other, 1)));
        break;
    case CatchUp::retry:
        EXPECT_TRUE(talvorn::testing::isOk(store->saveUnsavedChanges()));
        break;
    // Nothing is called here: the reset below has to save the change while the store is destroyed.
    case CatchUp::closing:
        break;
    }
    if (param.catchUp != CatchUp::closing) {
        EXPECT_FALSE(store->unsavedChanges().has_value());
        EXPECT_TRUE(store->unsavedValues().isEmpty());
        EXPECT_GT(told.load(), toldBefore) << "the window hears that all is saved";
        // A notice of a fault that is over is withdrawn: the database opens and takes writes now.
        EXPECT_TRUE(store->notices().isEmpty()) << store->notices().join(u'|').toStdString();
    }
    store->setSaveObserver(nullptr);
    store.reset();

    // This store shares no memory with the one before, so false can only have come from the disk.
    DefaultsSqlite next(folder);
    EXPECT_EQ(next.boolean(historyOn), false);
    EXPECT_FALSE(next.unsavedChanges().has_value());
}

// Six chosen combinations, not the full product: only the first row brings the fault to a running
// store, and the others open the store under it.
INSTANTIATE_TEST_SUITE_P(
    Faults, DefaultsSqliteFault,
    ::testing::Values(FaultCase{StoreFault::fullDisk, Timing::whileRunning, CatchUp::nextChange},
                      FaultCase{StoreFault::fullDisk, Timing::atStart, CatchUp::retry},
                      FaultCase{StoreFault::readOnlyFile, Timing::atStart, CatchUp::closing},
                      FaultCase{StoreFault::readOnlyFile, Timing::atStart, CatchUp::retry},
                      FaultCase{StoreFault::folderInPlace, Timing::atStart, CatchUp::retry},
                      FaultCase{StoreFault::readOnlyFolder, Timing::atStart, CatchUp::nextChange}),
    caseName);

// Where the database cannot be written at all, the window can say so before the user changes
// anything: the store's notices name the file.
TEST_F(DefaultsSqliteFault, aDatabaseThatCannotBeWrittenIsNoticedAtStart) {
    for (const StoreFault fault : {StoreFault::readOnlyFile, StoreFault::folderInPlace, StoreFault::readOnlyFolder}) {
        SCOPED_TRACE(talvorn::testing::storeFaultName(fault));
        QDir(folder).removeRecursively();
        { DefaultsSqlite(folder).setValue(historyOn, true); }
        // Declared before the store, so that the fault lasts until the store has closed. The value
        // was saved by a temporary store that is already gone.
        StoreFaultScope scope(fault, folder, database);
        DefaultsSqlite store(folder);
        ASSERT_FALSE(store.notices().isEmpty());
        EXPECT_TRUE(store.notices().constFirst().contains(database)) << store.notices().constFirst().toStdString();
        if (fault != StoreFault::folderInPlace) {
            EXPECT_EQ(store.boolean(historyOn), true) << "what is on disk is still read";
        }
    }
}

// Several refused changes go to disk together, removals among them, in the order they were made.
TEST_F(DefaultsSqliteFault, everyRefusedChangeIsSavedTogether) {
    {
        DefaultsSqlite first(folder);
        ASSERT_TRUE(talvorn::testing::isOk(first.setPersistentDomain({{QStringLiteral("a"), 1}, {QStringLiteral("b"), 2}})));
    }
    DefaultsSqlite store(folder);
    StoreFaultScope fault(StoreFault::fullDisk, folder, database);
    EXPECT_FALSE(store.setValue(QStringLiteral("a"), 10).has_value());
    EXPECT_FALSE(store.remove(QStringLiteral("b")).has_value());
    EXPECT_FALSE(store.setValue(QStringLiteral("c"), 3).has_value());
    EXPECT_FALSE(store.setValue(QStringLiteral("c"), 4).has_value());
    // Here a goes from 1 to 10, b is removed and c is set to 3 and then 4, so the last change of
    // each key wins. An int comes back as qint64.
    const QVariantMap held{{QStringLiteral("a"), qint64(10)}, {QStringLiteral("c"), qint64(4)}};
    EXPECT_EQ(store.persistentDomain(), held);
    EXPECT_FALSE(store.synchronize().has_value()) << "synchronize says the changes are not saved";
    fault.lift();
    EXPECT_TRUE(talvorn::testing::isOk(store.synchronize()));
    EXPECT_EQ(DefaultsSqlite(folder).persistentDomain(), held);
}

// The last word of a store that ends with changes the disk still refuses says what became of each:
// kept aside by the caller (with the value it still has), or lost.
TEST_F(DefaultsSqliteFault, theEndSaysWhichRefusedChangesWereKeptAsideAndWhichAreLost) {
    { DefaultsSqlite first(folder); }
    const struct {
        const char* name;
        bool keptAside;
        bool changedAfter;
        QStringList said;
        QStringList notSaid;
    } rows[] = {
        {"nothing kept", false, false, {QStringLiteral("The last 2 changed settings of this run are lost.")},
         {QStringLiteral("kept aside")}},
        {"all kept", true, false,
         {QStringLiteral("The last 2 changed settings of this run are kept aside in /kept, and TALVORN applies them "
                         "at its next start.")},
         {QStringLiteral("lost")}},
        {"one changed after", true, true,
         {QStringLiteral("The last 1 changed settings of this run are kept aside in /kept"),
          QStringLiteral("1 changed after that and are lost.")},
         {}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        // Static because Qt takes a plain function pointer as handler, so the lambda cannot
        // capture; a static local needs no capture.
        static QStringList warnings;
        warnings.clear();
        {
            auto store = std::make_unique<DefaultsSqlite>(folder);
            // Still in force at the reset below, so the store's last attempt to save fails too and
            // it has to report what is left.
            StoreFaultScope fault(StoreFault::fullDisk, folder, database);
            EXPECT_FALSE(store->setValue(QStringLiteral("a"), 1).has_value());
            EXPECT_FALSE(store->setValue(QStringLiteral("b"), 2).has_value());
            if (row.keptAside)
                store->keptAside(store->unsavedValues(), QStringLiteral("/kept"));
            // b was handed over as 2 and becomes 3 here, so the copy kept aside is out of date: a
            // counts as kept and b as lost.
            if (row.changedAfter) {
                EXPECT_FALSE(store->setValue(QStringLiteral("b"), 3).has_value());
            }
            // Installed only around the end of the store, so that messages of the refused writes
            // above stay out of the list.
            const QtMessageHandler previous = qInstallMessageHandler(
                [](QtMsgType, const QMessageLogContext&, const QString& message) { warnings.append(message); });
            store.reset();
            qInstallMessageHandler(previous);
        }
        const QString all = warnings.join(u'\n');
        for (const QString& said : row.said)
            EXPECT_TRUE(all.contains(said)) << all.toStdString();
        for (const QString& notSaid : row.notSaid)
            EXPECT_FALSE(all.contains(notSaid)) << all.toStdString();
    }
}

} // namespace
