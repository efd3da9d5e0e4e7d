/*
 * Checks how a plain set of inputs becomes the list of things TALVORN is doing right now. Each
 * test fills a TalvornEffectInputs, passes it to TalvornEffect::effects() and compares ids, kinds,
 * texts or destinations. The list runs in three groups: what is changing the computer, what is
 * being watched, and notices about things left from before. Nothing is shown on screen and no
 * state is kept between calls, so a test needs no fixture.
 */
#include "TALVORN/extras/nowlist/TalvornEffect.h"

#include <gtest/gtest.h>

namespace talvorn {
namespace {

// Reduces effects to their ids, so that a failed comparison prints the whole order at once.
QStringList ids(const QList<TalvornEffect>& effects) {
    QStringList result;
    for (const TalvornEffect& effect : effects)
        result.append(effect.id);
    return result;
}

TEST(TalvornEffectTest, ListsWhatIsChangingBeforeWhatIsWatchedInAFixedOrder) {
    // Untouched inputs describe an idle program and must give an empty list; the later tests rely
    // on this when they set one input and expect one effect.
    EXPECT_TRUE(TalvornEffect::effects({}).isEmpty());
    // One input for every changing and watching effect, but none for the notices, which have their
    // own test below. Fifteen effects come out.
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
    // The parentheses around the list are needed: the preprocessor would otherwise take the commas
    // between the braces as separators of macro arguments.
    EXPECT_EQ(ids(effects), (QStringList{"awake", "profile", "dimming", "microphone", "camera", "recording",
                                         "paste-sequence", "clipboard-history", "awake-rules", "file-rule",
                                         "battery-history", "statistics-history", "sleep-diagnostics", "agents",
                                         "tasks"}));
    // Indexes 0 to 6, "awake" to "paste-sequence", are changing something; 7 to 14,
    // "clipboard-history" to "tasks", are watching.
    for (qsizetype i = 0; i < effects.size(); ++i)
        EXPECT_EQ(effects[i].kind, i < 7 ? TalvornEffect::Kind::changing : TalvornEffect::Kind::watching) << i;
    // A destination is either a window named by its id or a module, so the expected value is
    // wrapped in the same type before comparing.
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
    // Applies one change to fresh inputs, so nothing from one case can leak into the next.
    const auto with = [](auto change) {
        TalvornEffectInputs inputs;
        change(inputs);
        return inputs;
    };
    // Some inputs only alter the text of another effect: awakeKeepsDisplayOn, previewingDimming
    // and clipboardHistoryClearedAtQuit change the detail and add no row. When a recording is both
    // running and finishing, the running text wins. A profile whose name is blank is still listed,
    // because a name was set. Counts choose between singular and plural, as in "1 active session"
    // and "2 active sessions".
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
        // What a quit keeps is said where history is said to be on.
        {with([](auto& in) { in.clipboardHistory = true; }), "Clipboard history is on",
         "New copies are kept until you turn history off."},
        {with([](auto& in) { in.clipboardHistory = true, in.clipboardHistoryClearedAtQuit = true; }),
         "Clipboard history is on",
         "New copies are kept until you turn history off. Quitting TALVORN clears them; favorites stay."},
        {with([](auto& in) { in.fileRuleName = QStringLiteral("Inbox"); }), "Watching a folder for File Rules",
         "\u201CInbox\u201D checks its folder every 10 seconds until you pause it."},
        {with([](auto& in) { in.runningTasks = 1; }), "Tracking 1 running task",
         "Task Monitor follows the tasks you started until they finish."},
        {with([](auto& in) { in.runningTasks = 3; }), "Tracking 3 running tasks",
         "Task Monitor follows the tasks you started until they finish."},
    };
    for (const Case& each : cases) {
        const QList<TalvornEffect> effects = TalvornEffect::effects(each.inputs);
        // Exactly one effect, which also proves that a modifier adds no row of its own. It has to
        // be an ASSERT, since the next lines read index 0.
        ASSERT_EQ(effects.size(), 1) << each.title;
        // The expected texts contain curly quotes, so they are decoded as UTF-8.
        EXPECT_EQ(effects[0].title, QString::fromUtf8(each.title));
        EXPECT_EQ(effects[0].detail, QString::fromUtf8(each.detail));
    }
}

// What was left from before comes after everything that runs, each with where it is resolved, and
// says how much it is about.
TEST(TalvornEffectTest, ListsWhatWaitsFromBeforeLastAsNotices) {
    // The awake session is set last but must be listed first: the order comes from effects(), not
    // from the order in which inputs are filled.
    TalvornEffectInputs in;
    in.clipboardHistory = true;
    in.movedUnfinishedOutputs = {QStringLiteral("Clip (converted).mp4")};
    in.interruptedRename = QStringLiteral("48 of 119 files renamed, 71 not renamed");
    in.fileRuleToReview = QStringLiteral("Inbox");
    in.removalToReview = QStringLiteral("Demo");
    in.awakeSessions = 1;
    const QList<TalvornEffect> effects = TalvornEffect::effects(in);
    ASSERT_EQ(ids(effects), (QStringList{"awake", "clipboard-history", "unfinished-outputs", "interrupted-rename",
                                         "file-rule-result", "removal-record"}));
    // Indexes 0 and 1 are the running effects, awake and clipboard history; everything from 2 on
    // is a notice.
    for (qsizetype i = 2; i < effects.size(); ++i)
        EXPECT_EQ(effects[i].kind, TalvornEffect::Kind::notice) << i;
    EXPECT_EQ(effects[2].title, QStringLiteral("1 unfinished output was moved to the Trash"));
    EXPECT_EQ(effects[2].detail,
              QStringLiteral("A file job that was stopped left a partial copy of \u201CClip (converted).mp4\u201D. It is in the Trash now."));
    EXPECT_EQ(effects[3].title, QStringLiteral("Batch Rename was interrupted"));
    // The interruptedRename text is used as given, followed by a full stop and the choice left to
    // the user.
    EXPECT_EQ(effects[3].detail,
              QStringLiteral("48 of 119 files renamed, 71 not renamed. Put the old names back or keep the new ones."));
    EXPECT_EQ(effects[3].destination, TalvornEffect::Destination(TalvornModule::rename));
    EXPECT_EQ(effects[4].destination, TalvornEffect::Destination(TalvornModule::fileRules));
    // Only the opening is compared, so the rest of the sentence can change without breaking this
    // test; the whole text is printed on failure.
    EXPECT_TRUE(effects[4].detail.startsWith(QStringLiteral("\u201CInbox\u201D has files that failed"))) << effects[4].detail.toStdString();
    EXPECT_EQ(effects[5].destination, TalvornEffect::Destination(TalvornModule::uninstaller));
    EXPECT_TRUE(effects[5].detail.contains(QStringLiteral("\u201CDemo\u201D"))) << effects[5].detail.toStdString();

    // Many outputs: a few names and a count of the rest, so the row stays a row.
    in = {};
    // The reset above leaves this as the single input. Of five names the first three are written
    // out and 5 − 3 = 2 are counted as "2 more", while the title gives the full 5 and the verbs
    // turn plural.
    in.movedUnfinishedOutputs = {"a.zip", "b.zip", "c.zip", "d.zip", "e.zip"};
    const QList<TalvornEffect> many = TalvornEffect::effects(in);
    ASSERT_EQ(many.size(), 1);
    EXPECT_EQ(many[0].title, QStringLiteral("5 unfinished outputs were moved to the Trash"));
    EXPECT_EQ(many[0].detail, QStringLiteral("A file job that was stopped left partial copies of \u201Ca.zip\u201D, \u201Cb.zip\u201D, "
                                             "\u201Cc.zip\u201D and 2 more. They are in the Trash now."));
}

} // namespace
} // namespace talvorn
