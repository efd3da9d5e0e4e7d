/*
 * Exercises the process picker in two layers: the static filter and label functions run on a
 * hand-made list, and the widget itself is shown over a fake process table. A widget test fills
 * the table first and then shows the picker, which starts a load. It waits for that load to finish
 * before it reads the combo box, the selection or the message. The fixture keeps its own hold on
 * the table, so a test can change it while the picker is alive and see the change after a refresh.
 */
#include "TALVORN/power/keepawake/AwakeProcessPicker.h"

#include "platform/testing/FakeUserProcesses.h"
#include "tests/power/keepawake/PowerTestFixture.h"
#include "tests/support/TestSupport.h"

#include <QComboBox>
#include <QToolButton>

namespace talvorn {
namespace {

using Process = platform::UserProcesses::Process;

AwakeProcess process(qint32 pid, const QString& name, quint64 ticks = 100) {
    // The inner braces are the identity: pid, start ticks and user id. The ticks tell a process
    // from a later one that was given the same pid.
    return {{pid, ticks, 1000}, name};
}

TEST(AwakeProcessPickerTest, AQueryMatchesNamesCaseAndAccentsAsideOrPidsAndKeepsTheSelection) {
    // The query 12 meets this list in three ways: as the whole pid of bash, inside the name of pid
    // 300 and inside pid 512.
    const QList<AwakeProcess> loaded{process(12, "bash"), process(300, "Café 12"), process(512, "rsync"),
                                     process(7, "zsh")};
    EXPECT_EQ(AwakeProcessPicker::shown(loaded, QString(), std::nullopt), loaded);
    EXPECT_EQ(AwakeProcessPicker::shown(loaded, QStringLiteral("12"), std::nullopt),
              (QList<AwakeProcess>{loaded[0], loaded[1], loaded[2]}))
        << "names with 12 and pids with 12";
    EXPECT_EQ(AwakeProcessPicker::shown(loaded, QStringLiteral("CAFE"), std::nullopt), QList<AwakeProcess>{loaded[1]});
    // zsh with pid 7 matches the query neither by name nor by pid; it is in the result only
    // because it is passed as the selection.
    EXPECT_EQ(AwakeProcessPicker::shown(loaded, QStringLiteral("rsync"), loaded[3]),
              (QList<AwakeProcess>{loaded[2], loaded[3]}))
        << "the chosen process never vanishes";
    // Only "Café 12" contains a space. Trimming the query would leave it empty and bring back all
    // four entries.
    EXPECT_EQ(AwakeProcessPicker::shown(loaded, QStringLiteral(" "), std::nullopt), QList<AwakeProcess>{loaded[1]})
        << "a query of blanks is used as typed";
    EXPECT_EQ(AwakeProcessPicker::label(loaded[1]), QStringLiteral("Café 12 · PID 300"));
}

class AwakeProcessPickerViewTest : public ::testing::Test {
protected:
    void add(qint64 pid, const QString& name, quint64 ticks = 100, quint32 uid = 1000) {
        processes->set(Process{pid, ticks, uid, name, false});
    }
    bool settle(AwakeProcessPicker& picker) {
        // A false result means that the load was still running when the wait gave up, so callers
        // assert it before they read anything.
        return testing::waitUntil([&picker] { return !picker.isLoading(); });
    }
    QStringList items(const AwakeProcessPicker& picker) const {
        QStringList titles;
        for (int i = 0; i < picker.pickerBox()->count(); ++i)
            titles.append(picker.pickerBox()->itemText(i));
        return titles;
    }

    std::shared_ptr<platform::FakeUserProcesses> processes = std::make_shared<platform::FakeUserProcesses>();
};

TEST_F(AwakeProcessPickerViewTest, ShowingItLoadsTheUsersProcessesAndARefreshFollowsTheSelection) {
    add(20, "rsync");
    add(21, "rsync");
    add(30, "Editor 10");
    add(31, "editor 9");
    // Another user's process and, below it, the application's own are in the table but must not
    // reach the list.
    add(40, "sshd", 100, 0);
    add(4242, "TALVORN");
    // The selection is found again by pid, ticks and user. Its outdated name does not matter and
    // is replaced by the loaded one.
    AwakeProcessPicker picker(processes, AwakeProcess{{21, 100, 1000}, "old name"});
    picker.show();
    EXPECT_TRUE(picker.isLoading());
    EXPECT_FALSE(picker.refreshButton()->isEnabled());
    ASSERT_TRUE(settle(picker));
    // Digits compare as numbers and case is ignored, so 9 comes before 10; equal names follow
    // their pids.
    EXPECT_EQ(items(picker), (QStringList{"Choose a running process", "editor 9 · PID 31", "Editor 10 · PID 30",
                                          "rsync · PID 20", "rsync · PID 21"}));
    EXPECT_EQ(picker.selection(), std::optional(AwakeProcess{{21, 100, 1000}, "rsync"})) << "with its current name";
    EXPECT_EQ(picker.pickerBox()->currentText(), QStringLiteral("rsync · PID 21"));
    EXPECT_EQ(picker.message(), std::nullopt);
    testing::writeShot(picker, QStringLiteral("awake-process-picker"));

    // The pid now belongs to another process: no longer selected.
    add(21, "rsync", 999);
    // Starts with the current, non-empty selection, so the empty value checked below can only have
    // come from the signal.
    std::optional<AwakeProcess> heard = picker.selection();
    QObject::connect(&picker, &AwakeProcessPicker::selectionChanged,
                     [&heard](const std::optional<AwakeProcess>& selection) { heard = selection; });
    picker.refresh();
    ASSERT_TRUE(settle(picker));
    EXPECT_EQ(picker.selection(), std::nullopt);
    EXPECT_EQ(heard, std::nullopt);

    // Qt sends activated only for a user's choice, not for a change made in code, so the test
    // emits it itself. Index 0 is the prompt, hence 1 is the first process.
    picker.pickerBox()->activated(1);
    EXPECT_EQ(picker.selection(), std::optional(AwakeProcess{{31, 100, 1000}, "editor 9"}));
    picker.pickerBox()->activated(0);
    EXPECT_EQ(picker.selection(), std::nullopt) << "the first item clears the choice";
}

TEST_F(AwakeProcessPickerViewTest, WithNothingReadableTheListIsEmptyAndSaysSo) {
    add(40, "sshd", 100, 0);
    AwakeProcessPicker picker(processes, std::nullopt);
    picker.show();
    ASSERT_TRUE(settle(picker));
    EXPECT_EQ(items(picker), QStringList{"Choose a running process"});
    EXPECT_EQ(picker.message(), std::optional(QStringLiteral("No accessible processes were found.")));
}

TEST_F(AwakeProcessPickerViewTest, ALoadCancelledByLeavingTheViewChangesNothing) {
    add(20, "rsync");
    AwakeProcessPicker picker(processes, std::nullopt);
    picker.show();
    picker.hide();
    // Hiding ends the loading state at once, before the event loop has run again.
    EXPECT_FALSE(picker.isLoading());
    testing::pumpEvents();
    // Work already handed to the pool may still finish. Waiting for it and then pumping repeatedly
    // gives a late result every chance to arrive; if it were applied, pid 20 would show up in the
    // list.
    testing::waitForPooledWork();
    for (int i = 0; i < 20; ++i)
        testing::pumpEvents();
    EXPECT_TRUE(picker.processes().isEmpty());
    EXPECT_EQ(picker.message(), std::nullopt);
}

} // namespace
} // namespace talvorn
