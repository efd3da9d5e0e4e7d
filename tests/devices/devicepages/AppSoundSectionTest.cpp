/*
 * Drives the per-app sound section with the real mixer and volume engine while a fake sound server
 * stands in for the system. A test changes streams on the fake or clicks a control in the section;
 * the mixer carries levels down to the streams and the rows show what comes back. Part of that
 * work happens later, so checks on the server's side follow settle() or waitUntil(). The fixture's
 * player is row 0 and its call app row 1, an order the tests rely on.
 */
#include "TALVORN/devices/devicepages/AppSoundSection.h"

#include "TALVORN/devices/audio/AppVolumeMixer.h"
#include "TALVORN/devices/devicepages/AppSoundRow.h"
#include "TALVORN/kit/HapticSlider.h"
#include "TALVORN/kit/KitSwitch.h"
#include "TALVORN/kit/KitText.h"
#include "TALVORN/kit/V2Empty.h"
#include "platform/testing/FakeAudioSystem.h"
#include "platform/testing/FakeDefaults.h"
#include "tests/kit/KitShots.h"
#include "tests/support/TestSupport.h"

#include <QAbstractButton>
#include <QLabel>
#include <QLayout>
#include <QtTest/QTest>
#include <gtest/gtest.h>

namespace talvorn {
namespace {

using Stream = platform::AudioSystem::PlaybackStream;

// Both channels start at normalVolume, so a test can tell from volume[0] alone whether the mixer
// has changed the stream. A corked stream is a paused one.
Stream stream(quint32 index, qint64 pid, QString name, QString id, bool corked = false) {
    Stream s;
    s.index = index;
    s.pid = pid;
    s.applicationName = std::move(name);
    s.applicationId = std::move(id);
    s.corked = corked;
    s.volume = {platform::AudioSystem::normalVolume, platform::AudioSystem::normalVolume};
    return s;
}

// The section over the real mixer and engine on a fake server with a player and a call app.
struct AudioAppSoundSectionTest : ::testing::Test {
    void SetUp() override {
        audio.setPlaybackStreams({stream(1, 41, QStringLiteral("Music Player"), QStringLiteral("music")),
                                  stream(2, 42, QStringLiteral("Video Call"), QStringLiteral("call"))});
        // The recording shares pid 42 and the id "call" with the second stream, so both end up in
        // one row that plays and uses the microphone: two rows in all, not three.
        platform::AudioSystem::InputUse use;
        use.index = 5;
        use.pid = 42;
        use.applicationName = QStringLiteral("Video Call");
        use.applicationId = QStringLiteral("call");
        audio.setInputUses({use});
        mixer = std::make_unique<AppVolumeMixer>(std::make_shared<AppVolumeEngine>(audio, &defaults, AudioAppNaming{}, 1),
                                                 &defaults);
        host = testing::shotHost(section = new AppSoundSection(*mixer), 760);
        host->show();
        ASSERT_TRUE(testing::waitUntil([&] { return section->rows().size() == 2; })) << "the two applications";
    }
    void settle() {
        ASSERT_TRUE(testing::waitUntil([&] { return !mixer->hasPendingWork(); })) << "the mixer's pass";
    }
    void shot(const QString& name) {
        const int width = 760;
        const int height = host->layout()->hasHeightForWidth() ? host->layout()->totalHeightForWidth(width)
                                                               : host->layout()->totalSizeHint().height();
        host->resize(width, height);
        // The condition never holds, so this waits out the short timeout and lets pending layout
        // and painting finish before the picture is taken.
        testing::waitUntil([] { return false; }, 50);
        testing::writeShot(*host, name);
    }
    // A hidden text counts as fitting, since what matters is that no text the user can see is cut
    // off.
    static bool fits(const KitText* text) { return text->isHidden() || !text->isTruncated(); }

