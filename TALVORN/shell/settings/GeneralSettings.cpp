#include "TALVORN/shell/settings/GeneralSettings.h"

#include "TALVORN/kit/KitBorderedButton.h"
#include "TALVORN/kit/KitDivider.h"
#include "TALVORN/kit/KitSystemColors.h"
#include "TALVORN/kit/SymbolTile.h"
#include "TALVORN/extras/footprint/OwnFootprintView.h"
#include "TALVORN/kit/V3OptionGroup.h"
#include "TALVORN/kit/V3OptionRow.h"
#include "TALVORN/shell/mainwindow/InterfaceSettings.h"
#include "TALVORN/vocabulary/TalvornDestination.h"
#include "TALVORN/shell/model/AppModel.h"
#include "TALVORN/shell/settings/SettingsPage.h"
#include "TALVORN/shell/tools/ToolRegistration.h"
#include "platform/Platform.h"
#include "platform/autostart/LaunchAtLogin.h"

#include <QVBoxLayout>

namespace talvorn {

namespace {

// A slot in the page's column whose one group is replaced when what it lists changes.
QVBoxLayout* groupSlot(SettingsPage& page) {
    auto* holder = new QWidget;
    auto* slot = new QVBoxLayout(holder);
    slot->setContentsMargins(0, 0, 0, 0);
    page.addContent(holder);
    return slot;
}

// The group being replaced may be the one whose button was just pressed, so it goes once the event
// loop is back.
void replaceGroup(QVBoxLayout& slot, QPointer<QWidget>& current, V3OptionGroup* replacement) {
    if (current) {
        current->hide();
        slot.removeWidget(current);
        current->deleteLater();
    }
    current = replacement;
    slot.addWidget(replacement);
}

} // namespace

GeneralSettings::GeneralSettings(AppModel& model, std::function<void()> openWelcome, QWidget* parent)
    : QWidget(parent)
    , m_interface(model.interfaceSettings())
    , m_launchAtLogin(model.platform().launchAtLogin.get())
    , m_page(new SettingsPage(this)) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_page);

    // TALVORN's own updates first, then how it starts and the way back to the tour, what it costs, and
    // the sidebar's hidden tools.
    m_page->addContent(makeUpdateSettingsGroup(model));

    if (m_launchAtLogin) {
        m_loginSlot = groupSlot(*m_page);
        buildLoginGroup();
    }

    // Opening the tour neither reads nor changes how far it got.
    if (openWelcome) {
        auto* group = new V3OptionGroup(QStringLiteral("Getting started"), std::nullopt);
        auto* open = new KitBorderedButton(QStringLiteral("Show…"));
        open->setObjectName(QStringLiteral("open-welcome"));
        connect(open, &QAbstractButton::clicked, this, [openWelcome = std::move(openWelcome)] { openWelcome(); });
        m_welcomeRow = new V3OptionRow(QStringLiteral("Welcome tour"),
                                       QStringLiteral("A short look at what TALVORN can do."), open);
        group->addContent(m_welcomeRow);
        m_page->addContent(group);
    }

    auto* local = new V3OptionGroup(QStringLiteral("On this computer"),
                                    QStringLiteral("Measured on this computer; none of it is sent anywhere."));
    local->addContent(new OwnFootprintView(OwnFootprintView::Form::row));
    m_page->addContent(local);

    // No haptic feedback row: a Linux desktop has no haptic touchpad to tap, so the switch would change
    // nothing anyone can feel. The stored choice is kept as it is.
    m_sidebarSlot = groupSlot(*m_page);
    buildSidebarGroup();

    connect(&m_interface, &InterfaceSettings::preferencesChanged, this, &GeneralSettings::refresh);
}

V3OptionGroup* GeneralSettings::loginGroup() const {
    return static_cast<V3OptionGroup*>(m_loginGroup.data());
}

V3OptionGroup* GeneralSettings::sidebarGroup() const {
    return static_cast<V3OptionGroup*>(m_sidebarGroup.data());
}

QString GeneralSettings::sidebarNote(bool anyHidden) {
    return anyHidden ? QStringLiteral("Right-click a tool to pin it to Favorites. Click a group's name in "
                                      "the sidebar to fold the group.")
                     : QStringLiteral("Right-click a tool in the sidebar to pin it to Favorites or hide it. "
                                      "Click a group's name to fold the group.");
}

void GeneralSettings::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // The desktop's own startup settings may have switched the entry since the tab was built.
    if (m_loginRow && m_launchAtLogin)
        m_loginRow->setChecked(m_launchAtLogin->isEnabled());
}

void GeneralSettings::buildLoginGroup() {
    auto* group = new V3OptionGroup(QStringLiteral("Startup"), m_loginFailure);
    m_loginRow = V3OptionRow::withSwitch(QStringLiteral("Open at login"),
                                         QStringLiteral("TALVORN opens when you log in to this computer."),
                                         m_launchAtLogin->isEnabled());
    connect(m_loginRow, &V3OptionRow::toggled, this, &GeneralSettings::switchLogin);
    group->addContent(m_loginRow);
    replaceGroup(*m_loginSlot, m_loginGroup, group);
}

void GeneralSettings::switchLogin(bool on) {
    const auto switched = m_launchAtLogin->setEnabled(on);
    std::optional<QString> failure;
    if (!switched)
        failure = switched.error().message;
    if (failure != m_loginFailure) {
        // The failure shows as the group's note until a later switch succeeds.
        m_loginFailure = failure;
        buildLoginGroup();
        return;
    }
    m_loginRow->setChecked(m_launchAtLogin->isEnabled());
}

void GeneralSettings::buildSidebarGroup() {
    const QList<TalvornDestination>& hidden = m_interface.preferences().hiddenDestinations;
    auto* group = new V3OptionGroup(QStringLiteral("Sidebar"), sidebarNote(!hidden.isEmpty()));
    m_sidebarRows.clear();
    m_sidebarDividers = 0;
    if (hidden.isEmpty()) {
        auto* check = new SymbolTile(QStringLiteral("checkmark.circle.fill"), 16, KitSystemColors::green(),
                                     QSizeF(20, 20));
        auto* row = new V3OptionRow(QStringLiteral("All tools are shown"), std::nullopt, check);
        group->addContent(row);
        m_sidebarRows.append(row);
    }
    for (qsizetype index = 0; index < hidden.size(); ++index) {
        const TalvornDestination destination = hidden.at(index);
        auto* show = new KitBorderedButton(QStringLiteral("Show"));
        connect(show, &KitBorderedButton::clicked, this,
                [this, destination] { (void)m_interface.unhideDestination(destination); });
        auto* row =
            new V3OptionRow(destinationTitle(destination), QStringLiteral("Hidden from the sidebar"), show);
        group->addContent(row);
        m_sidebarRows.append(row);
        if (index + 1 < hidden.size()) {
            group->addContent(new KitDivider);
            ++m_sidebarDividers;
        }
    }
    replaceGroup(*m_sidebarSlot, m_sidebarGroup, group);
}

void GeneralSettings::refresh() {
    buildSidebarGroup();
}

} // namespace talvorn
