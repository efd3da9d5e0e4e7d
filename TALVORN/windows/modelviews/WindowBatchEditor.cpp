/*
 * Collects window ids, a layout and a display, and starts a batch run on the model with them. The
 * choices live in m_selected, m_layout and m_displayID; the widgets write to these, and refresh
 * derives the count, the button texts and what is enabled from them and the model. m_action holds
 * the run's future, and its presence turns Cancel into Stop, blocks closing and refuses a second
 * run. The displays are read when the sheet is shown, so until then the picker offers just its
 * placeholder.
 */
#include "TALVORN/windows/modelviews/WindowBatchEditor.h"

#include "TALVORN/kit/KitBorderedButton.h"
#include "TALVORN/kit/KitFont.h"
#include "TALVORN/kit/KitLayouts.h"
#include "TALVORN/kit/KitPicker.h"
#include "TALVORN/kit/KitScreenFit.h"
#include "TALVORN/kit/KitSystemColors.h"
#include "TALVORN/kit/KitText.h"
#include "TALVORN/windows/core/WindowManagementModel.h"
#include "platform/windows/WindowSystem.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QFutureWatcher>
#include <QHBoxLayout>
#include <QLabel>
#include <QScrollArea>
#include <QVBoxLayout>

namespace talvorn {

namespace {

// The picker's indexes are positions in this array; setLayoutChoice relies on tile being 0 and
// cascade 1.
constexpr WindowBatchLayout layouts[] = {WindowBatchLayout::tile, WindowBatchLayout::cascade};

// A null control leaves index 1, between title and stretch, free for a widget put in later, as
// installDisplayPicker does. That method also depends on the row having a QHBoxLayout.
QWidget* labelled(const QString& title, QWidget* control) {
    auto* row = new QWidget;
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(new KitText(title, KitFont::make(13, QFont::Normal), KitSystemColors::label()));
    if (control)
        layout->addWidget(control);
    layout->addStretch(1);
    return row;
}

} // namespace

WindowBatchEditor::WindowBatchEditor(const WindowPageDependencies& dependencies, QWidget* parent)
    : QDialog(parent)
    , m_dependencies(dependencies)
    , m_model(dependencies.model) {
    setWindowTitle(QStringLiteral("Arrange Multiple Windows"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(24, 24, 24, 24);
    column->setSpacing(16);

    auto* title = new KitText(QStringLiteral("Arrange Multiple Windows"), KitFont::make(17, QFont::Bold),
                              KitSystemColors::label());
    title->setHeading(true);
    column->addWidget(title);

    QStringList layoutNames;
    for (const WindowBatchLayout layout : layouts)
        layoutNames.append(rawValue(layout));
    m_layoutPicker = new KitPicker(layoutNames);
    m_layoutPicker->setAccessibleName(QStringLiteral("Layout"));
    connect(m_layoutPicker, &KitPicker::currentIndexChanged, this, [this](int index) {
        if (index >= 0 && index < int(std::size(layouts)))
            m_layout = layouts[index];
    });
    column->addWidget(labelled(QStringLiteral("Layout"), m_layoutPicker));

    m_displayRow = labelled(QStringLiteral("Display"), nullptr);
    installDisplayPicker();
    column->addWidget(m_displayRow);

    column->addWidget(new KitText(QStringLiteral("Only selected windows will move. Apps may enforce minimum sizes. "
                                                 "Restore Last Group skips windows you subsequently move or close."),
                                  KitFont::make(11, QFont::Normal), KitSystemColors::secondaryLabel()));

    auto* scroll = new QScrollArea;
    scroll->setWidgetResizable(true);
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    auto* list = new QWidget;
    m_windowList = new QVBoxLayout(list);
    m_windowList->setAlignment(Qt::AlignTop | Qt::AlignLeading);
    scroll->setWidget(list);
    column->addWidget(scroll, 1);

    m_message = new KitText(QString(), KitFont::make(13, QFont::Normal), KitSystemColors::secondaryLabel());
    column->addWidget(m_message);

    auto* footer = new QHBoxLayout;
    m_count = new KitText(QString(), KitFont::make(13, QFont::Normal), KitSystemColors::label());
    footer->addWidget(m_count);
    footer->addStretch(1);
    m_cancel = new KitBorderedButton(QStringLiteral("Cancel"));
    connect(m_cancel, &QAbstractButton::clicked, this, &WindowBatchEditor::cancelOrStop);
    footer->addWidget(m_cancel);
    auto* arrange = new KitBorderedButton(QStringLiteral("Arrange Selected"));
    arrange->setProminent(true);
    connect(arrange, &QAbstractButton::clicked, this, &WindowBatchEditor::arrangeSelected);
    m_arrangeButton = arrange;
    footer->addWidget(arrange);
    column->addLayout(footer);

    for (auto signal : std::initializer_list<WindowManagementModel::Signal>{&WindowManagementModel::moduleStatesChanged, &WindowManagementModel::windowActionInProgressIDChanged,
                        &WindowManagementModel::isArrangingBatchChanged, &WindowManagementModel::batchMessageChanged,
                        &WindowManagementModel::windowBehaviorChanged})
        connect(&m_model, signal, this, &WindowBatchEditor::refresh);
    connect(&m_model, &WindowManagementModel::visibleWindowsChanged, this, &WindowBatchEditor::rebuildWindows);
    // Comes after the widgets are built, since it ends in refresh, which uses the message, count
    // and button pointers set above.
    rebuildWindows();
    // Within the screen at any scale; the window list scrolls when the sheet is cut.
    KitScreenFit::resize(*this, QSize(620, 560));
}

WindowBatchEditor::~WindowBatchEditor() {
    // A run can outlast the sheet, so it is asked to stop. The watcher is a child of the sheet and
    // goes with it, so the finish handler does not run on a destroyed sheet.
    if (m_action)
        m_action->cancel();
}

// The size is that of the visible frame, cut to whole numbers. A display with no name and a
// visible frame of 1440 by 875 gives "Display · 1440 × 875".
QString WindowBatchEditor::displayLabel(const DisplayGeometry& display) {
    // The desktop names monitors by their connector; the RandR output number means nothing to a user.
    return QStringLiteral("%1 · %2 × %3")
        .arg(display.name.isEmpty() ? QStringLiteral("Display") : display.name)
        .arg(qint64(display.visibleFrame.width()))
        .arg(qint64(display.visibleFrame.height()));
}

bool WindowBatchEditor::canArrangeSelected() const {
    const std::optional<ModuleState> state = m_model.moduleState(TalvornModule::windows);
    // From 1 to 32 windows pass; 0 and 33 do not. The test of m_displayID is also what lets
    // arrangeSelected dereference it.
    return !m_selected.isEmpty() && m_selected.size() <= mostWindows && m_displayID && !m_action && state &&
           state->isEnabled && state->permission == ModulePermissionState::granted &&
           !m_model.windowActionInProgressID();
}

void WindowBatchEditor::setSelected(quint32 windowID, bool selected) {
    // The limit is the button's to enforce: a 33rd choice shows and disables it.
    if (selected)
        m_selected.insert(windowID);
    else
        m_selected.remove(windowID);
    refresh();
}

// Index 0 is the placeholder, so display i sits at index i + 1: with ids 66 and 70, asking for 70
// selects index 2. An id not in m_displays, or none, selects the placeholder and clears the
// choice.
void WindowBatchEditor::setDisplayID(std::optional<quint32> displayID) {
    int index = 0;
    for (qsizetype i = 0; displayID && i < m_displays.size(); ++i) {
        if (m_displays[i].displayID == *displayID)
            index = int(i) + 1;
    }
    m_displayPicker->setCurrentIndex(index);
    m_displayID = index > 0 ? displayID : std::nullopt;
    refresh();
}

void WindowBatchEditor::setLayoutChoice(WindowBatchLayout layout) {
    m_layoutPicker->setCurrentIndex(layout == WindowBatchLayout::tile ? 0 : 1);
    m_layout = layout;
}

void WindowBatchEditor::arrangeSelected() {
    if (!canArrangeSelected())
        return;
    m_action = m_model.arrangeBatch(m_selected, m_layout, *m_displayID);
    auto* watcher = new QFutureWatcher<void>(this);
    // Connected before the future is set, so an early finish is not missed. m_action is cleared
    // before accept, so that hiding the sheet finds no run to cancel. A cancelled run ends here
    // too.
    connect(watcher, &QFutureWatcherBase::finished, this, [this, watcher] {
        watcher->deleteLater();
        m_action.reset();
        refresh();
        accept();
    });
    watcher->setFuture(*m_action);
    refresh();
}

void WindowBatchEditor::cancelOrStop() {
    if (m_action) {
        // The run stops between two windows and its end closes the sheet.
        m_action->cancel();
        return;
    }
    // Named with its class because the override of reject leads back here; a plain call would
    // recurse without end.
    QDialog::reject();
}

// Escape and QDialog's own close handling arrive here, so they follow the button's path and do not
// dismiss the sheet during a run.
void WindowBatchEditor::reject() {
    cancelOrStop();
}

void WindowBatchEditor::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    const platform::WindowSystem* windows = m_dependencies.windowSystem;
    m_displays = windows ? DisplayGeometry::currentDisplays(*windows) : QList<DisplayGeometry>();
    // Comes before setDisplayID, which works out an index from m_displays and sets it on the new
    // picker.
    installDisplayPicker();
    // The first display is chosen afresh at every showing.
    setDisplayID(m_displays.isEmpty() ? std::nullopt : std::optional(m_displays.first().displayID));
}

void WindowBatchEditor::installDisplayPicker() {
    QStringList choices{QStringLiteral("Choose a display")};
    for (const DisplayGeometry& display : std::as_const(m_displays))
        choices.append(displayLabel(display));
    auto* picker = new KitPicker(choices);
    picker->setAccessibleName(QStringLiteral("Display"));
    auto* row = static_cast<QHBoxLayout*>(m_displayRow->layout());
    if (m_displayPicker) {
        // replaceWidget hands back the old layout item, which the caller then owns, and leaves the
        // old picker alive, so both are deleted.
        delete row->replaceWidget(m_displayPicker, picker);
        delete m_displayPicker;
    } else {
        row->insertWidget(1, picker);
    }
    m_displayPicker = picker;
    connect(m_displayPicker, &KitPicker::currentIndexChanged, this, [this](int index) {
        // The inverse of setDisplayID: index 2 reads m_displays[1], and 0 or an index past the end
        // clears the choice.
        m_displayID = index >= 1 && index <= m_displays.size() ? std::optional(m_displays[index - 1].displayID)
                                                               : std::nullopt;
        refresh();
    });
}

// Covers hiding that does not pass through cancelOrStop. Cancelling is a request: m_action stays
// set until the watcher reports the end.
void WindowBatchEditor::hideEvent(QHideEvent* event) {
    if (m_action)
        m_action->cancel();
    QDialog::hideEvent(event);
}

void WindowBatchEditor::closeEvent(QCloseEvent* event) {
    // While the arrangement runs only "Stop" ends it; the sheet closes when the run has ended.
    if (m_action) {
        event->ignore();
        return;
    }
    QDialog::closeEvent(event);
}

void WindowBatchEditor::rebuildWindows() {
    emptyLayout(m_windowList);
    m_toggles.clear();
    for (const WindowSnapshot& window : m_model.visibleWindows()) {
        auto* toggle = new QCheckBox(window.ownerName + QStringLiteral(" · ") + window.displayTitle());
        toggle->setProperty("windowID", window.windowID);
        // The choices live in m_selected, not in the boxes, so a rebuilt box gets its tick back.
        // This comes before the connect, or a restored tick would run setSelected and a refresh
        // over a half-built list.
        toggle->setChecked(m_selected.contains(window.windowID));
        const quint32 id = window.windowID;
        connect(toggle, &QCheckBox::toggled, this, [this, id](bool on) { setSelected(id, on); });
        m_windowList->addWidget(toggle);
        m_toggles.append(toggle);
    }
    refresh();
}

void WindowBatchEditor::refresh() {
    const QList<WindowSnapshot>& windows = m_model.visibleWindows();
    // Boxes and windows match by position because rebuildWindows adds them in the model's order.
    // Both sizes bound the loop, in case the model's list has changed and the boxes have not been
    // rebuilt yet. A window with a blocker for maximize gets a disabled box.
    for (qsizetype i = 0; i < m_toggles.size() && i < windows.size(); ++i)
        m_toggles[i]->setEnabled(!m_model.windowActionBlocker(WindowArrangement::maximize, windows[i]));
    const std::optional<QString>& message = m_model.batchMessage();
    m_message->setText(message.value_or(QString()));
    m_message->setVisible(message.has_value());
    m_count->setText(QString::number(m_selected.size()) + QStringLiteral(" selected · Up to 32"));
    m_cancel->setText(m_action ? QStringLiteral("Stop") : QStringLiteral("Cancel"));
    m_arrangeButton->setEnabled(canArrangeSelected());
}

} // namespace talvorn
