#include "TALVORN/extras/nowlist/TalvornEffect.h"

#include <gtest/gtest.h>

namespace talvorn {
namespace {

QStringList ids(const QList<TalvornEffect>& effects) {
    QStringList result;
    for (const TalvornEffect& effect : effects)
        result.append(effect.id);
    return result;
}

TEST(TalvornEffectTest, ListsWhatIsChangingBeforeWhatIsWatchedInAFixedOrder) {
    EXPECT_TRUE(TalvornEffect::effects({}).isEmpty());
    TalvornEffectInputs all;
    all.awakeSessions = 2;
    all.profileName = QStringLiteral("Focus");
    all.dimmedDisplays = 1;
    all.mutedMicrophone = QStringLiteral("USB Microphone");
    all.cameraPreview = true;
    all.recordingScreen = true;
    all.pasteSequence = TalvornEffectInputs::PastePosition{2, 5};
    all.clipboardHistory = true;
    all.awakeRules = true;
    all.fileRuleName = QStringLiteral("Downloads");
    all.batteryHistory = true;
    all.statisticsHistory = true;
    all.sleepEvents = true;
    all.followsAgents = true;
    all.runningTasks = 3;
    const QList<TalvornEffect> effects = TalvornEffect::effects(all);
    EXPECT_EQ(ids(effects), (QStringList{"awake", "profile", "dimming", "microphone", "camera", "recording",
                                         "paste-sequence", "clipboard-history", "awake-rules", "file-rule",
                                         "battery-history", "statistics-history", "sleep-diagnostics", "agents",
                                         "tasks"}));
    for (qsizetype i = 0; i < effects.size(); ++i)
        EXPECT_EQ(effects[i].kind, i < 7 ? TalvornEffect::Kind::changing : TalvornEffect::Kind::watching) << i;
    EXPECT_EQ(effects[1].destination, TalvornEffect::Destination(TalvornEffect::Window{"talvorn-profiles"}));
    EXPECT_EQ(effects[12].destination, TalvornEffect::Destination(TalvornEffect::Window{"sleep-diagnostics"}));
    EXPECT_EQ(effects[14].destination, TalvornEffect::Destination(TalvornModule::tasks));
    EXPECT_EQ(effects[14].actionTitle, QStringLiteral("Open Task Monitor"));
}

TEST(TalvornEffectTest, WritesCountsNamesAndPluralsIntoItsTexts) {
    struct Case {
        TalvornEffectInputs inputs;
        const char* title;
        const char* detail;
    };
    const auto with = [](auto change) {
        TalvornEffectInputs inputs;
        change(inputs);
        return inputs;
    };
    const Case cases[] = {
        {with([](auto& in) { in.awakeSessions = 1, in.awakeKeepsDisplayOn = true; }), "Keeping this computer awake",
         "1 active session. The display also stays on."},
        {with([](auto& in) { in.awakeSessions = 2; }), "Keeping this computer awake",
         "2 active sessions. The display can still sleep."},
        {with([](auto& in) { in.profileName = QString(); }), "Profile \u201C\u201D is running",
         "Its audio changes and Keep Awake session end when the profile ends."},
        {with([](auto& in) { in.dimmedDisplays = 1; }), "Dimming displays in software",
         "1 display is dimmed. Clear All Software Dimming in the Window menu restores them."},
        {with([](auto& in) { in.dimmedDisplays = 2, in.previewingDimming = true; }), "Dimming displays in software",
         "A dimming preview returns to the previous level unless you keep it."},
        {with([](auto& in) { in.mutedMicrophone = QStringLiteral("Built-in"); }), "Microphone input is muted",
         "Built-in is muted. Unmute it in Audio Devices."},
        {with([](auto& in) { in.finishingRecording = true; }), "Finishing a screen recording",
         "TALVORN is saving or discarding the recording."},
        {with([](auto& in) { in.recordingScreen = true, in.finishingRecording = true; }), "Recording the screen",
         "Stop the recording in Screen Recording to save it."},
        {with([](auto& in) { in.pasteSequence = TalvornEffectInputs::PastePosition{2, 5}; }),
         "Paste Sequence is on the clipboard", "Item 2 of 5. Each paste moves the next item onto the clipboard."},
        {with([](auto& in) { in.fileRuleName = QStringLiteral("Inbox"); }), "Watching a folder for File Rules",
         "\u201CInbox\u201D checks its folder every 10 seconds until you pause it."},
        {with([](auto& in) { in.runningTasks = 1; }), "Tracking 1 running task",
         "Task Monitor follows the tasks you started until they finish."},
        {with([](auto& in) { in.runningTasks = 3; }), "Tracking 3 running tasks",
         "Task Monitor follows the tasks you started until they finish."},
    };
    for (const Case& each : cases) {
        const QList<TalvornEffect> effects = TalvornEffect::effects(each.inputs);
        ASSERT_EQ(effects.size(), 1) << each.title;
        EXPECT_EQ(effects[0].title, QString::fromUtf8(each.title));
        EXPECT_EQ(effects[0].detail, QString::fromUtf8(each.detail));
    }
}

} // namespace
} // namespace talvorn
