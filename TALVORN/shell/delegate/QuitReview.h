#pragma once

#include "TALVORN/shell/delegate/QuitFinding.h"

#include <QString>
#include <functional>
#include <memory>
#include <vector>

namespace talvorn {

// The last step of quitting: tells the user, one modal alert at a time and in a fixed order, about
// everything that was not finished safely, and lets them cancel the quit or quit anyway. Only the
// second button of an alert goes on; the first alert answered otherwise ends the review with cancel.
// Main thread only.
class QuitReview final {
public:
    // One alert: its buttons are added in this order, the first (cancel) one the default.
    struct Alert {
        QString message;
        QString informativeText;
        QString cancelTitle;
        QString quitTitle;
        // A third choice between the two that tries the failed work again; none when empty.
        QString retryTitle = {};

        friend bool operator==(const Alert&, const Alert&) = default;
    };

    // Shows an alert modally; answers true only when its quit button was chosen.
    class Prompter {
    public:
        virtual ~Prompter() = default;
        virtual bool confirmQuit(const Alert& alert) = 0;
        enum class Choice { cancel, retry, quit };
        // An alert that may offer retryTitle too; without one it is confirmQuit's.
        virtual Choice choose(const Alert& alert) { return confirmQuit(alert) ? Choice::quit : Choice::cancel; }
    };

    explicit QuitReview(std::unique_ptr<Prompter> prompter);
    ~QuitReview();

    // Replaces how alerts are shown (tests answer them).
    void setPrompter(std::unique_ptr<Prompter> prompter);

    // Asks whether unsaved profile edits may be dropped; by default the "Profile Has Unsaved Edits"
    // alert through the prompter.
    void setConfirmDiscardProfileEdits(std::function<bool()> confirm);

    // Asks about each finding in the review's order; true to proceed, which is also the answer when
    // there is nothing to ask about.
    bool run(std::vector<QuitFinding> findings);

    // The alert that tells about one finding.
    static Alert alertFor(const QuitFinding& finding);
    // The alert about changes still not saved when the user quits: `text` says what and why.
    static Alert unsavedAlert(const QString& text);
    // Asks it through the prompter.
    Prompter::Choice askAboutUnsaved(const QString& text);

private:
    std::unique_ptr<Prompter> m_prompter;
    std::function<bool()> m_confirmDiscardProfileEdits;
};

} // namespace talvorn
