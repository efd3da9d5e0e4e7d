#pragma once

#include "platform/permissions/SystemPermission.h"

#include <QWidget>
#include <functional>
#include <optional>

namespace talvorn {

class KitBorderedButton;
class SystemPermissionController;

// The small button pages put next to a missing permission. Pressing it runs `before`, then asks for
// the permission through the controller; what the user must do, where the controller says it in
// answer to this press, appears in a message box over the button's window.
class AllowPermissionButton final : public QWidget {
public:
    // `controller` must outlive the button. Without `title` the label is made from the permission.
    AllowPermissionButton(platform::SystemPermission permission, SystemPermissionController& controller,
                          std::optional<QString> title = std::nullopt, bool prominent = false,
                          std::function<void()> before = {}, QWidget* parent = nullptr);

    platform::SystemPermission permission() const { return m_permission; }
    KitBorderedButton& button() const { return *m_button; }

    // "Allow <title>…"
    static QString defaultTitle(platform::SystemPermission permission);
    static QString toolTipFor(platform::SystemPermission permission);

private:
    void press();
    void showGuidance(const QString& guidance);

    platform::SystemPermission m_permission;
    SystemPermissionController& m_controller;
    std::function<void()> m_before;
    KitBorderedButton* m_button;
    // Between a press and the controller's answer to it.
    bool m_awaitingAnswer = false;
};

} // namespace talvorn
