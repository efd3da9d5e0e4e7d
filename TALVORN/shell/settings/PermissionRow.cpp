/*
 * Shows one permission as a row whose symbol, state text and action follow a single granted flag.
 * The constructor lays out the fixed parts and ends with setGranted, which fills in the rest and
 * swaps the action when the flag changes. Pressing "Open Settings" raises a waiting flag around
 * the controller call, so that among rows sharing a controller only the pressed one shows the
 * guidance that comes back.
 */
#include "TALVORN/shell/settings/PermissionRow.h"

#include "TALVORN/shell/delegate/AllowPermissionButton.h"
#include "TALVORN/shell/delegate/SystemPermissionController.h"
#include "TALVORN/kit/KitBorderedButton.h"
#include "TALVORN/kit/KitFont.h"
#include "TALVORN/kit/KitSystemColors.h"
#include "TALVORN/kit/KitText.h"
#include "TALVORN/kit/SymbolTile.h"
#include "TALVORN/kit/V3OptionRow.h"

#include <QHBoxLayout>
#include <QMessageBox>

namespace talvorn {

PermissionRow::PermissionRow(platform::SystemPermission permission, const QString& title, const QString& hint,
                             bool granted, SystemPermissionController* controller, QWidget* parent)
    : QWidget(parent)
    , m_permission(permission)
    , m_controller(controller) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(12);
    m_status =
        new SymbolTile(QStringLiteral("circle"), 16, KitSystemColors::secondaryLabel(), QSizeF(20, 20));
    row->addWidget(m_status, 0, Qt::AlignVCenter);

    // The texts, their padding and their one accessible element are the option row's; the state and
    // the action stand at its trailing end.
    auto* trailing = new QWidget;
    m_row = new QHBoxLayout(trailing);
    m_row->setContentsMargins(0, 0, 0, 0);
    m_row->setSpacing(12);
    m_state = new KitText(QStringLiteral("Not yet"), KitFont::make(12, QFont::Normal),
                          KitSystemColors::secondaryLabel());
    m_state->setMaxLines(1);
    // The state is short and never cut; the hint wraps instead.
    m_state->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred);
    m_row->addWidget(m_state, 0, Qt::AlignVCenter);
    row->addWidget(new V3OptionRow(title, hint, trailing), 1);

    if (m_controller) {
        connect(m_controller, &SystemPermissionController::guidanceShown, this,
                [this](platform::SystemPermission permission, const QString& guidance) {
                    // The signal reaches each row connected to the controller, so a row answers
                    // only for its own permission, only during its own press, and only when there
                    // is text to show.
                    if (permission != m_permission || !m_awaitingGuidance || guidance.isEmpty())
                        return;
                    // Cleared before the box opens, so a second signal within the same press opens
                    // no second box.
                    m_awaitingGuidance = false;
                    auto* box = new QMessageBox(QMessageBox::Information, platform::title(m_permission),
                                                guidance, QMessageBox::Ok, window());
                    box->setAttribute(Qt::WA_DeleteOnClose);
                    // open() returns at once, so openSettings can finish while the box is still
                    // up; the box deletes itself when closed.
                    box->open();
                });
    }
    setGranted(granted);
}

void PermissionRow::setGranted(bool granted) {
    // m_built lets the constructor's first call through even when granted is false, the flag's
    // initial value; otherwise such a row would never get its action.
    if (m_built && granted == m_granted)
        return;
    m_built = true;
    m_granted = granted;
    m_status->setSymbol(granted ? QStringLiteral("checkmark.circle.fill") : QStringLiteral("circle"));
    m_status->setColor(granted ? KitSystemColors::green() : KitSystemColors::secondaryLabel());
    m_state->setText(granted ? QStringLiteral("Allowed") : QStringLiteral("Not yet"));
    if (!m_controller)
        return;
    if (m_action) {
        // The old action may be the button whose press led here.
        m_action->hide();
        m_row->removeWidget(m_action);
        // Deletion waits for the event loop, because destroying a button inside its own click
        // signal would pull it away from the code still running in it.
        m_action->deleteLater();
    }
    if (granted) {
        auto* open = new KitBorderedButton(QStringLiteral("Open Settings"));
        connect(open, &KitBorderedButton::clicked, this, &PermissionRow::openSettings);
        m_action = open;
    } else {
        m_action =
            new AllowPermissionButton(m_permission, *m_controller, QStringLiteral("Allow…"), true, [] {});
    }
    m_row->addWidget(m_action, 0, Qt::AlignVCenter);
}

void PermissionRow::openSettings() {
    // Guidance caused by something else using the same controller finds this false and opens no
    // box here.
    m_awaitingGuidance = true;
    m_controller->openSettings(m_permission);
    // A panel that started answers nothing; only guidance comes back, at once.
    m_awaitingGuidance = false;
}

} // namespace talvorn
