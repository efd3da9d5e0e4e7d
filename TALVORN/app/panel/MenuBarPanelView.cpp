/*
 * Lays out a fixed-width column holding a footer row of three buttons, and turns their clicks into
 * calls on the model's router and the scene bridge. The constructor stores the callbacks and
 * builds the footer once. Opening the main window or the settings runs the close callback before
 * the bridge is asked to show anything, while quitting goes straight to the bridge.
 */
#include "TALVORN/app/panel/MenuBarPanelView.h"

#include "TALVORN/app/entry/scenes/SceneBridge.h"
#include "TALVORN/app/kit/KitSymbols.h"
#include "TALVORN/app/mainwindow/NavigationRouter.h"
#include "TALVORN/app/model/AppModel.h"

#include <QHBoxLayout>
#include <QToolButton>
#include <QVBoxLayout>

namespace talvorn {

namespace {

constexpr int panelWidth = 360;
constexpr int padding = 12;

// The title is also the tooltip and the accessible name, so a button that shows only its icon can
// still be identified.
QToolButton* footerButton(const QString& symbol, const QString& title, bool showsTitle, QWidget* parent) {
    auto* button = new QToolButton(parent);
    button->setAutoRaise(true);
    button->setText(title);
    button->setToolTip(title);
    button->setAccessibleName(title);
    const QColor ink = parent->palette().color(QPalette::PlaceholderText);
    // The pixmap is drawn once, with the colour and pixel ratio the parent has at this moment.
    button->setIcon(QIcon(KitSymbols::pixmap(symbol, 14, ink, parent->devicePixelRatioF())));
    button->setToolButtonStyle(showsTitle ? Qt::ToolButtonTextBesideIcon : Qt::ToolButtonIconOnly);
    QFont font = button->font();
    font.setPixelSize(12);
    button->setFont(font);
    return button;
}

} // namespace

MenuBarPanelView::MenuBarPanelView(AppModel& model, SceneBridge& bridge, std::function<void()> close,
                                   std::function<void()> showQuickActions, QWidget* parent)
    : QWidget(parent)
    , m_model(model)
    , m_bridge(bridge)
    , m_close(std::move(close))
    , m_showQuickActions(std::move(showQuickActions)) {
    setFixedWidth(panelWidth);
    m_layout = new QVBoxLayout(this);
    m_layout->setContentsMargins(padding, padding, padding, padding);
    m_layout->setSpacing(12);
    m_layout->addWidget(makeFooter());
}

MenuBarPanelView::~MenuBarPanelView() = default;

InterfaceSettings& MenuBarPanelView::interface() const {
    return m_model.interfaceSettings();
}

// The footer is already a child of this view when it is returned; the caller only has to place it
// in a layout.
QWidget* MenuBarPanelView::makeFooter() {
    auto* footer = new QWidget(this);
    auto* row = new QHBoxLayout(footer);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    QToolButton* open = footerButton(QStringLiteral("macwindow"), QStringLiteral("Open TALVORN"), true, footer);
    connect(open, &QToolButton::clicked, this, &MenuBarPanelView::openHome);
    row->addWidget(open);
    // The stretch takes the spare width, keeping the first button apart from the two after it.
    row->addStretch(1);
    QToolButton* settings = footerButton(QStringLiteral("gearshape"), QStringLiteral("Settings"), false, footer);
    connect(settings, &QToolButton::clicked, this, &MenuBarPanelView::openSettings);
    row->addWidget(settings);
    QToolButton* quit = footerButton(QStringLiteral("power"), QStringLiteral("Quit TALVORN"), false, footer);
    connect(quit, &QToolButton::clicked, this, &MenuBarPanelView::quit);
    row->addWidget(quit);
    return footer;
}

void MenuBarPanelView::openHome() {
    // The destination is chosen before the window is shown, so Home is already requested when it
    // appears.
    m_model.router().showDestination(TalvornDestination::home);
    // Calling an empty std::function throws, so a view built without a close callback skips this
    // step.
    if (m_close)
        m_close();
    m_bridge.showMainWindow();
}

void MenuBarPanelView::openSettings() {
    if (m_close)
        m_close();
    if (m_bridge.openSettingsAction())
        m_bridge.openSettingsAction()();
}

void MenuBarPanelView::quit() {
    m_bridge.requestQuit();
}

} // namespace talvorn
