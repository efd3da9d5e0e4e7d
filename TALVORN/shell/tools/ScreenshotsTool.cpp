#include "TALVORN/capture/recording/ScreenRecordingController.h"
#include "TALVORN/capture/recording/ScreenRecordingView.h"
#include "TALVORN/capture/screenshots/ScreenshotController.h"
#include "TALVORN/capture/screenshots/ScreenshotsView.h"
#include "TALVORN/shell/model/AppModel.h"
#include "TALVORN/files/favorites/FinderRevealService.h"
#include "TALVORN/shell/tools/ToolRegistration.h"

#include "TALVORN/kit/KitSystemColors.h"
#include "TALVORN/kit/KitText.h"
#include "TALVORN/kit/V3Palette.h"
#include "TALVORN/vocabulary/TalvornDestination.h"

#include <QPointer>
#include <QScrollArea>
#include <QVBoxLayout>

namespace talvorn {
namespace {

std::function<QWidget*()> shelfOutputButtonMaker(AppModel& model) {
    QPointer<AppModel> owner(&model);
    return [owner]() -> QWidget* { return owner ? makeShelfOutputButton(*owner, ShelfFileTool::screenshots) : nullptr; };
}

// Two editors mark up pictures: this one holds one picture for the session, the capture editor each
// capture of the folder. The line above the page says which one the user is in.
QWidget* withEditorNote(QWidget* view) {
    auto* page = new QWidget;
    auto* column = new QVBoxLayout(page);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);
    auto* note = new KitText(screenshotsEditorNote, V3Palette::caption(), KitSystemColors::secondaryLabel());
    note->setObjectName(QStringLiteral("screenshotsEditorNote"));
    column->addWidget(note);
    column->addWidget(view);
    return page;
}

} // namespace

// The Screenshots session: its page at the top of the Screenshots module's content and its quit steps
// (stopped as soon as quitting begins, its running job and area selection awaited, an unfinished PNG
// told in the review).
QWidget* screenshotsPage(AppModel& model) {
    if (ScreenshotController* screenshots = model.screenshots()) {
        ScreenshotsView::Dependencies dependencies{*screenshots};
        dependencies.addToShelf = shelfOutputButtonMaker(model);
        return withEditorNote(new ScreenshotsView(std::move(dependencies)));
    }
    return nullptr;
}

QWidget* screenRecordingPage(AppModel& model) {
    ScreenRecordingController* recording = model.screenRecording();
    if (!recording)
        return nullptr;
    ScreenRecordingView::Dependencies dependencies{*recording};
    QPointer<AppModel> owner(&model);
    dependencies.reveal = [owner](const QString& file) {
        if (owner && owner->finderReveal())
            owner->finderReveal()->revealPaths({file});
    };
    return new ScreenRecordingView(std::move(dependencies));
}

void showScreenshotEditor(AppModel& model, const std::optional<QString>& picture) {
    ScreenshotController* screenshots = model.screenshots();
    if (!screenshots)
        return;
    // One editor window for the run: the session holds one picture, so a second window would only
    // show the same one twice. It goes with the session.
    static QPointer<QScrollArea> window;
    static QPointer<ScreenshotsView> view;
    if (!window || !view) {
        window = new QScrollArea;
        window->setAttribute(Qt::WA_DeleteOnClose);
        window->setWindowTitle(destinationTitle(TalvornDestination::screenshots));
        window->setWidgetResizable(true);
        ScreenshotsView::Dependencies dependencies{*screenshots};
        dependencies.addToShelf = shelfOutputButtonMaker(model);
        view = new ScreenshotsView(std::move(dependencies));
        window->setWidget(withEditorNote(view));
        window->resize(960, 820);
        QObject::connect(screenshots, &QObject::destroyed, window, &QObject::deleteLater);
    }
    window->show();
    window->raise();
    window->activateWindow();
    if (picture) {
        ScreenshotsView::NewSource source;
        source.file = *picture;
        view->beginNewSource(source);
    }
}

ToolRegistration screenshotsTool() {
    ToolRegistration tool;
    tool.name = QStringLiteral("screenshots");
    tool.moduleContents = {
        {TalvornModule::screenRecording,
         [](AppModel& model) -> QWidget* {
             QWidget* page = screenRecordingPage(model);
             return page ? page : new QWidget; // made at start-up; a page asked for earlier shows nothing
         }},
    };
    tool.quitSteps = {
        {QuitSlot::screenshots, [](AppModel& model) -> std::optional<QuitComponent> {
             if (!model.screenshots())
                 return std::nullopt;
             return model.screenshotsQuitComponent();
         }},
        // A running recording is stopped and saved as soon as quitting begins, and awaited.
        {QuitSlot::screenRecording, [](AppModel& model) -> std::optional<QuitComponent> {
             if (!model.screenRecording())
                 return std::nullopt;
             return model.screenRecordingQuitComponent();
         }},
    };
    return tool;
}

} // namespace talvorn
