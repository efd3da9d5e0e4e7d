#pragma once

#include "TALVORN/windows/switcher/SwitcherApplicationRuleSection.h"
#include "TALVORN/windows/switcher/SwitcherSettingsPage.h"

#include <QList>
#include <QPointer>
#include <QWidget>
#include <functional>

class QLabel;
class QPushButton;
class QVBoxLayout;

namespace talvorn {

class KitText;
class KitSegmentedControl;
class WindowSwitcherController;

// The switcher's full settings in four pages (keyboard, appearance, windows, applications) chosen by a
// segmented picker; the page shown is kept in the user defaults under "switcher.settingsPage". Every
// control shows the controller's published value and writes through its setters, so a refused change
// shows the stored value again and the controller's message says why, at the end of the form. A banner
// above the form says when one of the switcher's shortcuts is taken by someone else. Main thread.
class SwitcherSettingsView final : public QWidget {
    Q_OBJECT
public:
    static inline const QString pageKey = QStringLiteral("switcher.settingsPage");
    // The banner's sentence when the window manager is `windowManager` (empty: it says no name).
    static QString conflictText(const QString& windowManager);

    // `chooser` asks for an application's desktop entry for the application lists (a file dialog when
    // empty).
    explicit SwitcherSettingsView(WindowSwitcherController& controller,
                                  SwitcherApplicationRuleSection::Chooser chooser = {}, QWidget* parent = nullptr);

    SwitcherSettingsPage page() const { return m_page; }
    // Shows the page, replacing the form as a whole, and stores it.
    void setPage(SwitcherSettingsPage page);

    // Reads the running applications and whether window pictures can be taken; runs whenever the
    // view is shown.
    void refresh();
    // Asks again for the window permission, then registers both shortcuts anew.
    void checkShortcutsAgain();
    void checkScreenAccessAgain();

    KitSegmentedControl* picker() const { return m_picker; }
    bool showsBanner() const;
    QPushButton* reviewShortcutsButton() const { return m_review; }
    QPushButton* checkShortcutsButton() const { return m_checkShortcuts; }
    // The form's control labelled `label` (its object name); null when the shown page has none.
    QWidget* control(const QString& label) const;
    // The shown footer or explanatory texts of the form, in order.
    QStringList formTexts() const;
    // The message at the end of the form; none while the controller has none.
    std::optional<QString> shownMessage() const;
    // The rule sections of the applications page; null on the other pages.
    SwitcherApplicationRuleSection* ruleSection(SwitcherApplicationRuleSection::Rule rule) const;

protected:
    void showEvent(QShowEvent* event) override;

private:
    QWidget* buildKeyboard();
    QWidget* buildAppearance();
    QWidget* buildWindows();
    QWidget* buildApplications();
    void sync();
    void syncBanner();

    WindowSwitcherController& m_controller;
    SwitcherApplicationRuleSection::Chooser m_chooser;
    SwitcherSettingsPage m_page = SwitcherSettingsPage::keyboard;
    KitSegmentedControl* m_picker;
    QWidget* m_banner;
    QPushButton* m_review;
    QPushButton* m_checkShortcuts;
    QVBoxLayout* m_formHolder;
    QPointer<QWidget> m_form;
    QWidget* m_messageSection = nullptr;
    KitText* m_messageText = nullptr;
    // Each shown control's way of taking the controller's current value; replaced with the form.
    QList<std::function<void()>> m_syncs;
};

} // namespace talvorn
