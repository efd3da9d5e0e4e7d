#include "TALVORN/shell/delegate/QuitUnsavedWork.h"

#include "TALVORN/shell/delegate/QuitReview.h"
#include "TALVORN/vocabulary/UnsavedWork.h"

#include <QDebug>
#include <QDir>

namespace talvorn {

QuitCoordinator::UnsavedCheck quitUnsavedCheck(UnsavedWork& unsaved, QuitReview& review, QString asideFolder) {
    using Choice = QuitCoordinator::UnsavedCheck::Choice;
    QuitCoordinator::UnsavedCheck check;
    check.hasWaiting = [&unsaved] { return unsaved.hasWaiting(); };
    check.retry = [&unsaved](std::function<void()> done) { unsaved.retryAll(std::move(done)); };
    check.ask = [&unsaved, &review] {
        switch (review.askAboutUnsaved(UnsavedWork::quitText(unsaved.waiting()))) {
        case QuitReview::Prompter::Choice::retry: return Choice::tryAgain;
        case QuitReview::Prompter::Choice::quit: return Choice::quitAndLose;
        case QuitReview::Prompter::Choice::cancel: break;
        }
        return Choice::keepRunning;
    };
    check.keepAside = [&unsaved, asideFolder] {
        if (asideFolder.isEmpty())
            return;
        for (const UnsavedWork::Waiting& lost : unsaved.keepAside(asideFolder))
            qWarning().noquote() << QStringLiteral("TALVORN had to end without saving your latest %1, and could not "
                                                   "keep them aside in %2 either: %3")
                                        .arg(lost.what, asideFolder, lost.reason);
    };
    // What an earlier quit kept aside goes too: the user chose to lose what waited.
    check.drop = [&unsaved, asideFolder] {
        unsaved.giveUp();
        if (!asideFolder.isEmpty())
            QDir(asideFolder).removeRecursively();
    };
    return check;
}

} // namespace talvorn
