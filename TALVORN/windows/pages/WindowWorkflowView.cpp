/*
 * Fills a titled surface with one of two contents, picked once in the constructor by the module:
 * controls for the window switcher, or batch and workspace controls for any other module. The
 * button and labels that refreshSwitcher() updates are made only in switcherContent(), so that is
 * also where its signals are connected and where it first runs. What it shows comes from two
 * functions that read nothing but the model. Opening the settings is left to the callback given to
 * the constructor.
 */
#include "TALVORN/windows/pages/WindowWorkflowView.h"

#include "TALVORN/kit/KitBorderedButton.h"
#include "TALVORN/kit/KitDivider.h"
#include "TALVORN/kit/KitSystemColors.h"
#include "TALVORN/kit/V2Button.h"
#include "TALVORN/vocabulary/ModuleTint.h"
#include "TALVORN/kit/TalvornSurface.h"
#include "TALVORN/windows/core/WindowManagementModel.h"
#include "TALVORN/windows/modelviews/WindowBatchControls.h"
#include "TALVORN/windows/modelviews/WindowBatchEditor.h"
#include "TALVORN/windows/pages/WindowPageText.h"
#include "TALVORN/windows/pages/WindowWorkspacesView.h"
#include "TALVORN/windows/switcher/SwitcherPreferences.h"
#include "TALVORN/windows/switcher/WindowSwitcherController.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPalette>
#include <QToolButton>
#include <QVBoxLayout>

namespace talvorn {

WindowWorkflowView::WindowWorkflowView(const WindowPageDependencies& dependencies, TalvornModule module, OpenSettings openSettings,
                                       QWidget* parent)
    : QWidget(parent)
    , m_dependencies(dependencies)
    , m_model(dependencies.model)
    , m_module(module)
    , m_openSettings(std::move(openSettings)) {
    const bool switcher = m_module == TalvornModule::switcher;
    // Built in the constructor's body and not in the initializer list, because the content
    // functions read the model, the module, the dependencies and the settings callback from the
    // members.
    QWidget* content = switcher ? switcherContent() : windowsContent();
    m_surface = new TalvornSurface(switcher ? QStringLiteral("Switch Between Windows")
                                            : QStringLiteral("Arrange Your Workspace"),
                                   moduleSymbol(m_module), moduleTint(m_module), content);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(m_surface);
}

// A switcher's own preferences win, and the model's "primary" entry is read only when there is no
// switcher. A switcher without a shortcut therefore gives "No shortcut assigned" even if the model
// still holds a primary key.
QString WindowWorkflowView::switcherShortcutText(const WindowManagementModel& model) {
    // Linux desktops show a combination as its modifier names and key joined by "+".
    if (const WindowSwitcherController* switcher = model.switcher()) {
        const std::optional<KeyboardShortcut>& shortcut = switcher->preferences().shortcut;
        return shortcut ? shortcut->displayText() : QStringLiteral("No shortcut assigned");
    }
    // Bound to one name so that the iterator and the end it is compared with come from the same
    // map.
    const auto& keys = model.switcherShortcuts();
    const auto primary = keys.constFind(QStringLiteral("primary"));
    return primary == keys.constEnd() ? QStringLiteral("No shortcut assigned") : primary->displayText();
}

bool WindowWorkflowView::showsHeldModifierHint(const WindowManagementModel& model) {
    const WindowSwitcherController* switcher = model.switcher();
    // All three conditions are needed. Without a shortcut there are no modifiers to hold, and
    // unless releasing them confirms the choice, the hint would describe something that does not
    // happen. Without a switcher the hint stays hidden even when switcherShortcutText() finds a
    // key in the model.
    return switcher && switcher->preferences().shortcut &&
           switcher->preferences().options().confirmation == SwitcherConfirmation::release;
}

QWidget* WindowWorkflowView::switcherContent() {
    // Has no parent yet. The constructor hands it to the surface.
    auto* body = new QWidget;
    auto* column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);

    auto* top = new QHBoxLayout;
    m_show = new V2Button(QStringLiteral("Show Window Switcher"), moduleSymbol(m_module), V2Button::Role::primary,
                          KitSystemColors::accent());
    connect(m_show, &QAbstractButton::clicked, this, [this] {
        // Looked up at each click instead of being captured, and a click without a switcher does
        // nothing.
        if (WindowSwitcherController* switcher = m_model.switcher())
            switcher->present();
    });
    top->addWidget(m_show);
    top->addStretch(1);
    auto* settings = new KitBorderedButton(QStringLiteral("Settings"));
    connect(settings, &QAbstractButton::clicked, this, [this] {
        // The callback may be empty, and the button then does nothing.
        if (m_openSettings)
            m_openSettings(SettingsTab::switcherOptions);
    });
    m_settings = settings;
    top->addWidget(settings);
    column->addLayout(top);

