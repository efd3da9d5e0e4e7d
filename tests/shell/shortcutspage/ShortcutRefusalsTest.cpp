/*
 * Checks the sentence that tells the user which shortcuts couldn't be registered, and the list of
 * refusals it is made from. A table feeds ready-made refusals to the sentence builder, while the
 * fixture's tests let the model register keys on fakes and collect the refusals from its state. A
 * refusal holds an action's title, its keys and the title of the action that has the same keys;
 * that last part is empty when another program holds them.
 */
#include "TALVORN/shell/shortcutspage/ShortcutRefusals.h"

#include "TALVORN/vocabulary/DefaultWindowShortcuts.h"
#include "tests/shell/model/AppModelTestSupport.h"

#include <QSignalSpy>

namespace talvorn::testing {
namespace {

using Refusal = ShortcutRefusals::Refusal;
using State = GlobalHotKeyRegistrationState;

const KeyboardShortcut superTab{48, QStringLiteral("Tab"), ShortcutModifiers(ShortcutModifiers::command)};
const KeyboardShortcut ctrlAltLeft{123, QStringLiteral("←"),
                                   ShortcutModifiers(ShortcutModifiers::control | ShortcutModifiers::option)};

TEST(ShortcutRefusalsTest, TheSentenceNamesTheShortcutItsHolderAndTheWayOut) {
    // No refusals give an empty sentence, even with a known window manager. Only the first refusal
    // is spelled out and the rest are counted: two refusals read "and 1 other shortcut", three
    // read "and 2 other shortcuts". An empty holder blames another program, and the window manager
    // is named only if its name is known.
    const struct {
        QList<Refusal> refusals;
        QString windowManager;
        QString sentence;
    } cases[] = {
        {{}, QStringLiteral("xfwm4"), QString()},
        {{{QStringLiteral("Window Switcher"), superTab, {}}},
         QStringLiteral("xfwm4"),
         QStringLiteral("Super+Tab (Window Switcher) couldn't be registered: another program holds the keys, often "
                        "the window manager (xfwm4). Free them in xfwm4's key bindings, or choose other keys.")},
        {{{QStringLiteral("Window Switcher"), superTab, {}}},
         QString(),
         QStringLiteral("Super+Tab (Window Switcher) couldn't be registered: another program holds the keys, often "
                        "the window manager. Free them in its key bindings, or choose other keys.")},
        {{{QStringLiteral("Left Half"), ctrlAltLeft, QStringLiteral("Right Half")},
          {QStringLiteral("Right Half"), ctrlAltLeft, QStringLiteral("Left Half")}},
         QStringLiteral("Openbox"),
         QStringLiteral("Ctrl+Alt+← (Left Half) and 1 other shortcut couldn't be registered: Right Half uses the "
                        "same keys. Choose other keys for one of them.")},
        {{{QStringLiteral("Window Switcher"), superTab, {}},
          {QStringLiteral("Left Half"), ctrlAltLeft, {}},
          {QStringLiteral("Right Half"), ctrlAltLeft, {}}},
         QStringLiteral("IceWM"),
         QStringLiteral("Super+Tab (Window Switcher) and 2 other shortcuts couldn't be registered: another program "
                        "holds the keys, often the window manager (IceWM). Free them in IceWM's key bindings, or "
                        "choose other keys.")},
    };
    for (const auto& test : cases)
        EXPECT_EQ(ShortcutRefusals::sentence(test.refusals, test.windowManager), test.sentence);
}

class ShortcutRefusalsModelTest : public AppModelTest {
protected:
    // Saved in the constructor, so the module is already on when a test makes its model.
    ShortcutRefusalsModelTest() { saveEnabled({QStringLiteral("WIN")}); }
};

TEST_F(ShortcutRefusalsModelTest, AKeyAnotherProgramHoldsIsListedUntilTheWindowManagerIsReplacedAndFreesIt) {
    const KeyboardShortcut leftHalf = defaultWindowShortcuts().value(WindowArrangement::leftHalf);
    // Marked before the model is made, so its first attempt to register Left Half already fails.
    hotKeys->markTaken(combination(leftHalf));
    const auto model = makeModel();
    settle();
    ASSERT_EQ(model->windowShortcutState(WindowArrangement::leftHalf), State::conflict);
    EXPECT_EQ(ShortcutRefusals::collect(*model), (QList<Refusal>{{QStringLiteral("Left Half"), leftHalf, {}}}));

    // Freed without anything saying so: nothing asks again, and the line stays.
    QObject context;
    int changes = 0;
    ShortcutRefusals::observe(*model, &context, [&] { ++changes; });
    // Watching makes the shortcut rows, and making them asks for the keys once more: that is done first.
    settle();
    // Starts the count again, so that only callbacks caused by the steps below are in it.
    changes = 0;
    hotKeys->markFree(combination(leftHalf));
    settle();
    EXPECT_EQ(model->windowShortcutState(WindowArrangement::leftHalf), State::conflict);

    // The window manager that held it was replaced: the pass runs again and takes it.
    QSignalSpy replaced(model.get(), &AppModel::windowManagerChanged);
    // Only this announcement makes the model try again; the keys have been free since markFree().
    hotKeys->replaceWindowManager();
    settle();
    EXPECT_EQ(replaced.count(), 1);
    EXPECT_EQ(model->windowShortcutState(WindowArrangement::leftHalf), State::active);
    EXPECT_TRUE(hotKeys->isGrabbed(combination(leftHalf)));
    EXPECT_TRUE(ShortcutRefusals::collect(*model).isEmpty());
    // A lower bound, as further callbacks do no harm; fewer than two would mean that one of the
    // changes went unreported.
    EXPECT_GE(changes, 2) << "the manager's change and the new state both reach Home";
}

TEST_F(ShortcutRefusalsModelTest, TwoActionsOnOneCombinationNameEachOtherAndAModuleThatIsOffListsNothing) {
    const auto model = makeModel();
    const KeyboardShortcut shared = defaultWindowShortcuts().value(WindowArrangement::leftHalf);
    // The model accepts keys that Left Half already uses. The clash shows up at registration,
    // where both actions are refused and each is given the other as its holder.
    ASSERT_TRUE(model->setWindowShortcut(WindowArrangement::rightHalf, shared));
    settle();
    EXPECT_EQ(ShortcutRefusals::collect(*model),
              (QList<Refusal>{{QStringLiteral("Left Half"), shared, QStringLiteral("Right Half")},
                              {QStringLiteral("Right Half"), shared, QStringLiteral("Left Half")}}));

    // With the module off its shortcuts are no longer wanted, so the clash that was just listed
    // has to disappear.
    model->setModuleEnabled(TalvornModule::windows, false);
    settle();
    EXPECT_TRUE(ShortcutRefusals::collect(*model).isEmpty());
}

} // namespace
} // namespace talvorn::testing
