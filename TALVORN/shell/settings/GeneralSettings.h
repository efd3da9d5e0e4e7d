#pragma once

#include <functional>

#include <QList>
#include <QPointer>
#include <QString>
#include <QWidget>
#include <optional>

class QVBoxLayout;

namespace talvorn {

class AppModel;
class InterfaceSettings;
class SettingsPage;
class V3OptionGroup;
class V3OptionRow;
struct InterfacePreferences;

namespace platform {
class LaunchAtLogin;
}

// The General tab of the settings window: opening TALVORN at login, the tools hidden from the sidebar, each with a button to show it again, and the welcome tour. It keeps nothing of its own:
// every value comes from the interface settings and the desktop at the moment it is drawn, and it
// redraws when the interface settings publish a change. Main thread only.
class GeneralSettings final : public QWidget {
    Q_OBJECT
public:
    // `model` must outlive the tab. `openWelcome` opens the tour's window; without it there is no
    // "Welcome tour" row.
    explicit GeneralSettings(AppModel& model, std::function<void()> openWelcome = {}, QWidget* parent = nullptr);

    SettingsPage* page() const { return m_page; }
    // Null where the platform offers no launch at login.
    V3OptionRow* loginRow() const { return m_loginRow; }
    V3OptionGroup* loginGroup() const;
    V3OptionGroup* sidebarGroup() const;
    // The "Welcome tour" row; null without a way to open the tour.
    V3OptionRow* welcomeRow() const { return m_welcomeRow; }
    // The Sidebar group's rows, in order: "All tools are shown", or one per hidden page.
    const QList<V3OptionRow*>& sidebarRows() const { return m_sidebarRows; }
    // How many dividers stand between the Sidebar group's rows.
    int sidebarDividerCount() const { return m_sidebarDividers; }

    static QString sidebarNote(bool anyHidden);

protected:
    void showEvent(QShowEvent* event) override;

private:
    void buildLoginGroup();
    void buildSidebarGroup();
    void refresh();
    void switchLogin(bool on);

    InterfaceSettings& m_interface;
    platform::LaunchAtLogin* m_launchAtLogin;
    SettingsPage* m_page;
    QVBoxLayout* m_loginSlot = nullptr;
    QPointer<QWidget> m_loginGroup;
    V3OptionRow* m_loginRow = nullptr;
    std::optional<QString> m_loginFailure;
    QVBoxLayout* m_sidebarSlot = nullptr;
    QPointer<QWidget> m_sidebarGroup;
    QList<V3OptionRow*> m_sidebarRows;
    int m_sidebarDividers = 0;
    V3OptionRow* m_welcomeRow = nullptr;
};

} // namespace talvorn
