/*
 * Shows one of three contents for a window module: a line saying it is ready, a surface offering
 * to enable it, or a surface saying that a window manager is required. Whenever the model reports
 * new module states, the whole content is replaced, so no widget is updated in place. The buttons
 * only call the model; what they achieve shows once the model announces it and the rebuild
 * follows.
 */
#include "TALVORN/windows/pages/WindowAccessView.h"

#include "TALVORN/kit/KitBorderedButton.h"
#include "TALVORN/kit/KitSystemColors.h"
#include "TALVORN/kit/V2Button.h"
#include "TALVORN/vocabulary/ModuleTint.h"
#include "TALVORN/kit/TalvornSurface.h"
#include "TALVORN/windows/core/WindowManagementModel.h"
#include "TALVORN/windows/pages/WindowPageText.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace talvorn {

WindowAccessView::WindowAccessView(WindowManagementModel& model, TalvornModule module, QWidget* parent)
    : QWidget(parent)
    , m_model(model)
    , m_module(module) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    connect(&m_model, &WindowManagementModel::moduleStatesChanged, this, &WindowAccessView::rebuild);
    // The signal reports later changes only, so the first content is built by hand.
    rebuild();
}

TalvornSurface* WindowAccessView::surface() const {
    return m_surface;
}

WindowAccessView::State WindowAccessView::state(const WindowManagementModel& model, TalvornModule module) {
    const std::optional<ModuleState> state = model.moduleState(module);
    // A module the model has no state for counts as off. Enablement is tested before the
    // permission, so a module that is off and also lacks access is offered the Enable button
    // first.
    if (!state || !state->isEnabled)
        return State::off;
    return state->permission == ModulePermissionState::granted ? State::ready : State::needsAccess;
}

void WindowAccessView::rebuild() {
    // The old content may hold the button whose click led here.
    if (m_content)
        m_content->deleteLater();
    // These plain pointers refer to buttons inside the content just scheduled for deletion, so
    // they are dropped now. The surface is reset by hand too, because its QPointer would clear
    // itself only once the deletion happens.
    m_buttons.clear();
    m_surface = nullptr;
    m_shown = state(m_model, m_module);
    // Checking again reads the permission without asking the user anything.
    const auto checkAgain = [this] { m_model.refreshWindowPermission(); };

    QWidget* content = nullptr;
    if (m_shown == State::ready) {
        content = new QWidget;
        auto* row = new QHBoxLayout(content);
        row->setContentsMargins(0, 0, 0, 0);
        QLabel* ready = WindowPageText::caption(QStringLiteral("The window manager takes window requests"));
        ready->setWordWrap(false);
        row->addWidget(ready);
        row->addStretch(1);
        auto* check = new KitBorderedButton(QStringLiteral("Check Access"), KitBorderedButton::Size::small);
        connect(check, &QAbstractButton::clicked, this, checkAgain);
        row->addWidget(check);
        m_buttons.append(check);
    } else {
        auto* body = new QWidget;
        auto* column = new QVBoxLayout(body);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(12);
        // This row has no parent yet; addLayout below hands it, with its buttons, to `body`.
        auto* row = new QHBoxLayout;
        row->setSpacing(8);
        if (m_shown == State::off) {
            column->addWidget(WindowPageText::secondary(
                QStringLiteral("Enable this module to use its window actions and keyboard shortcuts.")));
            auto* enable = new V2Button(QStringLiteral("Enable ") + moduleTitle(m_module), std::nullopt,
                                        V2Button::Role::normal, moduleTint(m_module));
            connect(enable, &QAbstractButton::clicked, this, [this] { m_model.setModuleEnabled(m_module, true); });
            row->addWidget(enable);
            m_buttons.append(enable);
        } else {
            column->addWidget(WindowPageText::secondary(
                QStringLiteral("TALVORN activates, moves and resizes the windows you choose through the window "
                               "manager, so it needs an X11 session with an EWMH window manager (Openbox, Xfwm, KWin "
                               "and most others). There is no permission to grant. Both window modules share this.")));
            // X11 has nobody to ask: checking again is all a user can do once a window manager runs.
            auto* check = new V2Button(QStringLiteral("Check Again"), QStringLiteral("arrow.clockwise"),
                                       V2Button::Role::primary, KitSystemColors::accent());
            // Goes to the model directly instead of through `checkAgain`: this button calls
            // refreshWindowAccess, the one in the ready state refreshWindowPermission.
            connect(check, &QAbstractButton::clicked, &m_model, &WindowManagementModel::refreshWindowAccess);
            row->addWidget(check);
            m_buttons = {check};
        }
        row->addStretch(1);
        column->addLayout(row);
        if (m_shown == State::off)
            m_surface = new TalvornSurface(moduleTitle(m_module) + QStringLiteral(" Is Off"), QStringLiteral("power"),
                                           moduleTint(m_module), body);
        else
            m_surface = new TalvornSurface(QStringLiteral("Window Manager Required"), QStringLiteral("lock.shield"),
                                           KitSystemColors::orange(), body);
        content = m_surface;
    }
    // Held in a QPointer, so the next rebuild finds null, not a dangling pointer, if the content
    // has been destroyed by then.
    m_content = content;
    layout()->addWidget(content);
}

} // namespace talvorn
