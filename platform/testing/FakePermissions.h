#pragma once

#include "platform/permissions/Permissions.h"

#include <map>

namespace talvorn::platform {

// Statuses and settings as a test sets them; everything authorized and without a panel until then.
// Setting a status notifies like an asynchronous answer would.
class FakePermissions final : public Permissions {
public:
    PermissionStatus status(SystemPermission permission) const override {
        const auto found = m_statuses.find(permission);
        return found == m_statuses.end() ? PermissionStatus::authorized : found->second;
    }
    PermissionSettings settings(SystemPermission permission) const override {
        const auto found = m_settings.find(permission);
        return found == m_settings.end() ? PermissionSettings{} : found->second;
    }

    void setStatus(SystemPermission permission, PermissionStatus status) {
        if (this->status(permission) == status)
            return;
        m_statuses[permission] = status;
        notifyChanged(permission);
    }
    void setSettings(SystemPermission permission, PermissionSettings settings) {
        m_settings[permission] = std::move(settings);
    }

private:
    std::map<SystemPermission, PermissionStatus> m_statuses;
    std::map<SystemPermission, PermissionSettings> m_settings;
};

} // namespace talvorn::platform
