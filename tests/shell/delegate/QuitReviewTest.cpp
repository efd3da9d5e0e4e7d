/*
 * Drives the review that runs before quitting with scripted answers in place of dialogs, then
 * checks the dialogs themselves. Findings go into the review, each question it puts is recorded in
 * a list the test owns, and the result says whether quitting may go on. One full set of findings
 * is paired with the messages it must produce, so order and early stop can be checked at every
 * position. The last test builds real message boxes from the same alerts and answers them through
 * a modal helper.
 */
#include "TALVORN/shell/delegate/QuitReview.h"

#include "TALVORN/shell/delegate/QuitReviewAlerts.h"
#include "tests/shell/entry/scenes/ModalAlerts.h"
#include "tests/support/TestSupport.h"

#include <QMessageBox>
#include <QPushButton>
#include <gtest/gtest.h>

namespace talvorn {
namespace {

using Concern = QuitFinding::Concern;

// Answers each alert from a script, recording what it was asked; an alert past the script cancels.
class ScriptedPrompter final : public QuitReview::Prompter {
public:
    // The prompter is handed to the review as a unique_ptr, so the record is kept by reference in
    // a list of the test's own. That list has to be declared before the review and outlive it.
    ScriptedPrompter(QList<bool> answers, QList<QuitReview::Alert>& asked)
        : m_answers(std::move(answers))
        , m_asked(asked) {}
    // The alert is recorded before the answer is taken, so an alert that gets cancelled still
    // shows up in the list. Answers are used up from the front, one per alert.
    bool confirmQuit(const QuitReview::Alert& alert) override {
        m_asked.append(alert);
        return !m_answers.isEmpty() && m_answers.takeFirst();
    }

private:
    QList<bool> m_answers;
    QList<QuitReview::Alert>& m_asked;
};

QStringList messages(const QList<QuitReview::Alert>& alerts) {
    QStringList texts;
    for (const QuitReview::Alert& alert : alerts)
        texts.append(alert.message);
    return texts;
}

// These findings stand in exactly the reverse of the order their alerts must come in. A review
// that merely walked its input would fail the order test.
std::vector<QuitFinding> everyFinding() {
    return {{Concern::fileRulesUnsavedChanges, {}},
            {Concern::removalResultNotSaved, {}},
            {Concern::profileUnsavedEdits, {}},
            {Concern::profileRestoration, "Routes could not be restored."},
            {Concern::microphoneState, "The input stayed muted."},
            {Concern::recordingDraft, "/rec/draft.mov"},
            {Concern::cameraSnapshotOutput, "/cam/shot.png"},
            {Concern::unfinishedScreenshotOutput, "/shots/a.png"},
            {Concern::unfinishedVideoFiles, "/video/tmp"},
            {Concern::partialPDFOutput, "/pdf/out.pdf"},
            {Concern::partialImageOutput, "/img/out.png"},
            {Concern::partialArchiveOutput, "/arc/out.zip"},
            {Concern::taskRecordsNotSaved, {}},
            {Concern::historiesNotSaved, {}}};
}

// Entry 0 belongs to the last finding of everyFinding() and the last entry to its first. A new
// concern needs an entry at the matching place in both lists.
const QStringList everyMessageInOrder{"History Could Not Be Saved",
                                      "Task Records Could Not Be Saved",
                                      "Partial Archive Output Needs Review",
                                      "Partial Image Output Needs Review",
                                      "Partial PDF Output Needs Review",
                                      "Unfinished Video Files Need Review",
                                      "Unfinished Screenshot Output Needs Review",
                                      "Camera Snapshot Output Needs Review",
                                      "Recording Draft Needs Review",
                                      "Microphone State Needs Review",
                                      "Profile Restoration Needs Review",
                                      "Profile Has Unsaved Edits",
                                      "Removal Result Could Not Be Saved",
                                      "File Rules Has Unsaved Changes"};

TEST(QuitReviewTest, NothingToReportProceedsWithoutAnAlert) {
    QList<QuitReview::Alert> asked;
    QuitReview review(std::make_unique<ScriptedPrompter>(QList<bool>{}, asked));
    EXPECT_TRUE(review.run({}));
    EXPECT_TRUE(asked.isEmpty());
}

TEST(QuitReviewTest, AlertsComeInTheirOrderAndTheFirstCancelEndsTheReview) {
    // The loop also runs one step past the last message. In that round each alert is accepted,
    // which is the one case where quitting may proceed.
    for (int cancelAt = 0; cancelAt <= everyMessageInOrder.size(); ++cancelAt) {
        SCOPED_TRACE(cancelAt);
        QList<bool> answers(cancelAt, true);
        // With cancelAt 2 the script is true, true, false: two alerts are accepted and the third
        // ends the review, so three are recorded.
        answers.append(false);
        QList<QuitReview::Alert> asked;
        QuitReview review(std::make_unique<ScriptedPrompter>(answers, asked));
        const bool proceeds = review.run(everyFinding());
        EXPECT_EQ(proceeds, cancelAt == everyMessageInOrder.size());
        // mid() stops at the end of the list. In the last round it is asked for one message more
        // than there are and returns them all.
        EXPECT_EQ(messages(asked), everyMessageInOrder.mid(0, cancelAt + 1));
    }
}

TEST(QuitReviewTest, OnlyTheProfileQuestionDecidesAboutUnsavedProfileEdits) {
    for (const bool discard : {true, false}) {
        QList<QuitReview::Alert> asked;
        // Both scripted answers accept, so a review that ends with false can only have been
        // stopped by the discard callback.
        QuitReview review(std::make_unique<ScriptedPrompter>(QList<bool>{true, true}, asked));
        int questions = 0;
        review.setConfirmDiscardProfileEdits([&] {
            ++questions;
            return discard;
        });
        EXPECT_EQ(review.run({{Concern::profileUnsavedEdits, {}}, {Concern::removalResultNotSaved, {}}}),
                  discard);
        EXPECT_EQ(questions, 1);
        // The callback replaces the alert for profile edits, so that alert's message never
        // appears. When the edits are kept, the review also ends before the removal alert, which
        // comes later in the order.
        EXPECT_EQ(messages(asked),
                  discard ? QStringList{"Removal Result Could Not Be Saved"} : QStringList{});
    }
}

TEST(QuitReviewTest, AlertsCarryTheirTextsAndTheToolsOwnDescription) {
    struct Case {
        QuitFinding finding;
        QuitReview::Alert alert;
    };
    // Paths are expected on a line of their own at the end of the text, while a tool's own
    // sentence opens it. Findings without a detail have a fixed text.
    const Case cases[] = {
        {{Concern::historiesNotSaved, {}},
         {"History Could Not Be Saved",
          "Cancel to export the measurements or reconnect the history folder. Quitting now can lose unsaved "
          "measurements.",
          "Cancel", "Quit Without Saving"}},
        {{Concern::partialImageOutput, "/img/out.png"},
         {"Partial Image Output Needs Review",
          "Some unfinished output could not be safely removed. Cancel to review it, or quit and keep it "
          "at:\n/img/out.png",
          "Cancel Quit", "Quit and Keep Partial Output"}},
        {{Concern::unfinishedVideoFiles, "/video/tmp"},
         {"Unfinished Video Files Need Review",
          "Some temporary files or unfinished output could not be safely removed. Cancel to review them, or "
          "quit "
          "and keep them at:\n/video/tmp",
          "Cancel Quit", "Quit and Keep Files"}},
        {{Concern::cameraSnapshotOutput, "/cam/shot.png"},
         {"Camera Snapshot Output Needs Review",
          "An unfinished PNG could not be removed. Cancel to review it, or quit and keep it "
          "at:\n/cam/shot.png",
          "Cancel Quit", "Quit and Keep Output"}},
        {{Concern::recordingDraft, "/rec/draft.mov"},
         {"Recording Draft Needs Review",
          "The recording draft was kept because saving or cleanup could not be confirmed. Cancel to review "
          "it in "
          "Screen Recording, or quit and keep it at:\n/rec/draft.mov",
          "Cancel Quit", "Quit and Keep Draft"}},
        {{Concern::microphoneState, "The input stayed muted."},
         {"Microphone State Needs Review", "The input stayed muted. Quitting leaves the device as it is.",
          "Cancel Quit", "Quit and Leave Input As It Is"}},
        {{Concern::profileRestoration, "Routes could not be restored."},
         {"Profile Restoration Needs Review",
          "Routes could not be restored. Cancel to retry in TALVORN Profiles. Quitting leaves the current "
          "audio "
          "routes as they are.",
          "Cancel Quit", "Quit and Leave Current Audio"}},
        {{Concern::removalResultNotSaved, {}},
         {"Removal Result Could Not Be Saved",
          "Cancel to copy the current result or retry saving it in App Uninstaller. Quitting can lose the "
          "latest "
          "result; files already moved remain in Trash.",
          "Cancel Quit", "Quit Without Saving Result"}},
    };
    for (const Case& c : cases) {
        // A mismatch is reported under the expected message, which tells the table rows apart.
        SCOPED_TRACE(c.alert.message.toStdString());
        EXPECT_EQ(QuitReview::alertFor(c.finding), c.alert);
    }
}

// The alerts as the user sees them: one picture each, and only the quit button goes on.
TEST(QuitReviewAlertsTest, EachAlertShowsItsButtonsAndOnlyTheQuitButtonProceeds) {
    for (const QuitFinding& finding : everyFinding()) {
        const QuitReview::Alert alert = QuitReview::alertFor(finding);
        const std::unique_ptr<QMessageBox> box = QuitReviewAlerts::makeBox(alert);
        box->show();
        // Showing a box only queues its painting. The events have to run before the picture is
        // taken.
        QApplication::processEvents();
        // The picture is named after the message: "History Could Not Be Saved" becomes
        // "quit-review-history-could-not-be-saved". Messages must stay distinct for the pictures
        // to have distinct names.
        QString name = alert.message.toLower();
        name.replace(QLatin1Char(' '), QLatin1Char('-'));
        testing::writeShot(*box, QStringLiteral("quit-review-") + name);
        // The default button is the one that Return presses, so a hasty key press has to cancel
        // rather than quit.
        EXPECT_EQ(box->defaultButton()->text(), alert.cancelTitle);
        box->hide();
    }

    struct Case {
        const char* name;
        QList<testing::ModalAlerts::Answer> answers;
        bool proceeds;
    };
    const QuitReview::Alert alert = QuitReview::alertFor({Concern::partialPDFOutput, "/pdf/out.pdf"});
    // The "closed" case scripts no button at all, and a box that goes away without a choice has to
    // count as a cancel.
    for (const Case& c : {Case{"quit", {{alert.quitTitle}}, true},
                          Case{"cancel", {{alert.cancelTitle}}, false}, Case{"closed", {}, false}}) {
        SCOPED_TRACE(c.name);
        // The answers must be in place before confirmQuit() is called, since that call returns
        // only once the box has its answer.
        testing::ModalAlerts alerts(c.answers);
        QuitReviewAlerts prompter;
        EXPECT_EQ(prompter.confirmQuit(alert), c.proceeds);
        // This one is an assertion because the checks after it index the first entry.
        ASSERT_EQ(alerts.seen().size(), 1);
        EXPECT_EQ(alerts.seen()[0].text, alert.message);
        EXPECT_EQ(alerts.seen()[0].informativeText, alert.informativeText);
        EXPECT_TRUE(alerts.seen()[0].buttons.contains(alert.quitTitle));
        EXPECT_TRUE(alerts.seen()[0].buttons.contains(alert.cancelTitle));
    }
}

} // namespace
} // namespace talvorn