    auto* value = new QHBoxLayout;
    value->addWidget(new QLabel(QStringLiteral("Switch Windows")));
    value->addStretch(1);
    // Left without text here. refreshSwitcher() fills it before this function returns.
    m_shortcutValue = new QLabel;
    m_shortcutValue->setTextFormat(Qt::PlainText);
    m_shortcutValue->setForegroundRole(QPalette::PlaceholderText);
    value->addWidget(m_shortcutValue);
    column->addLayout(value);

    column->addWidget(WindowPageText::secondary(
        QStringLiteral("Open the switcher, use the arrow keys to choose a window, then press Return or click to "
                       "switch. Escape cancels.")));
    m_heldModifiers = WindowPageText::caption(
        QStringLiteral("When opened with the shortcut, keep its modifiers held and repeat the key to move forward. "
                       "Add Shift to go back; release the modifiers to switch."));
    column->addWidget(m_heldModifiers);

    auto* disclosure = new QToolButton;
    disclosure->setText(QStringLiteral("Missing a window?"));
    disclosure->setCheckable(true);
    // Unchecked, a right arrow and hidden help together make up the closed state. They have to
    // agree from the start, because the handler below runs only when the button changes.
    disclosure->setChecked(false);
    disclosure->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    disclosure->setArrowType(Qt::RightArrow);
    disclosure->setAutoRaise(true);
    QLabel* help = WindowPageText::secondary(
        QStringLiteral("Check the window and application filters in Settings. If a full-screen window on another "
                       "Space is missing, visit that Space and open the switcher again."));
    help->setVisible(false);
    // With help as the context, the connection ends when the label is destroyed, so the handler
    // never touches a label that is gone.
    connect(disclosure, &QToolButton::toggled, help, [disclosure, help](bool open) {
        disclosure->setArrowType(open ? Qt::DownArrow : Qt::RightArrow);
        help->setVisible(open);
    });
    column->addWidget(disclosure);
    column->addWidget(help);

    // The switcher is optional, so its two signals are connected only if there is one. The model's
    // conflict signal below is connected in both cases.
    if (WindowSwitcherController* switcher = m_model.switcher()) {
        connect(switcher, &WindowSwitcherController::preferencesChanged, this, &WindowWorkflowView::refreshSwitcher);
        connect(switcher, &WindowSwitcherController::isEnabledChanged, this, &WindowWorkflowView::refreshSwitcher);
    }
    // Without the switcher, a changed key is followed by a registration pass that publishes conflicts.
    connect(&m_model, &WindowManagementModel::switcherShortcutConflictsChanged, this, &WindowWorkflowView::refreshSwitcher);
    // The first fill. It has to come after the button and both labels exist, since
    // refreshSwitcher() uses them without checking.
    refreshSwitcher();
    return body;
}

void WindowWorkflowView::refreshSwitcher() {
    const WindowSwitcherController* switcher = m_model.switcher();
    // The button needs a switcher that is also enabled. The shortcut text does not, so a key can
    // be shown beside a disabled button.
    m_show->setEnabled(switcher && switcher->isEnabled());
    m_shortcutValue->setText(switcherShortcutText(m_model));
    m_heldModifiers->setVisible(showsHeldModifierHint(m_model));
}

QWidget* WindowWorkflowView::windowsContent() {
    auto* body = new QWidget;
    auto* column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);
    column->addWidget(WindowPageText::secondary(
        QStringLiteral("Choose Arrange beside a window below, or select several windows to arrange together.")));
    // This content has no refresh function here. The batch controls and the workspaces view are
    // given the dependencies or the model to work from.
    m_batch = new WindowBatchControls(m_dependencies);
    column->addWidget(m_batch);
    column->addWidget(new KitDivider);
    m_workspaces = new WindowWorkspacesView(m_model, m_model.workspaces());
    column->addWidget(m_workspaces);
    auto* settings = new KitBorderedButton(QStringLiteral("Layout & Behavior"));
    connect(settings, &QAbstractButton::clicked, this, [this] {
        if (m_openSettings)
            m_openSettings(SettingsTab::windowOptions);
    });
    // Both content functions set this member, so it points to the settings button of whichever
    // content was built.
    m_settings = settings;
    auto* row = new QHBoxLayout;
    row->addWidget(settings);
    row->addStretch(1);
    column->addLayout(row);
    return body;
}

} // namespace talvorn
