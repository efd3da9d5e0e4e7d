/*
 * Puts a visibility probe into a window, then shows, minimises, hides and closes that window and
 * compares the booleans the probe hands to its action. The probe reports through the event loop
 * and not at once, so a test changes the window, lets deliver() process events and then looks at
 * the list. ProbeRig holds the window, the probe and the list together.
 */
#include "TALVORN/kit/WindowVisibilityProbe.h"

#include <QCoreApplication>
#include <QVBoxLayout>
#include <gtest/gtest.h>

using namespace talvorn;

namespace {

struct ProbeRig {
    // Declared before the window so that it is destroyed after it: the window deletes the probe,
    // whose action writes to this list.
    QList<bool> delivered;
    QWidget window;
    WindowVisibilityProbe* probe = new WindowVisibilityProbe([this](bool visible) { delivered.append(visible); });

    ProbeRig() {
        auto* layout = new QVBoxLayout(&window);
        // Adding the probe to the window's layout makes the window its parent and owner.
        layout->addWidget(probe);
        window.resize(200, 100);
    }
};

// Several passes, so that an event posted while another one is handled gets its turn too.
void deliver() {
    for (int i = 0; i < 3; ++i)
        QCoreApplication::processEvents();
}

} // namespace

TEST(WindowVisibilityProbeTest, AShownWindowDeliversTrueOnceAndMinimisingAndClosingDeliverFalse) {
    ProbeRig rig;
    EXPECT_TRUE(rig.delivered.isEmpty()) << "delivered later, never from within the evaluation";
    deliver();
    EXPECT_EQ(rig.delivered, QList<bool>{false}) << "the first evaluation in a window always delivers";
    rig.window.show();
    EXPECT_EQ(rig.delivered.size(), 1) << "not from within the window's own event";
    deliver();
    EXPECT_EQ(rig.delivered, (QList<bool>{false, true}));
    rig.window.activateWindow();
    rig.window.update();
    deliver();
    EXPECT_EQ(rig.delivered, (QList<bool>{false, true})) << "the same outcome again delivers nothing";

    rig.window.showMinimized();
    deliver();
    EXPECT_EQ(rig.delivered.last(), false);
    rig.window.showNormal();
    deliver();
    EXPECT_EQ(rig.delivered.last(), true);
    rig.window.close();
    deliver();
    EXPECT_EQ(rig.delivered.last(), false);
}

TEST(WindowVisibilityProbeTest, OnlyTheLatestValueArrivesAndItGoesToTheActionCurrentThen) {
    ProbeRig rig;
    // Uses up the first report, false for the hidden window, so that the false left after show and
    // hide is a repeat.
    deliver();
    rig.delivered.clear();
    rig.window.show();
    rig.window.hide();
    deliver();
    EXPECT_TRUE(rig.delivered.isEmpty()) << "true overtaken by false: false was the last value reported";

    QList<bool> replaced;
    rig.window.show();
    // The true from show() is still waiting here, so it goes to the new action and the old one
    // hears nothing.
    rig.probe->setAction([&replaced](bool visible) { replaced.append(visible); });
    deliver();
    EXPECT_TRUE(rig.delivered.isEmpty());
    EXPECT_EQ(replaced, QList<bool>{true});
}

TEST(WindowVisibilityProbeTest, AProbeTakenOutOfItsWindowReportsNothingMore) {
    ProbeRig rig;
    rig.window.show();
    deliver();
    rig.delivered.clear();
    rig.probe->setParent(nullptr);
    rig.window.hide();
    deliver();
    EXPECT_TRUE(rig.delivered.isEmpty());
    // Without a parent the probe is no longer deleted by the window.
    delete rig.probe;
}

TEST(WindowVisibilityProbeTest, DismantlingDropsThePendingDeliveryAndStopsWatching) {
    ProbeRig rig;
    deliver();
    rig.window.show();
    deliver();
    ASSERT_EQ(rig.delivered, (QList<bool>{false, true}));

    // The window closes and the teardown comes before the not-visible report is delivered.
    rig.window.close();
    rig.probe->dismantle();
    deliver();
    EXPECT_EQ(rig.delivered, (QList<bool>{false, true}));
    EXPECT_EQ(rig.probe->reported(), false) << "the last value handed out stays";

    rig.window.show();
    rig.window.showMinimized();
    deliver();
    EXPECT_EQ(rig.delivered.size(), 2) << "no later change of the window reaches it";
    rig.probe->dismantle();
    deliver();
    EXPECT_EQ(rig.delivered.size(), 2);
}

TEST(WindowVisibilityProbeTest, DismantlingAProbeThatNeverEnteredAWindowChangesNothing) {
    int calls = 0;
    {
        WindowVisibilityProbe probe([&calls](bool) { ++calls; });
        probe.dismantle();
        probe.dismantle();
        deliver();
        EXPECT_FALSE(probe.reported().has_value());
    }
    // The probe is destroyed by now; a call left in the queue would still be counted here.
    deliver();
    EXPECT_EQ(calls, 0);
}
