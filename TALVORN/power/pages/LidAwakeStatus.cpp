/*
 * Turns the lid controller's state into a note and, where the user can act on it, a button.
 * rebuild() runs once at construction and again on each stateChanged, throwing away the old
 * widgets and asking noteText() and buttonTitle() afresh, so no copy of the state is kept here. A
 * click only calls the controller; the display moves on when the controller next signals a change.
 */
#include "TALVORN/power/pages/LidAwakeStatus.h"

#include "TALVORN/kit/KitFont.h"
#include "TALVORN/kit/KitSystemColors.h"
#include "TALVORN/kit/KitText.h"
#include "TALVORN/kit/V2Button.h"
#include "TALVORN/power/lidawake/LidAwakeController.h"

#include <QHBoxLayout>

namespace talvorn {

LidAwakeStatus::LidAwakeStatus(LidAwakeController& lid, QWidget* parent) : QWidget(parent), m_lid(lid) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 6, 0, 6);
    connect(&m_lid, &LidAwakeController::stateChanged, this, &LidAwakeStatus::rebuild);
    rebuild();
}

QString LidAwakeStatus::noteText() const {
    using K = LidAwakeState::Kind;
    switch (m_lid.state().kind) {
    case K::off:
        return QStringLiteral("Works while a session runs. It needs TALVORN's background service, which the system "
                              "asks you to allow once.");
    case K::needsService:
        return QStringLiteral("Needs TALVORN's background service.");
    case K::needsApproval:
        return QStringLiteral("Allow TALVORN's background service in the system settings.");
    case K::holding:
        return QStringLiteral("On: closing the lid keeps your computer running until the session ends.");
    case K::alreadyOff:
        return QStringLiteral("Sleep is already turned off on this computer by another setting; TALVORN leaves it as it is.");
    case K::needsRepair:
        return QStringLiteral("TALVORN's background service is installed but doesn't start.");
    case K::failed:
        return m_lid.state().text;
    }
    // Reached only by a value outside the listed kinds. The switch has no default, so a compiler
    // can warn when a new kind lacks its note.
    return {};
}

QString LidAwakeStatus::buttonTitle() const {
    using K = LidAwakeState::Kind;
    switch (m_lid.state().kind) {
    case K::needsService:
        return QStringLiteral("Install Service");
    case K::needsApproval:
        // Desktops without a place to allow background services get no button that leads nowhere.
        return m_lid.canOpenApprovalSettings() ? QStringLiteral("Open Background Services") : QString();
    case K::needsRepair:
        return QStringLiteral("Repair Service");
    default:
        return {};
    }
}

void LidAwakeStatus::rebuild() {
    auto* row = static_cast<QHBoxLayout*>(layout());
    // Deleting a layout item doesn't delete its widget, so both are released. The widget goes
    // through deleteLater() because a click on the button can lead back here through stateChanged
    // while that button is still handling the click.
    while (QLayoutItem* item = row->takeAt(0)) {
        if (item->widget())
            item->widget()->deleteLater();
        delete item;
    }
    auto* note = new KitText(noteText(), KitFont::make(12, QFont::Normal), KitSystemColors::secondaryLabel());
    note->setObjectName(QStringLiteral("lidNote"));
    note->setMaxLines(0);
    row->addWidget(note, 1);
    const QString title = buttonTitle();
    if (title.isEmpty())
        return;
    // The kind is copied into the click handler, so the click performs the action its title
    // promised even if the state has changed since.
    const auto kind = m_lid.state().kind;
    auto* button = new V2Button(title, std::nullopt,
                                kind == LidAwakeState::Kind::needsApproval ? V2Button::Role::normal : V2Button::Role::primary,
                                KitSystemColors::accent());
    button->setObjectName(QStringLiteral("lidButton"));
    connect(button, &QAbstractButton::clicked, this, [this, kind] {
        // The last branch can only be needsApproval, since buttonTitle() is empty for the
        // remaining kinds and no button is made.
        if (kind == LidAwakeState::Kind::needsService)
            m_lid.enableService();
        else if (kind == LidAwakeState::Kind::needsRepair)
            m_lid.repairService();
        else
            m_lid.openApprovalSettings();
    });
    row->addWidget(button);
}

} // namespace talvorn
