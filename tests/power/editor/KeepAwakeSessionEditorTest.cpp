/*
 * Drives the session editor through its process step with fake processes and checks what reaches
 * the draft. The editor works on the caller's draft, so a choice made in the picker is read back
 * from the local variable. The picker fills asynchronously, so the list has to be complete before
 * anything is chosen.
 */
#include "TALVORN/power/editor/KeepAwakeSessionEditor.h"
#include "TALVORN/power/keepawake/AwakeProcessPicker.h"
#include "platform/testing/FakeUserProcesses.h"
#include "tests/power/keepawake/PowerTestFixture.h"

#include <QComboBox>
#include <gtest/gtest.h>

namespace talvorn {
namespace {

// The process step reads processes through the picker, off the main thread, never through the
// synchronous list, and a choice keeps the picker the user is working in.
TEST(KeepAwakeSessionEditorTest, theProcessStepPicksFromProcessesReadOffTheMainThread) {
    testing::AwakeOnFakes awake;
    auto processes = std::make_shared<platform::FakeUserProcesses>();
    processes->set(platform::UserProcesses::Process{77, 100, 1000, QStringLiteral("rsync"), false});
    processes->set(platform::UserProcesses::Process{78, 100, 1000, QStringLiteral("make"), false});
    KeepAwakeSessionDraft draft;
    // Counts calls to the synchronous list, which also returns nothing, so the two processes can
    // only come from the fake.
    int synchronousReads = 0;
    KeepAwakeSessionEditor editor(KeepAwakeSessionEditor::Inputs{
        *awake.controller, draft, true, {}, {}, {},
        [&synchronousReads] {
            ++synchronousReads;
            return QList<AwakeProcess>{};
        },
        {}, processes});
    editor.show();
    editor.chooseKind(KeepAwakeSessionKind::process);
    auto* picker = editor.findChild<AwakeProcessPicker*>(QStringLiteral("processPicker"));
    ASSERT_NE(picker, nullptr);
    // Both conditions matter: a picker that has not begun to read may be idle and still empty.
    ASSERT_TRUE(testing::waitUntil([picker] { return !picker->isLoading() && picker->processes().size() == 2; }));

    int changes = 0;
    QObject::connect(&editor, &KeepAwakeSessionEditor::draftChanged, &editor, [&changes] { ++changes; });
    // Found by process ID, so the test does not depend on the order of the list.
    const auto rsync = std::find_if(picker->processes().begin(), picker->processes().end(),
                                    [](const AwakeProcess& process) { return process.id.pid == 77; });
    ASSERT_NE(rsync, picker->processes().end());
    picker->choose(*rsync);
    ASSERT_TRUE(draft.selectedProcess.has_value());
    EXPECT_EQ(draft.selectedProcess->id.pid, 77);
    EXPECT_GE(changes, 1);
    // Lets queued work run first; a rebuild posted to the event loop would otherwise go unnoticed
    // by the pointer comparison.
    testing::pumpEvents();
    EXPECT_EQ(editor.findChild<AwakeProcessPicker*>(QStringLiteral("processPicker")), picker)
        << "choosing does not rebuild the form under the user";
    EXPECT_EQ(synchronousReads, 0);
}

} // namespace
} // namespace talvorn
