#pragma once

#include "platform/permissions/SystemPermission.h"

#include <QString>
#include <QWidget>
#include <memory>
#include <vector>

namespace talvorn {

class AppModel;
class PermissionRow;
class SettingsPage;
class SystemPermissionController;
class V3OptionGroup;
class V3OptionRow;

// The Privacy tab of the settings window: the four permissions TALVORN can use, whether the session
// gives each, a way to give or review it, and what stays on this computer. Nothing is kept: each row's
// state is worked out again whenever the tab is shown, the session answers about a permission or the
// model publishes module states. Main thread only.
class PrivacySettings final : public QWidget {
    Q_OBJECT
public:
    struct PermissionText {
        platform::SystemPermission permission;
        QString title;
        QString hint;
    };
    static const std::vector<PermissionText>& permissionTexts();

    // `model` must outlive the tab.
    explicit PrivacySettings(AppModel& model, QWidget* parent = nullptr);
    ~PrivacySettings() override;

    // Accessibility: recorded as granted for window management, else the session's trust now. The
    // others: what the session answers now.
    bool isGranted(platform::SystemPermission permission) const;
    // Whether a permission's row is shown: hidden where the session gives it and nothing can change that.
    static bool isShown(platform::SystemPermission permission, bool granted);

    SettingsPage* page() const { return m_page; }
    V3OptionGroup* permissionsGroup() const { return m_permissions; }
    // In the order of permissionTexts().
    const std::vector<PermissionRow*>& permissionRows() const { return m_rows; }
    V3OptionGroup* dataGroup() const { return m_data; }
    const std::vector<V3OptionRow*>& dataRows() const { return m_dataRows; }

    static QString onlineHint();
    // What the data folder's row says when the folder could not be shown: the reason, then the folder.
    static QString dataFolderFailure(const QString& reason, const QString& folder);
    // The data folder in the file manager, made first when it is missing; a failure is said on its row.
    void showDataFolder();

protected:
    void showEvent(QShowEvent* event) override;

private:
    void refresh();

    AppModel& m_model;
    std::unique_ptr<SystemPermissionController> m_controller;
    SettingsPage* m_page;
    V3OptionGroup* m_permissions;
    std::vector<PermissionRow*> m_rows;
    // The rule above each row, shown only between two shown rows.
    std::vector<QWidget*> m_dividers;
    V3OptionGroup* m_data;
    std::vector<V3OptionRow*> m_dataRows;
};

} // namespace talvorn
