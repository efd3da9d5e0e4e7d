/*
 * Turns what a quit left unfinished into alerts and asks about them one after another until the
 * user declines one or none is left. run() sorts the findings, builds each text with alertFor()
 * and hands it to the prompter, which does the showing; no widget is touched here. Unsaved profile
 * edits go through a replaceable question instead, and askAboutUnsaved() is a separate way in,
 * with a third button, that run() does not use. No answer is stored, so a second run asks
 * everything again.
 */
#include "TALVORN/shell/delegate/QuitReview.h"

#include <algorithm>

namespace talvorn {

namespace {

using Concern = QuitFinding::Concern;

// Shared by the alerts alertFor() builds, except the one about histories, which says just
// "Cancel". Changing it renames the button in all the others.
const QString cancelQuit = QStringLiteral("Cancel Quit");

// Builds the alerts that differ only in title, quit button and place. `detail` is put on a line of
// its own after the colon, so it should name where the output is: with "/tmp/a.zip" the text ends
// in "keep it at:" and then that path.
QuitReview::Alert keptOutput(const QString& message, const QString& quitTitle, const QString& detail) {
    // Alert is filled by position: message, informative text, cancel title, quit title. Swapping
    // the last two would still compile and put the quit text on the default button. The retry
    // title is left out and stays empty, so no third button appears.
    return {message,
            QStringLiteral("Some unfinished output could not be safely removed. Cancel to review it, or quit "
                           "and keep it at:\n") +
                detail,
            cancelQuit, quitTitle};
}

} // namespace

QuitReview::QuitReview(std::unique_ptr<Prompter> prompter)
    : m_prompter(std::move(prompter)) {
    // The prompter is looked up when the question is asked, not captured here, so one set later
    // through setPrompter() shows this alert too. The detail can stay empty because the text for
    // this concern does not use it.
    m_confirmDiscardProfileEdits = [this] {
        return m_prompter->confirmQuit(alertFor({Concern::profileUnsavedEdits, {}}));
    };
}

QuitReview::~QuitReview() = default;

// The old prompter is destroyed here, so this must not be called while one of its alerts is open.
// run() and askAboutUnsaved() use the new one without a null check.
void QuitReview::setPrompter(std::unique_ptr<Prompter> prompter) {
    m_prompter = std::move(prompter);
}

// run() calls this without testing it, so an empty function must not be passed.
void QuitReview::setConfirmDiscardProfileEdits(std::function<bool()> confirm) {
    m_confirmDiscardProfileEdits = std::move(confirm);
}

QuitReview::Alert QuitReview::alertFor(const QuitFinding& finding) {
    const QString& detail = finding.detail;
    // The switch has no default, so a compiler that warns about unhandled enumerators points here
    // when a concern is added without a text.
    switch (finding.concern) {
    case Concern::historiesNotSaved:
        return {
            QStringLiteral("History Could Not Be Saved"),
            QStringLiteral("Cancel to export the measurements or reconnect the history folder. Quitting now "
                           "can lose unsaved measurements."),
            QStringLiteral("Cancel"), QStringLiteral("Quit Without Saving")};
    case Concern::taskRecordsNotSaved:
        return {
            QStringLiteral("Task Records Could Not Be Saved"),
            QStringLiteral("Cancel to use Copy All Records in Task Monitor or review its retention setting. "
                           "Quitting without saving can lose current task records. Your existing saved data "
                           "will be left untouched."),
            cancelQuit, QStringLiteral("Quit Without Saving")};
    case Concern::partialArchiveOutput:
        return keptOutput(QStringLiteral("Partial Archive Output Needs Review"),
                          QStringLiteral("Quit and Keep Partial Output"), detail);
    case Concern::partialImageOutput:
        return keptOutput(QStringLiteral("Partial Image Output Needs Review"),
                          QStringLiteral("Quit and Keep Partial Output"), detail);
    case Concern::partialPDFOutput:
        return keptOutput(QStringLiteral("Partial PDF Output Needs Review"),
                          QStringLiteral("Quit and Keep Partial Output"), detail);
    case Concern::unfinishedVideoFiles:
        return {
            QStringLiteral("Unfinished Video Files Need Review"),
            QStringLiteral("Some temporary files or unfinished output could not be safely removed. Cancel to "
                           "review them, or quit and keep them at:\n") +
                detail,
            cancelQuit, QStringLiteral("Quit and Keep Files")};
    case Concern::unfinishedScreenshotOutput:
        return keptOutput(QStringLiteral("Unfinished Screenshot Output Needs Review"),
                          QStringLiteral("Quit and Keep Output"), detail);
    case Concern::cameraSnapshotOutput:
        return {
            QStringLiteral("Camera Snapshot Output Needs Review"),
            QStringLiteral("An unfinished PNG could not be removed. Cancel to review it, or quit and keep it "
                           "at:\n") +
                detail,
            cancelQuit, QStringLiteral("Quit and Keep Output")};
    case Concern::recordingDraft:
        return {
            QStringLiteral("Recording Draft Needs Review"),
            QStringLiteral("The recording draft was kept because saving or cleanup could not be confirmed. "
                           "Cancel to review it in Screen Recording, or quit and keep it at:\n") +
                detail,
            cancelQuit, QStringLiteral("Quit and Keep Draft")};
    case Concern::microphoneState:
        // The component's own words come first here, so they should be whole sentences; the
        // literal brings the space that separates them from what follows.
        return {QStringLiteral("Microphone State Needs Review"),
                detail + QStringLiteral(" Quitting leaves the device as it is."), cancelQuit,
                QStringLiteral("Quit and Leave Input As It Is")};
    case Concern::profileRestoration:
        return {QStringLiteral("Profile Restoration Needs Review"),
                detail +
                    QStringLiteral(" Cancel to retry in TALVORN Profiles. Quitting leaves the current audio "
                                   "routes as they are."),
                cancelQuit, QStringLiteral("Quit and Leave Current Audio")};
    case Concern::profileUnsavedEdits:
        return {QStringLiteral("Profile Has Unsaved Edits"),
                QStringLiteral("Cancel to save your profile, or quit and discard these edits. Existing saved "
                               "profiles remain unchanged."),
                cancelQuit, QStringLiteral("Quit Without Saving")};
    case Concern::removalResultNotSaved:
        return {QStringLiteral("Removal Result Could Not Be Saved"),
                QStringLiteral(
                    "Cancel to copy the current result or retry saving it in App Uninstaller. Quitting "
                    "can lose the latest result; files already moved remain in Trash."),
                cancelQuit, QStringLiteral("Quit Without Saving Result")};
    case Concern::fileRulesUnsavedChanges:
        return {QStringLiteral("File Rules Has Unsaved Changes"),
                QStringLiteral(
                    "Cancel to save the rule or retry saving the latest result in File Rules. Completed "
                    "file actions remain in place. Quitting discards unsaved edits and may lose the "
                    "latest result."),
                cancelQuit, QStringLiteral("Quit Without Saving")};
    }
    // Reached only by a value that is none of the enumerators; the alert then has no texts at all.
    return {};
}

QuitReview::Alert QuitReview::unsavedAlert(const QString& text) {
    // The retry title comes last because it is the last field of Alert, although the button is
    // placed between the other two.
    return {QStringLiteral("Some Changes Are Not Saved Yet"), text, QStringLiteral("Keep Running"),
            QStringLiteral("Quit and Lose Them"), QStringLiteral("Try Again")};
}

QuitReview::Prompter::Choice QuitReview::askAboutUnsaved(const QString& text) {
    // Goes through choose() rather than confirmQuit(), since only choose() can report the retry
    // button. A prompter that does not override choose() answers just cancel or quit here.
    return m_prompter->choose(unsavedAlert(text));
}

bool QuitReview::run(std::vector<QuitFinding> findings) {
    // The order in which the concerns are declared is the order of the questions, so moving an
    // enumerator moves its alert. Findings that arrive as profileUnsavedEdits, partialImageOutput,
    // historiesNotSaved are asked as histories, image, profile edits. The sort is stable, so two
    // findings with the same concern keep the order they came in.
    std::stable_sort(findings.begin(), findings.end(),
                     [](const QuitFinding& a, const QuitFinding& b) { return a.concern < b.concern; });
    for (const QuitFinding& finding : findings) {
        // The hook takes no argument, so a detail given with this finding is not shown.
        const bool quit = finding.concern == Concern::profileUnsavedEdits
                              ? m_confirmDiscardProfileEdits()
                              : m_prompter->confirmQuit(alertFor(finding));
        // One refusal settles the whole quit, so the findings after it are not asked about.
        if (!quit)
            return false;
    }
    return true;
}

} // namespace talvorn
