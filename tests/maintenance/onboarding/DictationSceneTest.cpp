/*
 * Checks the dictation demo of the tour at three levels: what DictationScene answers for a given
 * phase, whether its loop steps while the V3DemoEmpty that holds it is shown or hidden, and how a
 * bare TourLoop comes to rest. The scene answers by phase number, so the first test needs neither
 * a window nor a clock. The other two let real timers run and wait for them with a time limit.
 */
#include "TALVORN/kit/KitEnvironment.h"
#include "TALVORN/kit/KitText.h"
#include "TALVORN/maintenance/onboarding/DictationScene.h"
#include "TALVORN/maintenance/onboarding/ScenePalette.h"
#include "TALVORN/maintenance/onboarding/TourLoop.h"
#include "TALVORN/maintenance/onboarding/V3DemoEmpty.h"
#include "platform/appearance/Appearance.h"
#include "tests/support/TestSupport.h"

#include <QImage>
#include <QPushButton>
#include <gtest/gtest.h>

namespace talvorn {
namespace {

TEST(DictationScene, ShowsTheWordsOneByOneWhileTheKeyIsHeldThenTheSentence) {
    DictationScene scene(DictationScene::demoWords());
    // The phase numbers below all follow from this count, so the test stops here if the sentence
    // has another length.
    ASSERT_EQ(DictationScene::demoWords().size(), 8);
    EXPECT_EQ(DictationScene::demoWords().last(), QStringLiteral("ten."));
    struct Case {
        int phase;
        const char* transcript;
        bool listening;
        bool caret;
    };
    // With eight words, phase 0 shows the caret, phases 1 to 8 add one word each while listening,
    // and 9 to 11 keep the whole sentence with the key released. Phase 3 therefore reads "Remind
    // me to".
    const QList<Case> cases{
        {0, "", false, true},
        {1, "Remind", true, false},
        {3, "Remind me to", true, false},
        {8, "Remind me to call Anna tomorrow at ten.", true, false},
        {9, "Remind me to call Anna tomorrow at ten.", false, false},
        {11, "Remind me to call Anna tomorrow at ten.", false, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(scene.transcript(c.phase), QString::fromLatin1(c.transcript)) << c.phase;
        EXPECT_EQ(scene.isListening(c.phase), c.listening) << c.phase;
        EXPECT_EQ(scene.showsCaret(c.phase), c.caret) << c.phase;
        EXPECT_EQ(scene.keyHint(c.phase), c.listening ? QStringLiteral("Listening…") : QStringLiteral("Hold to speak"));
    }
    // Eight words make 12 phases: one before them, one for each word and three after. The same sum
    // leaves a scene without words four phases, and it listens in none of them.
    EXPECT_EQ(scene.loop().count(), 12);
    EXPECT_EQ(scene.loop().shownPhase(true), 9) << "reduce motion: the whole sentence, the key released";
    for (int step = 0; step < 12; ++step)
        scene.loop().step();
    EXPECT_EQ(scene.loop().phase(), 0) << "after the last phase the loop starts again";

    DictationScene silent({});
    EXPECT_EQ(silent.loop().count(), 4);
    for (int phase = 0; phase < 4; ++phase)
        EXPECT_FALSE(silent.isListening(phase)) << phase;

    const QList<double> idle = DictationScene::waveformHeights(false, 12.5);
    EXPECT_TRUE(std::ranges::all_of(idle, [](double h) { return h == 6; })) << "a row of dots";
    const QList<double> active = DictationScene::waveformHeights(true, 12.5);
    // all_of also holds for an empty list, so the size is checked before the range of the heights.
    EXPECT_EQ(active.size(), 16);
    EXPECT_TRUE(std::ranges::all_of(active, [](double h) { return h >= 12 && h <= 48; }));
}

TEST(DictationScene, StepsOnlyWhileShownAndNeverWithReducedMotion) {
    auto* button = new QPushButton(QStringLiteral("Turn On"));
    V3DemoEmpty empty(ScenePalette::dictation(), SceneThumb::Anchor::centre, QStringLiteral("Off."),
                      std::make_unique<DictationScene>(DictationScene::demoWords()), button);
    empty.resize(640, 168);
    // The scene was moved into the widget and is reached through its thumb. The cast holds because
    // the object handed over above is a DictationScene.
    auto& scene = static_cast<DictationScene&>(empty.thumb()->scene());
    EXPECT_FALSE(scene.loop().isStepping());
    empty.show();
    EXPECT_TRUE(scene.loop().isStepping());
    EXPECT_TRUE(testing::waitUntil([&] { return scene.loop().phase() >= 1; }, 3000))
        << "waited for the first step, one interval after the scene came on screen";
    empty.hide();
    EXPECT_FALSE(scene.loop().isStepping());

    platform::AppearanceState reduced;
    reduced.reduceMotion = true;
    // Reduced motion is set while the widget is hidden, so it is the next show() that has to leave
    // the loop at rest.
    KitEnvironment::setAppearance(&empty, reduced);
    empty.show();
    EXPECT_FALSE(scene.loop().isStepping());
    const QImage shot(testing::writeShot(empty, QStringLiteral("dictation-demo-empty")));
    ASSERT_FALSE(shot.isNull());
    // The thumbnail's top-leading corner is the palette's first colour under the soft light.
    const QColor corner = shot.pixelColor(empty.thumb()->geometry().topLeft() + QPoint(20, 20));
    EXPECT_GT(corner.red(), 200);
    EXPECT_EQ(empty.action(), button);
}

// A scene left on screen goes round a few times and rests on its still phase; shown again, it plays again.
TEST(TourLoopTest, GoesRoundAFewTimesWhileShownThenRestsOnItsStillPhase) {
    TourLoop loop(4, std::chrono::milliseconds(5), 2);
    int steps = 0;
    // Connected before start(), so that no step goes uncounted.
    QObject::connect(&loop, &TourLoop::phaseChanged, [&] { ++steps; });
    loop.start(false);
    ASSERT_TRUE(testing::waitUntil([&] { return !loop.isStepping(); }, 5000)) << "the loop never came to rest";
    // The count is exact: four phases give 4 × TourLoop::rounds changes, with none added for
    // settling on phase 2.
    EXPECT_EQ(steps, TourLoop::rounds * loop.count());
    EXPECT_EQ(loop.phase(), 2) << "at rest on the still phase";
    loop.start(false);
    EXPECT_TRUE(loop.isStepping()) << "coming on screen again plays it again";
    loop.stop();
}

} // namespace
} // namespace talvorn