    // Members go in reverse order: the host with the section first, then the mixer, then the
    // defaults and the fake server the engine was built on.
    platform::FakeAudioSystem audio;
    platform::FakeDefaults defaults;
    std::unique_ptr<AppVolumeMixer> mixer;
    AppSoundSection* section = nullptr;
    std::unique_ptr<QWidget> host;
};

TEST_F(AudioAppSoundSectionTest, OffItListsWhoPlaysAndRecordsWithoutControls) {
    AppSoundRow* call = section->rows()[1];
    EXPECT_EQ(call->app().name, QStringLiteral("Video Call"));
    EXPECT_TRUE(call->app().playing && call->app().usingMicrophone);
    EXPECT_FALSE(call->slider()->isVisible());
    EXPECT_TRUE(section->microphoneNote()->isVisible()) << "shown while per-app volume is off too";
    EXPECT_FALSE(section->resetButton()->isVisible());
    for (const KitText* text : host->findChildren<KitText*>())
        EXPECT_TRUE(fits(text)) << text->text().toStdString();
    shot(QStringLiteral("sound-per-app-off"));
    // Neither program has an installed entry or icon: each shows a sound mark, not an empty square.
    for (AppSoundRow* row : section->rows()) {
        const auto* icon = row->findChild<QLabel*>(QStringLiteral("appIcon"));
        ASSERT_TRUE(icon);
        EXPECT_EQ(icon->property("symbol").toString(), QStringLiteral("waveform")) << row->app().name.toStdString();
        EXPECT_FALSE(icon->pixmap().isNull());
    }
    shot(QStringLiteral("sound-app-without-icon"));
}

// A mixer that starts after the page is built (as the program's does, once the sound server answered)
// brings its switch with it: the user can turn per-app volume on from the first show.
TEST_F(AudioAppSoundSectionTest, AMixerThatStartsAfterTheSectionIsBuiltShowsItsSwitch) {
    // Declared before the page so that it outlives the section built on it. The streams are
    // already on the fake, so start() is all that is missing for the two rows and the switch to
    // appear.
    AppVolumeMixer later(std::make_shared<AppVolumeEngine>(audio, &defaults, AudioAppNaming{}, 1), &defaults,
                         AppVolumeMixer::Waiting{[] { return true; }});
    auto* waiting = new AppSoundSection(later);
    const std::unique_ptr<QWidget> page = testing::shotHost(waiting, 760);
    page->show();
    EXPECT_FALSE(waiting->enabledSwitch()->isVisible()) << "nothing to switch before the mixer starts";
    later.start();
    ASSERT_TRUE(testing::waitUntil([&] { return waiting->rows().size() == 2; })) << "the two applications";
    ASSERT_TRUE(waiting->enabledSwitch()->isVisible());
    QTest::mouseClick(waiting->enabledSwitch(), Qt::LeftButton);
    EXPECT_TRUE(later.isEnabled());
}

TEST_F(AudioAppSoundSectionTest, ADragChangesTheRowUntilItEndsAndTheMuteButtonSilencesAndRestores) {
    QTest::mouseClick(section->enabledSwitch(), Qt::LeftButton);
    ASSERT_TRUE(mixer->isEnabled());
    AppSoundRow* music = section->rows()[0];
    ASSERT_TRUE(music->slider()->isVisible());
    // Editing must be on before the value is written: that is what marks the write as part of a
    // drag. The row shows 1.5 as 150 % at once, and the mixer gets the level when editing ends.
    music->slider()->setEditing(true);
    music->slider()->writeFromSlider(1.5);
    EXPECT_EQ(music->percentText()->text(), QStringLiteral("150 %"));
    EXPECT_FALSE(mixer->levels().contains(QStringLiteral("music"))) << "nothing reaches the mixer during a drag";
    music->slider()->setEditing(false);
    EXPECT_FLOAT_EQ(mixer->levels().value(QStringLiteral("music")), 1.5f);
    settle();
    EXPECT_NE(audio.playbackStreamsNow()[0].volume[0], platform::AudioSystem::normalVolume);
    EXPECT_TRUE(section->resetButton()->isVisible());
    shot(QStringLiteral("sound-per-app-list"));

    QTest::mouseClick(music->muteButton(), Qt::LeftButton);
    // Mute shows up as a plain level of 0. Unmuting sets 1.0, which is the same as having no
    // level: the entry disappears from levels() and level() still answers 1.0.
    EXPECT_EQ(mixer->level(music->app()), 0.0f);
    EXPECT_EQ(music->muteButton()->toolTip(), QStringLiteral("Unmute Music Player"));
    EXPECT_EQ(music->percentText()->text(), QStringLiteral("0 %"));
    QTest::mouseClick(music->muteButton(), Qt::LeftButton);
    EXPECT_EQ(mixer->level(music->app()), 1.0f) << "unmuting returns to 100 %, not the earlier level";
    EXPECT_FALSE(mixer->levels().contains(QStringLiteral("music")));
    settle();
    EXPECT_EQ(audio.playbackStreamsNow()[0].volume[0], platform::AudioSystem::normalVolume);
}

TEST_F(AudioAppSoundSectionTest, PercentagesRoundHalvesAwayAndAnIssueIsShownLast) {
    // The share is multiplied by 100 and rounded: 99.6 gives 100, 99.4 gives 99, and 0.5 goes up
    // to 1, so a level of 0.005 does not read as 0 %.
    EXPECT_EQ(AppSoundRow::percent(0.996), 100);
    EXPECT_EQ(AppSoundRow::percent(0.994), 99);
    EXPECT_EQ(AppSoundRow::percent(0.005), 1);

    QList<Stream> streams = audio.playbackStreamsNow();
    // Marks the player's volume as one the server does not let the mixer change. Setting a level
    // for it below is what brings up the issue text, with the application's name in front.
    streams[0].volumeWritable = false;
    audio.setPlaybackStreams(streams);
    QTest::mouseClick(section->enabledSwitch(), Qt::LeftButton);
    mixer->setLevel(section->rows()[0]->app(), 0.5f);
    ASSERT_TRUE(testing::waitUntil([&] { return section->issueText()->isVisible(); })) << "the issue";
    EXPECT_TRUE(section->issueText()->text().startsWith(QStringLiteral("Music Player's volume can't be changed: ")))
        << section->issueText()->text().toStdString();
    EXPECT_TRUE(fits(section->issueText()));
    shot(QStringLiteral("sound-per-app-issue"));

    // Both lists must be emptied, because the call app would keep its row through its recording
    // alone. The player's row goes too, although a level was set for it above.
    audio.setPlaybackStreams({});
    audio.setInputUses({});
    mixer->refresh();
    ASSERT_TRUE(testing::waitUntil([&] { return section->rows().isEmpty(); }));
    EXPECT_TRUE(section->emptyBlock()->isVisible());
    EXPECT_EQ(section->emptyBlock()->textView()->text(), QStringLiteral("Nothing is playing sound right now."));
}

TEST_F(AudioAppSoundSectionTest, EachPlayingRowShowsHowLoudItPlaysWhileTheSectionIsSeen) {
    // The pairs lie on a logarithmic scale, 1 + log10(peak) / 3 held between 0 and 1. A peak of
    // 0.01 gives 1 - 2/3 = 1/3, 0.001 is already the empty end, and 1.5 stays at a full bar.
    const struct {
        float peak;
        double fraction;
    } bars[] = {{0.0f, 0.0}, {0.001f, 0.0}, {0.01f, 1.0 / 3}, {0.1f, 2.0 / 3}, {1.0f, 1.0}, {1.5f, 1.0}};
    for (const auto& c : bars)
        EXPECT_NEAR(AppSoundRow::barFraction(c.peak), c.fraction, 1e-6) << c.peak;

    EXPECT_TRUE(section->isShowingLoudness());
    AppSoundRow* music = section->rows()[0];
    EXPECT_FALSE(music->loudnessBar()->isVisible()) << "no meter yet";
    // Without metering no peaks arrive, so the bars stay hidden even though the section is ready
    // to draw them.
    mixer->beginMetering();
    settle();
    ASSERT_TRUE(testing::waitUntil([&] { return audio.meteredStreams().size() == 2; })) << "both playing streams";
    audio.hearStream(1, 0.5f);
    ASSERT_TRUE(testing::waitUntil([&] { return music->loudnessBar()->isVisible(); }, 2000))
        << "the row redraws the meter by itself";
    EXPECT_TRUE(section->rows()[1]->loudnessBar()->isHidden()) << "the call has said nothing yet";
    const int height = music->height();
    QTest::mouseClick(section->enabledSwitch(), Qt::LeftButton);
    audio.hearStream(1, 0.5f);
    audio.hearStream(2, 0.05f);
    ASSERT_TRUE(testing::waitUntil([&] { return section->rows()[1]->loudnessBar()->isVisible(); }, 2000));
    shot(QStringLiteral("sound-per-app-loudness"));
    EXPECT_GE(music->height(), height);

    // A level keeps the paused player listed ("Applies when it plays").
    mixer->setLevel(music->app(), 0.5f);
    QList<Stream> streams = audio.playbackStreamsNow();
    streams[0].corked = true;
    audio.setPlaybackStreams(streams);
    mixer->refresh();
    // Looks the row up again on each poll, by id, so the check depends neither on its position nor
    // on the same widget surviving the refresh.
    const auto musicRow = [&]() -> AppSoundRow* {
        for (AppSoundRow* row : section->rows())
            if (row->app().bundleID == QStringLiteral("music"))
                return row;
        return nullptr;
    };
    ASSERT_TRUE(testing::waitUntil([&] { return musicRow() && !musicRow()->app().playing; }));
    EXPECT_TRUE(testing::waitUntil([&] { return musicRow()->loudnessBar()->isHidden(); }, 2000))
        << "a paused player shows no level";
    mixer->endMetering();
    host->hide();
    EXPECT_FALSE(section->isShowingLoudness()) << "nothing redrawn while nobody sees it";
}

TEST_F(AudioAppSoundSectionTest, QuietOpenAppsAreListedWhileOnAndALevelWaitsForThem) {
    AudioAppNaming naming;
    // One open application without any stream. It has to be in the naming before the engine below
    // is built with it.
    naming.running = [] {
        return QList<platform::RunningApplication>{
            {90, QStringLiteral("org.example.Editor"), QStringLiteral("Editor"), {}, {}, false}};
    };
    // The old section was built on the mixer that is replaced in the next line, so its window has
    // to go first.
    host.reset();
    mixer = std::make_unique<AppVolumeMixer>(std::make_shared<AppVolumeEngine>(audio, &defaults, naming, 1), &defaults);
    host = testing::shotHost(section = new AppSoundSection(*mixer), 760);
    host->show();
    ASSERT_TRUE(testing::waitUntil([&] { return section->rows().size() == 2; })) << "off: the active ones only";
    EXPECT_FALSE(section->showAllButton()->isVisible());
    QTest::mouseClick(section->enabledSwitch(), Qt::LeftButton);
    // No wait is needed here: the click updates the list before it returns. The quiet application
    // comes after the two active ones.
    ASSERT_EQ(section->rows().size(), 3);
    AppSoundRow* editor = section->rows()[2];
    EXPECT_EQ(editor->app().name, QStringLiteral("Editor"));
    EXPECT_EQ(editor->statusText()->text(), QStringLiteral("Quiet now"));
    EXPECT_EQ(section->showAllButton()->text(), QStringLiteral("Hide Apps That Aren't Playing"));
    QTest::mouseClick(section->showAllButton(), Qt::LeftButton);
    EXPECT_EQ(section->rows().size(), 2);
    EXPECT_EQ(section->showAllButton()->text(), QStringLiteral("Show All Open Apps · 1"));
    QTest::mouseClick(section->showAllButton(), Qt::LeftButton);
    ASSERT_EQ(section->rows().size(), 3);

    mixer->setLevel(section->rows()[2]->app(), 0.5f);
    EXPECT_EQ(section->rows()[2]->statusText()->text(), QStringLiteral("Applies when it plays"));
    EXPECT_FALSE(section->showAllButton()->isVisible()) << "a quiet app with a level counts as active";
    // Reset drops the stored level, so the row falls back from waiting to quiet but stays listed,
    // since the quiet applications are still being shown.
    QTest::mouseClick(section->resetButton(), Qt::LeftButton);
    EXPECT_EQ(section->rows()[2]->statusText()->text(), QStringLiteral("Quiet now"));
}

} // namespace
} // namespace talvorn
