/*
 * Turns a snapshot of the tools' state into a list of entries, each with a title, an explanation
 * and a place to go. The work is one straight run of checks over the inputs, and each check
 * appends at most one entry through the local `add`, so the order of the blocks is the order of
 * the list. A new check therefore belongs within the stretch of its own kind. Nothing is stored
 * between calls, and equal inputs give equal lists.
 */
#include "TALVORN/extras/nowlist/TalvornEffect.h"

#include <algorithm>

namespace talvorn {

namespace {

// The words carry their verb, so that it agrees with the number: 1 gives "1 display is" and 2
// gives "2 displays are". Zero takes the plural.
QString counted(int count, const char* singular, const char* plural) {
    return QString::number(count) + QLatin1Char(' ') + QString::fromUtf8(count == 1 ? singular : plural);
}

QString quoted(const QString& name) {
    return QStringLiteral("\u201C") + name + QStringLiteral("\u201D");
}

} // namespace

QList<TalvornEffect> TalvornEffect::effects(const TalvornEffectInputs& in) {
    using Kind = TalvornEffect::Kind;
    QList<TalvornEffect> list;
    // The values fill the struct by position, so they must follow its field order; several
    // neighbours are all QString, and a swap would still compile. The id, symbol and action are
    // read as Latin-1, so typographic characters belong in the title and detail. A module or a
    // Window converts to the destination on its own.
    const auto add = [&list](const char* id, Kind kind, QString title, QString detail, const char* symbol,
                             Destination destination, const char* action) {
        list.append({QString::fromLatin1(id), kind, std::move(title), std::move(detail), QString::fromLatin1(symbol),
                     std::move(destination), QString::fromLatin1(action)});
    };
    // Two sessions that keep the display on read "2 active sessions. The display also stays on."
    // Zero adds no entry.
    if (in.awakeSessions >= 1)
        add("awake", Kind::changing, QStringLiteral("Keeping this computer awake"),
            QString::number(in.awakeSessions) + QStringLiteral(" active ") +
                (in.awakeSessions == 1 ? QStringLiteral("session") : QStringLiteral("sessions")) +
                (in.awakeKeepsDisplayOn ? QStringLiteral(". The display also stays on.")
                                        : QStringLiteral(". The display can still sleep.")),
            "moon.zzz", TalvornModule::awake, "Review Sessions");
    // The test is for presence, not content: a name that is set but empty would still add an
    // entry, with empty quotes. The same holds for the other optional names below.
    if (in.profileName)
        add("profile", Kind::changing, QStringLiteral("Profile ") + quoted(*in.profileName) + QStringLiteral(" is running"),
            QStringLiteral("Its audio changes and Keep Awake session end when the profile ends."), "rectangle.stack",
            Window{QStringLiteral("talvorn-profiles")}, "Open Profiles");
    // A preview decides the wording even when displays are already dimmed. Without a preview the
    // count is at least 1 here, so the text can't speak of zero displays.
    if (in.previewingDimming || in.dimmedDisplays >= 1)
        add("dimming", Kind::changing, QStringLiteral("Dimming displays in software"),
            in.previewingDimming
                ? QStringLiteral("A dimming preview returns to the previous level unless you keep it.")
                : counted(in.dimmedDisplays, "display is", "displays are") +
                      QStringLiteral(" dimmed. Clear All Software Dimming in the Window menu restores them."),
            "sun.min", TalvornModule::displays, "Open Display Inventory");
    if (in.mutedMicrophone)
        add("microphone", Kind::changing, QStringLiteral("Microphone input is muted"),
            *in.mutedMicrophone + QStringLiteral(" is muted. Unmute it in Audio Devices."), "mic.slash",
            TalvornModule::audioDevices, "Open Audio Devices");
    if (in.cameraPreview)
        add("camera", Kind::changing, QStringLiteral("Camera preview is on"),
            QStringLiteral("The camera stays in use until you stop the preview."), "video", TalvornModule::camera,
            "Open Camera Preview");
    // Recording and finishing share one id and one page, so they exclude each other; if both flags
    // are set, recording wins.
    if (in.recordingScreen)
        add("recording", Kind::changing, QStringLiteral("Recording the screen"),
            QStringLiteral("Stop the recording in Screen Recording to save it."), "record.circle",
            TalvornModule::screenRecording, "Open Screen Recording");
    else if (in.finishingRecording)
        add("recording", Kind::changing, QStringLiteral("Finishing a screen recording"),
            QStringLiteral("TALVORN is saving or discarding the recording."), "record.circle",
            TalvornModule::screenRecording, "Open Screen Recording");
    // The position is printed as given, with nothing added, so item 2 of a total of 5 reads "Item
    // 2 of 5."
    if (in.pasteSequence)
        add("paste-sequence", Kind::changing, QStringLiteral("Paste Sequence is on the clipboard"),
            QStringLiteral("Item %1 of %2. Each paste moves the next item onto the clipboard.")
                .arg(in.pasteSequence->item)
                .arg(in.pasteSequence->total),
            "doc.on.clipboard", TalvornModule::clipboard, "Open Clipboard");
    // The entries of kind `watching` start here. The flag for clearing at quit only adds a
    // sentence to this entry; without the history it has no effect.
    if (in.clipboardHistory)
        add("clipboard-history", Kind::watching, QStringLiteral("Clipboard history is on"),
            QStringLiteral("New copies are kept until you turn history off.") +
                (in.clipboardHistoryClearedAtQuit
                     ? QStringLiteral(" Quitting TALVORN clears them; favorites stay.")
                     : QString()),
            "clipboard", TalvornModule::clipboard,
            "Open Clipboard");
    if (in.awakeRules)
        add("awake-rules", Kind::watching, QStringLiteral("Watching Keep Awake Rules"),
            QStringLiteral("Enabled rules can start Keep Awake sessions when their conditions match."),
            "list.bullet.rectangle", TalvornModule::awake, "Open Keep Awake");
    if (in.fileRuleName)
        add("file-rule", Kind::watching, QStringLiteral("Watching a folder for File Rules"),
            quoted(*in.fileRuleName) + QStringLiteral(" checks its folder every 10 seconds until you pause it."),
            "folder.badge.gearshape", TalvornModule::fileRules, "Open File Rules");
    if (in.batteryHistory)
        add("battery-history", Kind::watching, QStringLiteral("Recording battery history"),
            QStringLiteral("Battery readings are saved on this computer."), "battery.100", TalvornModule::battery,
            "Open Battery");
    if (in.statisticsHistory)
        add("statistics-history", Kind::watching, QStringLiteral("Recording statistics history"),
            QStringLiteral("Statistics samples are saved on this computer."), "chart.xyaxis.line",
            TalvornModule::statistics, "Open Statistics");
    if (in.sleepEvents)
        add("sleep-diagnostics", Kind::watching, QStringLiteral("Recording sleep and wake events"),
            QStringLiteral("Sleep Diagnostics saves power events on this computer."), "moon.stars",
            Window{QStringLiteral("sleep-diagnostics")}, "Open Sleep Diagnostics");
    if (in.followsAgents)
        add("agents", Kind::watching, QStringLiteral("Following Claude Code and Codex"),
            QStringLiteral("Task Monitor reads their local session logs to see when a turn starts, finishes or needs you."),
            "terminal", TalvornModule::tasks, "Open Task Monitor");
    // The count goes into the title, so three tasks read "Tracking 3 running tasks".
    if (in.runningTasks >= 1)
        add("tasks", Kind::watching, QStringLiteral("Tracking ") + counted(in.runningTasks, "running task", "running tasks"),
            QStringLiteral("Task Monitor follows the tasks you started until they finish."), "checklist",
            TalvornModule::tasks, "Open Task Monitor");
    // The entries of kind `notice` start here. An empty list adds nothing.
    if (const qsizetype moved = in.movedUnfinishedOutputs.size(); moved >= 1) {
        // A long list would push everything else off the page: the first few names, then a count.
        constexpr qsizetype namesShown = 3;
        QStringList names;
        // first() must not be asked for more names than the list holds, hence the min. Five names
        // give the first three in quotes, followed by "and 2 more"; exactly three give no suffix.
        for (const QString& name : in.movedUnfinishedOutputs.first(std::min(moved, namesShown)))
            names.append(quoted(name));
        QString left = names.join(QStringLiteral(", "));
        // arg is applied to the suffix before it is joined on, so a file name that itself contains
        // "%1" stays untouched.
        if (moved > namesShown)
            left += QStringLiteral(" and %1 more").arg(moved - namesShown);
        // The title and both halves of the detail choose singular or plural from the same count,
        // so they have to be changed together.
        add("unfinished-outputs", Kind::notice,
            counted(int(moved), "unfinished output was", "unfinished outputs were") + QStringLiteral(" moved to the Trash"),
            // The names are of the files the jobs were making: what was left is a partial copy of each.
            QStringLiteral("A file job that was stopped left ") +
                (moved == 1 ? QStringLiteral("a partial copy of ") : QStringLiteral("partial copies of ")) + left +
                (moved == 1 ? QStringLiteral(". It is in the Trash now.") : QStringLiteral(". They are in the Trash now.")),
            "trash", Window{QStringLiteral("trash")}, "Dismiss");
    }
    // This value is a progress text rather than a name, so it goes in without quotes and starts
    // the sentence, as in "2 of 3 files renamed, 1 not renamed. Put the old names back or keep the
    // new ones."
    if (in.interruptedRename)
        add("interrupted-rename", Kind::notice, QStringLiteral("Batch Rename was interrupted"),
            *in.interruptedRename + QStringLiteral(". Put the old names back or keep the new ones."),
            "character.cursor.ibeam", TalvornModule::rename, "Open Batch Rename");
    // The id differs from that of the watched rule above, so a running rule and a result to check
    // can be listed together; both lead to the same page.
    if (in.fileRuleToReview)
        add("file-rule-result", Kind::notice, QStringLiteral("A File Rules result needs review"),
            quoted(*in.fileRuleToReview) +
                QStringLiteral(" has files that failed or aren't confirmed. Review them before the next run."),
            "folder.badge.gearshape", TalvornModule::fileRules, "Open File Rules");
    if (in.removalToReview)
        add("removal-record", Kind::notice, QStringLiteral("A removal needs review"),
            quoted(*in.removalToReview) +
                QStringLiteral(" left items that failed or aren't confirmed as moved. Review them and the Trash."),
            "trash", TalvornModule::uninstaller, "Open Uninstaller");
    // The list is empty when no check applied.
    return list;
}

} // namespace talvorn
