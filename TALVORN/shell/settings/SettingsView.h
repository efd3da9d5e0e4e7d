#pragma once

#include "TALVORN/vocabulary/SettingsTab.h"

#include <QString>
#include <QWidget>
#include <optional>
#include <vector>

class QTabWidget;

namespace talvorn {

class AppModel;
class SceneBridge;

// The settings window's content: the tabs General, Shortcuts, Background, Privacy and Advanced. Which
// tab shows is the model's settingsTab, both ways: choosing a tab writes it, and a write from anywhere
// else switches the tab. A value without a tab of its own shows General and is written back as
// general. At least 760 × 600 points. The tabs are built from the model when the view is built; the
// window that holds it is made anew at every opening. Main thread only.
class SettingsView final : public QWidget {
    Q_OBJECT
public:
    static constexpr int minimumWidth = 760;
    static constexpr int minimumHeight = 600;
    static constexpr int idealWidth = 800;
    static constexpr int idealHeight = 680;

    struct TabItem {
        SettingsTab tab;
        QString label;
        QString symbol;
    };
    // The tabs in their order.
    static const std::vector<TabItem>& tabItems();
    // The position of a tab, none for a value the window has no tab for.
    static std::optional<int> tabIndex(SettingsTab tab);

    // `model` and `bridge` must outlive the view.
    SettingsView(AppModel& model, SceneBridge& bridge, QWidget* parent = nullptr);

    QTabWidget* tabs() const { return m_tabs; }
    // The content of a tab; null for a value without a tab.
    QWidget* content(SettingsTab tab) const;

    QSize sizeHint() const override;

protected:
    bool event(QEvent* event) override;

private:
    void showModelTab();
    void refreshTabIcons();

    AppModel& m_model;
    QTabWidget* m_tabs;
};

} // namespace talvorn
