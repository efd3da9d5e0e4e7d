#pragma once

#include "platform/permissions/SystemPermission.h"

#include <QPointer>
#include <QWidget>

class QHBoxLayout;

namespace talvorn {

class KitText;
class SymbolTile;
class SystemPermissionController;

// One permission in the Privacy tab: a status symbol, the title over its hint, "Allowed" or "Not yet",
// and the action: "Open Settings" while granted, else the button that asks for the permission. 12
// points between the parts, 10 above and below. Main thread only.
class PermissionRow final : public QWidget {
    Q_OBJECT
public:
    // Without a controller the row offers no action. `controller` must outlive the row.
    PermissionRow(platform::SystemPermission permission, const QString& title, const QString& hint,
                  bool granted, SystemPermissionController* controller, QWidget* parent = nullptr);

    platform::SystemPermission permission() const { return m_permission; }
    bool isGranted() const { return m_granted; }
    void setGranted(bool granted);

    SymbolTile* statusSymbol() const { return m_status; }
    KitText* stateText() const { return m_state; }
    // "Open Settings" (a KitBorderedButton) or the AllowPermissionButton; null without a controller.
    QWidget* action() const { return m_action; }

private:
    void openSettings();

    platform::SystemPermission m_permission;
    SystemPermissionController* m_controller;
    QHBoxLayout* m_row;
    SymbolTile* m_status;
    KitText* m_state;
    QPointer<QWidget> m_action;
    bool m_granted = false;
    bool m_built = false;
    // Between a press of "Open Settings" and the controller's answer to it.
    bool m_awaitingGuidance = false;
};

} // namespace talvorn
