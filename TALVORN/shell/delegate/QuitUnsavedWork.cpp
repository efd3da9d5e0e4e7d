#include "TALVORN/shell/delegate/QuitUnsavedWork.h"

#include "TALVORN/shell/delegate/QuitReview.h"
#include "TALVORN/vocabulary/UnsavedWork.h"

#include <QCoreApplication>
#include <QDebug>
#include <QDir>
#include <QThread>
#include <cstdlib>
#include <functional>
#include <memory>
#include <utility>

namespace talvorn {

namespace {

void warnLost(const QList<UnsavedWork::Waiting>& lost, const QString& folder) {
    for (const UnsavedWork::Waiting& w : lost)
        qWarning().noquote() << QStringLiteral("TALVORN had to end without saving your latest %1, and could not "
                                               "keep them aside in %2 either: %3")
                                    .arg(w.what, folder, w.reason);
}

// The keep-aside of an end the quit routine never saw; empty once it ran or its list is gone.
std::function<void()>& lastChance() {
    // Never destroyed: exit() runs it after the statics made later are gone.
    static auto* keep = new std::function<void()>;
    return *keep;
}

void runLastChance() {
    // Only where the stores live: a library ending the process from a thread of its own touches none.
    if (QCoreApplication* application = QCoreApplication::instance();
        !application || QThread::currentThread() != application->thread())
        return;
    if (const std::function<void()> keep = std::exchange(lastChance(), {}))
        keep();
}

} // namespace

void keepAsideAtAnyEnd(UnsavedWork& unsaved, QString asideFolder) {
    [[maybe_unused]] static const bool atExit = std::atexit(&runLastChance) == 0;
    lastChance() = [&unsaved, asideFolder] {
        if (asideFolder.isEmpty() || unsaved.givenUp() || !unsaved.hasWaiting())
            return;
        warnLost(unsaved.keepAside(asideFolder), asideFolder);
    };
    if (QCoreApplication* application = QCoreApplication::instance())
        QObject::connect(application, &QCoreApplication::aboutToQuit, &unsaved, &runLastChance);
    QObject::connect(&unsaved, &QObject::destroyed, [] { lastChance() = {}; });
}

QuitCoordinator::UnsavedCheck quitUnsavedCheck(UnsavedWork& unsaved, QuitReview& review, QString asideFolder) {
    using Choice = QuitCoordinator::UnsavedCheck::Choice;
    QuitCoordinator::UnsavedCheck check;
    // Whether the side folder holds only what the open question kept there, so it goes again once the
    // question no longer needs it. A folder holding what an earlier end kept (not applied yet) is
    // never emptied here.
    auto holding = std::make_shared<bool>(false);
    const auto release = [asideFolder, holding] {
        if (std::exchange(*holding, false))
            QDir(asideFolder).removeRecursively();
    };
    check.hasWaiting = [&unsaved] { return unsaved.hasWaiting(); };
    check.retry = [&unsaved, release](std::function<void()> done) {
        unsaved.retryAll([&unsaved, release, done = std::move(done)] {
            if (!unsaved.hasWaiting())
                release();
            done();
        });
    };
    check.ask = [&unsaved, &review, asideFolder, holding, release] {
        // Kept aside while the question waits for an answer: a kill, a crash or the display going away
        // meanwhile ends the run without anyone answering, and the next start still applies them.
        if (!asideFolder.isEmpty() && (*holding || QDir(asideFolder).isEmpty())) {
            QDir(asideFolder).removeRecursively();
            *holding = true;
            (void)unsaved.keepAside(asideFolder);
        }
        Choice choice = Choice::keepRunning;
        switch (review.askAboutUnsaved(UnsavedWork::quitText(unsaved.waiting()))) {
        case QuitReview::Prompter::Choice::retry: choice = Choice::tryAgain; break;
        case QuitReview::Prompter::Choice::quit: choice = Choice::quitAndLose; break;
        case QuitReview::Prompter::Choice::cancel: break;
        }
        // Running on, the stores keep trying themselves; a later end keeps what waits then.
        if (choice == Choice::keepRunning)
            release();
        return choice;
    };
    check.keepAside = [&unsaved, asideFolder, holding] {
        if (asideFolder.isEmpty())
            return;
        // What the open question kept is the end's own now.
        *holding = false;
        warnLost(unsaved.keepAside(asideFolder), asideFolder);
    };
    // What an earlier quit kept aside goes too: the user chose to lose what waited.
    check.drop = [&unsaved, asideFolder, holding] {
        unsaved.giveUp();
        *holding = false;
        if (!asideFolder.isEmpty())
            QDir(asideFolder).removeRecursively();
    };
    return check;
}

} // namespace talvorn
