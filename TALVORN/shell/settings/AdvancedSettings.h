#pragma once

#include <QStringList>
#include <QUrl>
#include <QWidget>
#include <functional>

namespace talvorn {

class AppModel;
class KitBorderedButton;
class SettingsPage;
class V3OptionGroup;
class V3OptionRow;

// The Advanced tab of the settings window, a set of doorways: the configuration window, the
// diagnostics report, a restart in or out of safe mode, the help centre and the users' community on
// the web, and the acknowledgements. It keeps nothing; the safe-mode row follows the model's safe mode,
// fixed for the run. Main thread only.
class AdvancedSettings final : public QWidget {
    Q_OBJECT
public:
    // Opens a window of the application by its scene identifier.
    using OpenWindow = std::function<void(const QString& identifier)>;
    // Opens a web address in the user's browser; none: the desktop's default handler.
    using OpenLink = std::function<void(const QUrl& address)>;
    // `model` must outlive the tab. A restart is confirmed in the application's restart alert first.
    AdvancedSettings(AppModel& model, OpenWindow openWindow, OpenLink openLink = {}, QWidget* parent = nullptr);

    SettingsPage* page() const { return m_page; }
    V3OptionGroup* troubleshootingGroup() const { return m_troubleshooting; }
    V3OptionRow* safeModeRow() const { return m_safeModeRow; }
    KitBorderedButton* safeModeButton() const { return m_safeModeButton; }
    V3OptionRow* acknowledgementsRow() const { return m_acknowledgementsRow; }
    KitBorderedButton* acknowledgementsButton() const { return m_acknowledgementsButton; }
    KitBorderedButton* helpCenterButton() const { return m_helpCenterButton; }
    KitBorderedButton* communityButton() const { return m_communityButton; }

    // The arguments a confirmed restart relaunches with: "--safe-mode" into safe mode, none out of it.
    static QStringList relaunchArguments(bool intoSafeMode);

private:
    void restart();

    AppModel& m_model;
    OpenWindow m_openWindow;
    OpenLink m_openLink;
    SettingsPage* m_page;
    V3OptionGroup* m_troubleshooting;
    V3OptionRow* m_safeModeRow;
    KitBorderedButton* m_safeModeButton;
    V3OptionRow* m_acknowledgementsRow;
    KitBorderedButton* m_acknowledgementsButton;
    KitBorderedButton* m_helpCenterButton;
    KitBorderedButton* m_communityButton;
};

} // namespace talvorn
