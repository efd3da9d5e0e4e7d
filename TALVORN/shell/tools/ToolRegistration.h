#pragma once

#include "TALVORN/files/shelf/ShelfFileTool.h"
#include "TALVORN/shell/delegate/QuitComponent.h"
#include "TALVORN/shell/delegate/QuitSlot.h"
#include "TALVORN/shell/mainwindow/DestinationPageRow.h"
#include "TALVORN/shell/mainwindow/SidebarBadge.h"
#include "TALVORN/shell/modules/ModuleContentView.h"
#include "TALVORN/shell/panel/PanelDetailView.h"
#include "TALVORN/shell/tiles/ControlTileView.h"
#include "TALVORN/launcher/panel/QuickActionPalette.h"

#include <QSize>
#include <QUuid>
#include <QString>
#include <functional>
#include <optional>
#include <vector>

namespace talvorn {

class AppModel;
class EmojiTypingController;
class QuickActionsPanel;
class SceneBridge;

// Everything one tool adds to the shell, in one place: its pages, sidebar badges, control tiles, the
// panel's details of those tiles, the module windows' content and its quit steps. A tool that lands
// writes one registration file in this folder and names its function in toolRegistrations(); the
// shell's tables are gathered from these and never list a tool themselves.
struct ToolRegistration {
    // One step a tool takes in quitting, in its slot; `make` answers none when the tool is not running.
    struct QuitStep {
        QuitSlot slot;
        std::function<std::optional<QuitComponent>(AppModel& model)> make;
    };

    QString name;
    std::vector<DestinationPageRow> pages;
    std::vector<SidebarBadge::Row> badges;
    std::vector<ControlTileView::Row> tiles;
    std::vector<PanelDetailView::DetailRow> panelDetails;
    std::vector<ModuleContentView::Row> moduleContents;
    std::vector<QuitStep> quitSteps;
};

ToolRegistration windowsTool();
ToolRegistration automationTool();
ToolRegistration powerTool();
ToolRegistration clipboardTool();
ToolRegistration filesTool();
ToolRegistration captureTool();
ToolRegistration statisticsTool();
ToolRegistration menuBarTool();
ToolRegistration screenshotsTool();
ToolRegistration dictationTool();
ToolRegistration devicesTool();
ToolRegistration ocrTool();
ToolRegistration islandTool();
ToolRegistration notesTool();
ToolRegistration todoTool();
ToolRegistration teleprompterTool();
ToolRegistration textActionsTool();
ToolRegistration textTool();
ToolRegistration launcherTool();
ToolRegistration appsTool();
ToolRegistration wallpapersTool();
// Emoji typing's switch, shown with the snippets and on the Launcher page.
QWidget* emojiTypingSwitch(EmojiTypingController& emoji);
// The Screenshots page under a line that tells it from the capture editor, or null before the session
// is made.
QWidget* screenshotsPage(AppModel& model);
inline const QString screenshotsEditorNote = QStringLiteral(
    "Screenshots marks up one picture at a time: open or capture it here, crop and annotate it, and export "
    "a new PNG. It stays until you clear it. Captures in your captures folder open in the capture editor "
    "from the Capture page instead.");
// The Screen Recording module's page on the model's controller; null while it has none.
QWidget* screenRecordingPage(AppModel& model);
// The Screenshots page in a window of its own, made once and brought forward: the screenshot editor of
// the Capture page, on `picture` when one is given (asking before it replaces an open picture).
void showScreenshotEditor(AppModel& model, const std::optional<QString>& picture);

// "Add to Shelf…" for the finished output of `tool` (one of the tools with an output source), over the
// model's Shelf; null when the model has no Shelf. After an output is added, the Shelf page shows
// with the main window in front.
QWidget* makeShelfOutputButton(AppModel& model, ShelfFileTool tool);
// The Shelf module's window: its panel, made on first use and kept; brought forward and activated.
void showShelfWindow(AppModel& model);

// The Text Actions window's content size on a screen whose visible area is `visible` (960 by 772
// without a screen).
QSize textActionsContentSize(std::optional<QSize> visible);
// The Text Actions window, made on first use and kept; brought forward and activated.
void showTextActionsWindow(AppModel& model);
// The Text Actions editor over the model's controller, as its module and the Text page show it.
QWidget* makeTextActionsView(AppModel& model);
// Lets the editor bring its window forward when a text arrives; after the model's start-up.
void installTextActionsWindow(AppModel& model);

// The command palette's actions offered now, in order.
QList<QuickAction> quickActionCatalogue(const AppModel& model);
// What the command palette offers, checks and runs on the model.
QuickActionPalette::Source quickActionSource(AppModel& model, SceneBridge& bridge);
// The one command palette panel, opened whenever the model's request flag is set; owned by `owner`.
QuickActionsPanel* installQuickActionsPanel(AppModel& model, SceneBridge& bridge, QObject* owner);

// The Tasks page: the module's header (when asked) over the task monitor's list, in one scrolling column.
QWidget* taskMonitorPage(AppModel& model, bool showsHeader);
// The Task Monitor window's content size on a screen whose visible area is `visible` (1,060 by 902
// without a screen).
QSize taskMonitorContentSize(std::optional<QSize> visible);
// The Task Monitor window: the Tasks page in a window of its own, made on first use and kept, its frame
// saved across launches; brought forward and activated.
void showTaskMonitorWindow(AppModel& model);
// A clicked task notification: the task's Codex thread when the user allowed that and it opens, else
// the task's record in the Task Monitor window. Only the latest click counts.
void openLinkedTaskThread(AppModel& model, const QUuid& taskID);

// The first-run tour's content for the window "welcome", over the model's onboarding progress and the
// controllers it switches.
QWidget* makeOnboardingView(AppModel& model, SceneBridge& bridge);
// The Diagnostics window's content: the report over the model's module states and hang history.
QWidget* makeDiagnosticsView(AppModel& model);
// The "Software Update" window's content over the model's update controller; closing its window
// counts as the user's remind-me-later.
QWidget* makeUpdateView(AppModel& model);
// The Configuration window's content: the settings transfer page over the model's settings, the
// transfer store's folder, this computer's applications, windows and displays, and the file manager.
QWidget* makeConfigurationView(AppModel& model);
// The "Updates" group of the settings' General tab.
QWidget* makeUpdateSettingsGroup(AppModel& model);
// Every tool's registration, built once.
const std::vector<ToolRegistration>& toolRegistrations();

// One kind of row of every tool, tool after tool.
template <typename Row>
std::vector<Row> gatherToolRows(std::vector<Row> ToolRegistration::*rows) {
    std::vector<Row> gathered;
    for (const ToolRegistration& tool : toolRegistrations())
        gathered.insert(gathered.end(), (tool.*rows).begin(), (tool.*rows).end());
    return gathered;
}

} // namespace talvorn
