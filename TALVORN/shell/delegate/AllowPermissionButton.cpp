/*
 * Wraps a bordered button whose press asks the controller for one permission and shows the
 * guidance that comes back. The controller announces guidance by signal to whoever listens, so
 * m_awaitingAnswer ties an answer to the press that caused it: press() raises it, and the first
 * matching guidance or a request that is no longer pending lowers it.
 */
#include "TALVORN/shell/delegate/AllowPermissionButton.h"

#include "TALVORN/shell/delegate/SystemPermissionController.h"
#include "TALVORN/kit/KitBorderedButton.h"

#include <QHBoxLayout>
#include <QMessageBox>

namespace talvorn {

using platform::SystemPermission;

AllowPermissionButton::AllowPermissionButton(SystemPermission permission,
                                             SystemPermissionController& controller,
                                             std::optional<QString> title, bool prominent,
                                             std::function<void()> before, QWidget* parent)
    : QWidget(parent)
    , m_permission(permission)
    , m_controller(controller)
    , m_before(std::move(before))
    , m_button(new KitBorderedButton(title.value_or(defaultTitle(permission)),
                                     KitBorderedButton::Size::regular, this)) {
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_button);
    m_button->setProminent(prominent);
    m_button->setToolTip(toolTipFor(permission));
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    connect(m_button, &KitBorderedButton::clicked, this, [this] { press(); });
    // Two buttons for the same permission both receive this signal, but only the one that was
    // pressed is waiting, so one box appears instead of two. Lowering the flag before showing the
    // box also ignores further guidance until the next press.
    connect(&m_controller, &SystemPermissionController::guidanceShown, this,
            [this](SystemPermission permission, const QString& guidance) {
                if (permission != m_permission || !m_awaitingAnswer)
                    return;
                m_awaitingAnswer = false;
                showGuidance(guidance);
            });
}

QString AllowPermissionButton::defaultTitle(SystemPermission permission) {
    return QStringLiteral("Allow ") + platform::title(permission) + QChar(0x2026);
}

QString AllowPermissionButton::toolTipFor(SystemPermission permission) {
    return QStringLiteral("Checks the session, then opens the desktop's settings for ") +
           platform::title(permission) + QStringLiteral(" if needed.");
}

void AllowPermissionButton::press() {
    if (m_before)
        m_before();
    // Raised before the request, because the controller may emit guidanceShown while request() is
    // still running, and the handler would otherwise drop it.
    m_awaitingAnswer = true;
    m_controller.request(m_permission);
    // An answer that came at once, or a permission that needed nothing, ends the wait; a pending one
    // keeps it until the session answers.
    if (!m_controller.isWaitingFor(m_permission))
        m_awaitingAnswer = false;
}

void AllowPermissionButton::showGuidance(const QString& guidance) {
    auto* box = new QMessageBox(QMessageBox::Information, platform::title(m_permission), guidance,
                                QMessageBox::Ok, window());
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setObjectName(QStringLiteral("permissionGuidance"));
    // Does not block: press() can finish its bookkeeping while the box is still open, and the box
    // deletes itself when closed.
    box->open();
}

} // namespace talvorn
