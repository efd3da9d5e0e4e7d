/*
 * Builds a tab widget from a fixed list of items and keeps its current tab equal to the model's
 * settingsTab. A tab chosen in the widget is written to the model, and settingsTabChanged comes
 * back through showModelTab, which does nothing when the index already matches, so the loop ends
 * there. The position in tabItems doubles as the widget's tab index throughout, which holds
 * because the constructor adds one tab per item in list order. The symbols are painted in a
 * resolved colour and so are drawn again when the kit's environment changes.
 */
#include "TALVORN/shell/settings/SettingsView.h"

#include "TALVORN/kit/DSStatusStrip.h"
#include "TALVORN/shell/mainwindow/SettingsSaveBanner.h"
#include "TALVORN/shell/entry/scenes/SceneBridge.h"
#include "TALVORN/kit/KitEnvironment.h"
#include "TALVORN/kit/KitSymbols.h"
#include "TALVORN/kit/KitSystemColors.h"
#include "TALVORN/shell/model/AppModel.h"
#include "TALVORN/shell/settings/AdvancedSettings.h"
#include "TALVORN/shell/settings/BackgroundActivitySettings.h"
#include "TALVORN/shell/settings/GeneralSettings.h"
#include "TALVORN/shell/settings/PrivacySettings.h"
#include "TALVORN/shell/settings/SettingsPage.h"
#include "TALVORN/shell/shortcutspage/ShortcutManagerView.h"
#include "platform/appearance/Appearance.h"

#include <QKeyEvent>
#include <QTabWidget>
#include <QVBoxLayout>

namespace talvorn {

// Built once, on first use. Its order sets both the order of the bar and the result of tabIndex;
// the contents follow a reordering, since the constructor picks them by tab value and not by
// position.
const std::vector<SettingsView::TabItem>& SettingsView::tabItems() {
    static const std::vector<TabItem> items = {
        {SettingsTab::general, QStringLiteral("General"), QStringLiteral("gearshape")},
        {SettingsTab::shortcuts, QStringLiteral("Shortcuts"), QStringLiteral("keyboard")},
        {SettingsTab::background, QStringLiteral("Background"), QStringLiteral("clock.arrow.2.circlepath")},
        {SettingsTab::privacy, QStringLiteral("Privacy"), QStringLiteral("hand.raised")},
        {SettingsTab::advanced, QStringLiteral("Advanced"), QStringLiteral("wrench.and.screwdriver")},
    };
    return items;
}

// A linear search by value: privacy gives 3, while menuBar, which is not in the list, gives none.
// Callers must handle none before using the result as an index.
std::optional<int> SettingsView::tabIndex(SettingsTab tab) {
    const std::vector<TabItem>& items = tabItems();
    for (std::size_t index = 0; index < items.size(); ++index) {
        if (items[index].tab == tab)
            return int(index);
    }
    return std::nullopt;
}

SettingsView::SettingsView(AppModel& model, SceneBridge& bridge, QWidget* parent)
    : QWidget(parent)
    , m_model(model)
    , m_tabs(new QTabWidget(this)) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    // What is changed here is a setting too: the window says when the disk has not taken it yet.
    layout->addWidget(makeSettingsSaveBanner(model.settingsSaves()));
    layout->addWidget(m_tabs);
    m_tabs->setDocumentMode(true);
    // The tabs' frame is named for what it switches; its bar reads as the page tab list.
    m_tabs->setAccessibleName(QStringLiteral("Settings"));
    setMinimumSize(minimumWidth, minimumHeight);

    for (const TabItem& item : tabItems()) {
        QWidget* content = nullptr;
        switch (item.tab) {
        case SettingsTab::general:
            // The action is looked up when the callback runs, not when the tab is built, and an
            // unset one makes the callback do nothing.
            content = new GeneralSettings(m_model, [bridge = &bridge] {
                if (bridge->openWindowAction())
                    bridge->openWindowAction()(QStringLiteral("welcome"));
            });
            break;
        case SettingsTab::shortcuts: {
            auto* page = new SettingsPage;
            page->addContent(new ShortcutManagerView(m_model));
            content = page;
            break;
        }
        case SettingsTab::background:
            content = new BackgroundActivitySettings(m_model, [&bridge] { bridge.showMainWindow(); });
            break;
        case SettingsTab::privacy:
            content = new PrivacySettings(m_model);
            break;
        case SettingsTab::advanced:
            content = new AdvancedSettings(m_model, [&bridge](const QString& identifier) {
                if (const SceneBridge::OpenWindowAction& open = bridge.openWindowAction())
                    open(identifier);
            });
            break;
        // These have no entry in tabItems, so the loop does not meet them. Giving one a tab takes
        // an entry there and a content made here, as content would otherwise stay null.
        case SettingsTab::menuBar:
        case SettingsTab::windowOptions:
        case SettingsTab::switcherOptions:
            break;
        }
        m_tabs->addTab(content, item.label);
    }
    refreshTabIcons();
    showModelTab();

    // Connected only after the tabs are added and the model's tab is shown: the first addTab
    // already makes General current, and an earlier connection would write that over the tab the
    // model asks for.
    connect(m_tabs, &QTabWidget::currentChanged, this, [this](int index) {
        // The widget reports -1 when it has no current tab; that is not written to the model.
        if (index >= 0 && std::size_t(index) < tabItems().size())
            m_model.setSettingsTab(tabItems().at(std::size_t(index)).tab);
    });
    connect(&m_model, &AppModel::settingsTabChanged, this, &SettingsView::showModelTab);
}

QWidget* SettingsView::content(SettingsTab tab) const {
    const std::optional<int> index = tabIndex(tab);
    return index ? m_tabs->widget(*index) : nullptr;
}

QSize SettingsView::sizeHint() const {
    return {idealWidth, idealHeight};
}

bool SettingsView::event(QEvent* event) {
    // The icons are pixmaps with their colour painted in, so they do not follow a change of
    // appearance by themselves.
    if (event->type() == KitEnvironment::changeEventType())
        refreshTabIcons();
    // An Escape that nothing inside answered closes the window, as a desktop's settings window does.
    if (event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        // With a modifier held, as in Shift+Escape, the key goes on to QWidget instead. Returning
        // true marks the plain key as handled, so it does not travel on to the parent.
        if (key->key() == Qt::Key_Escape && key->modifiers() == Qt::NoModifier) {
            window()->close();
            return true;
        }
    }
    return QWidget::event(event);
}

void SettingsView::showModelTab() {
    const std::optional<int> index = tabIndex(m_model.settingsTab());
    if (!index) {
        // No tab for it: General shows, and the model says so, so the two never disagree.
        m_model.setSettingsTab(SettingsTab::general);
        // The switch to General is left to settingsTabChanged, which calls this again. During
        // construction that connection is not made yet, but General is already current as the
        // first tab added.
        return;
    }
    if (m_tabs->currentIndex() != *index)
        m_tabs->setCurrentIndex(*index);
}

void SettingsView::refreshTabIcons() {
    const QColor ink = KitSystemColors::label().resolve(KitEnvironment::appearance(this));
    const std::vector<TabItem>& items = tabItems();
    for (std::size_t index = 0; index < items.size(); ++index)
        m_tabs->setTabIcon(int(index),
                           QIcon(KitSymbols::pixmap(items[index].symbol, 16, ink, devicePixelRatioF())));
}

} // namespace talvorn
