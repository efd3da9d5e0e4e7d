/*
 * Builds the warning a window module's page shows about its shortcuts, and a note on other running
 * utilities. A change in the model, or in the switcher's registration states on the switcher's
 * page, leads to rebuild, which empties the column and fills it anew from the current state.
 * needsAttention decides whether the warning appears. Its second button runs checkShortcutsAgain,
 * and new results are picked up when those signals arrive.
 */
#include "TALVORN/windows/modelviews/WindowShortcutNotice.h"

#include "TALVORN/kit/KitFont.h"
#include "TALVORN/kit/KitLayouts.h"
#include "TALVORN/kit/KitSystemColors.h"
#include "TALVORN/kit/KitText.h"
#include "TALVORN/kit/V2Button.h"
#include "TALVORN/kit/TalvornSurface.h"
#include "TALVORN/windows/core/WindowManagementModel.h"
#include "TALVORN/windows/switcher/WindowSwitcherController.h"

#include <QHBoxLayout>
#include <QVBoxLayout>
#include <algorithm>

namespace talvorn {

WindowShortcutNotice::WindowShortcutNotice(WindowManagementModel& model, TalvornModule module, OpenSettings openSettings,
                                           QWidget* parent)
    : QWidget(parent)
    , m_model(model)
    , m_module(module)
    , m_openSettings(std::move(openSettings)) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(20);
    for (auto signal : std::initializer_list<WindowManagementModel::Signal>{&WindowManagementModel::moduleStatesChanged, &WindowManagementModel::windowShortcutRegistrationStatesChanged,
                        &WindowManagementModel::switcherShortcutConflictsChanged, &WindowManagementModel::competingWindowUtilitiesChanged, &WindowManagementModel::windowManagerChanged})
        connect(&m_model, signal, this, &WindowShortcutNotice::rebuild);
    // The windows page does not listen to the controller, because needsAttention reads the
    // controller's two registration states just for the switcher module. Without a controller the
    // page still follows the model's signals.
    if (WindowSwitcherController* switcher = m_model.switcher(); switcher && module == TalvornModule::switcher) {
        connect(switcher, &WindowSwitcherController::registrationStateChanged, this, &WindowShortcutNotice::rebuild);
        connect(switcher, &WindowSwitcherController::currentAppRegistrationStateChanged, this,
                &WindowShortcutNotice::rebuild);
    }
    rebuild();
}

bool WindowShortcutNotice::needsAttention() const {
    // The switcher's own keys are registered by the switcher; what the model knows of them is which
    // are in conflict.
    if (m_module == TalvornModule::switcher) {
        // A key refused by the X server is the switcher's to know; a collision with another of
        // TALVORN's shortcuts is the model's.
        const WindowSwitcherController* switcher = m_model.switcher();
        // Either source is enough. A missing controller counts as having no refused key, and the
        // model's conflict list then decides alone.
        return !m_model.switcherShortcutConflicts().isEmpty() ||
               (switcher && (switcher->registrationState() == GlobalHotKeyRegistrationState::conflict ||
                             switcher->currentAppRegistrationState() == GlobalHotKeyRegistrationState::conflict));
    }
    const auto& states = m_model.windowShortcutRegistrationStates();
    // One conflict among many shortcuts is enough; with no states at all the result is false.
    return std::any_of(states.cbegin(), states.cend(), [](GlobalHotKeyRegistrationState state) {
        return state == GlobalHotKeyRegistrationState::conflict;
    });
}

void WindowShortcutNotice::checkShortcutsAgain() {
    if (m_module == TalvornModule::switcher) {
        m_model.refreshWindowPermission();
        // Forced: keys the X server refused last time are asked for again even though nothing of
        // TALVORN's changed.
        if (WindowSwitcherController* switcher = m_model.switcher()) {
            switcher->applyShortcuts(true);
            // Returning here leaves the model's registration alone; with no controller, the call
            // below is the fallback.
            return;
        }
    }
    m_model.registerGlobalShortcuts();
}

void WindowShortcutNotice::rebuild() {
    QLayout* column = layout();
    emptyLayout(column);
    // The column has just been emptied, so the pointers to its old widgets are dropped before the
    // early return below. They stay null for the parts that are not built again.
    m_surface = nullptr;
    m_review = nullptr;
    m_checkAgain = nullptr;
    m_alsoRunning = nullptr;

    const std::optional<ModuleState> state = m_model.moduleState(m_module);
    // A module that is off or unknown to the model hides the notice. One that is on keeps it
    // visible, as an empty column, even when neither part below applies.
    const bool shown = state && state->isEnabled;
    setVisible(shown);
    if (!shown)
        return;

    if (needsAttention()) {
        auto* content = new QWidget;
        auto* stack = new QVBoxLayout(content);
        stack->setContentsMargins(0, 0, 0, 0);
        // The advice depends on the window manager's name as it is now, which is why
        // windowManagerChanged also leads to a rebuild.
        stack->addWidget(new KitText(
            QStringLiteral("A shortcut is already in use. ") +
                WindowManagementModel::takenShortcutAdvice(m_model.windowManagerName()),
            KitFont::make(13, QFont::Normal), KitSystemColors::label()));
        auto* buttons = new QHBoxLayout;
        auto* review = new V2Button(QStringLiteral("Review Shortcuts"), QStringLiteral("gearshape"),
                                    V2Button::Role::normal, KitSystemColors::orange());
        auto* again = new V2Button(QStringLiteral("Check Shortcuts Again"), std::nullopt, V2Button::Role::normal,
                                   KitSystemColors::orange());
        connect(review, &QAbstractButton::clicked, this, [this] {
            // With an empty callback the click does nothing. The tab depends on the module:
            // switcherOptions for the switcher, shortcuts otherwise.
            if (m_openSettings)
                m_openSettings(m_module == TalvornModule::switcher ? SettingsTab::switcherOptions
                                                                   : SettingsTab::shortcuts);
        });
        connect(again, &QAbstractButton::clicked, this, &WindowShortcutNotice::checkShortcutsAgain);
        buttons->addWidget(review, 0, Qt::AlignVCenter);
        buttons->addWidget(again, 0, Qt::AlignVCenter);
        buttons->addStretch(1);
        stack->addLayout(buttons);
        m_surface = new TalvornSurface(QStringLiteral("Shortcut Needs Attention"), QStringLiteral("keyboard"),
                                       KitSystemColors::orange(), content);
        m_review = review;
        m_checkAgain = again;
        column->addWidget(m_surface);
    }

    const QStringList& utilities = m_model.competingWindowUtilities();
    // Independent of the warning above, so it can appear without a conflict. Names are joined with
    // commas: "One" and "Two" give "Also running: One, Two." before the advice, and an empty list
    // adds no line.
    if (m_module == TalvornModule::windows && !utilities.isEmpty()) {
        m_alsoRunning = new KitText(QStringLiteral("Also running: ") + utilities.join(QStringLiteral(", ")) +
                                        QStringLiteral(". Overlapping shortcuts or snapping can interfere."),
                                    KitFont::make(11, QFont::Normal), KitSystemColors::secondaryLabel());
        column->addWidget(m_alsoRunning);
    }
}

} // namespace talvorn
