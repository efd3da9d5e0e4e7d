#include "TALVORN/shell/delegate/StatusItemController.h"

#include "TALVORN/shell/delegate/TrayPresence.h"

#include "TALVORN/shell/entry/scenes/SceneBridge.h"
#include "TALVORN/shell/model/AppModel.h"
#include "TALVORN/shell/panel/FloatingPanel.h"
#include "TALVORN/shell/panel/MenuBarPanelView.h"
#include "TALVORN/clipboard/controller/ClipboardController.h"
#include "TALVORN/clipboard/controller/ClipboardPasteSequence.h"
#include "TALVORN/power/keepawake/KeepAwakeController.h"
#include "TALVORN/kit/KitEnvironment.h"
#include "platform/Platform.h"
#include "platform/appearance/Appearance.h"
#include "platform/statusitems/StatusItems.h"
#include "platform/x11/Compositing.h"

#include <QApplication>
#include <QCursor>
#include <QGuiApplication>
#include <QMenu>
#include <QPalette>
#include <QScreen>

namespace talvorn {

namespace {

constexpr int refreshDebounceMs = 60;
constexpr qreal panelCornerRadius = 22;
// How long after the panel closed by itself a click on the item still counts as the click that closed it.
constexpr qint64 selfCloseGraceMs = 300;

} // namespace

StatusItemController::StatusItemController(AppModel& model, SceneBridge& bridge, platform::StatusItems* items,
                                           platform::Appearance* appearance, QObject* parent)
    : QObject(parent)
    , m_model(model)
    , m_bridge(bridge)
    , m_appearance(appearance)
    , m_menu(std::make_unique<QMenu>()) {
    m_menu->setObjectName(QStringLiteral("statusMenu"));
    if (items) {
        m_item = items->create(QStringLiteral("talvorn"));
        m_item->setToolTip(QStringLiteral("TALVORN"));
        m_item->setOnClicked([this](const platform::StatusItemClick& click) {
            pressed(click, QGuiApplication::queryKeyboardModifiers());
        });
        m_item->setOnShownChanged([this](bool shown) {
            if (!shown)
                trayLost();
            if (!m_presenceSettle.isActive())
                TrayPresence::instance().setShown(shown);
        });
        // A tray answers within moments (the watcher's registration, the XEmbed selection's owner);
        // until then "no tray" would flash up on every desktop that has one.
        m_presenceSettle.setSingleShot(true);
        m_presenceSettle.setInterval(presenceSettle);
        connect(&m_presenceSettle, &QTimer::timeout, this, [this] { TrayPresence::instance().setShown(isShown()); });
        m_presenceSettle.start();
    } else {
        TrayPresence::instance().setShown(false);
    }
    observeState();
    refreshGlyph();
}

StatusItemController::~StatusItemController() {
    // Nobody looks for a tray any longer: the pages go back to taking it to be there.
    TrayPresence::instance().setShown(true);
    if (m_panel) {
        m_panel->onClose = nullptr;
        delete m_panel.data();
    }
}

TalvornGlyphState StatusItemController::glyphState(const StatusGlyphInputs& inputs) {
    if (inputs.recording)
        return TalvornGlyphState::recording();
    if (inputs.microphoneMuted.value_or(false))
        return TalvornGlyphState::microphoneMuted();
    if (const auto& position = inputs.pasteSequencePosition)
        return TalvornGlyphState::sequence(QStringLiteral("%1/%2").arg(position->first).arg(position->second));
    if (inputs.keepAwakeSessionsRunning)
        return TalvornGlyphState::awake();
    for (const ModuleState& state : inputs.moduleStates) {
        if (state.isEnabled && state.runtime == ModuleRuntimeState::failed)
            return TalvornGlyphState::attention();
    }
    return TalvornGlyphState::idle();
}

TalvornGlyphState StatusItemController::glyphState() const {
    StatusGlyphInputs inputs;
    if (const KeepAwakeController* awake = m_model.keepAwakeController())
        inputs.keepAwakeSessionsRunning = !awake->sessions().isEmpty();
    if (const ClipboardController* clipboard = m_model.clipboard()) {
        if (const auto& position = clipboard->pasteSequence().position())
            inputs.pasteSequencePosition = std::pair{position->item, position->total};
    }
    inputs.moduleStates = m_model.moduleStates();
    return glyphState(inputs);
}

bool StatusItemController::isDark() const {
    if (m_appearance)
        return m_appearance->current().colorScheme == platform::ColorScheme::dark;
    return QApplication::palette().color(QPalette::Window).lightnessF() < 0.5;
}

void StatusItemController::refreshGlyph() {
    if (!m_item)
        return;
    const TalvornGlyphState state = glyphState();
    const bool dark = isDark();
    if (m_shown && m_shown->first == state && m_shown->second == dark)
        return;
    m_shown = std::pair{state, dark};
    if (const std::optional<QImage> image = TalvornGlyph::statusImage(state, dark))
        m_item->setImage(*image);
    // The drawing a tray tints in its own colours, where the image's ink can only guess the panel's.
    m_item->setSymbolicIcon(TalvornGlyph::symbolicName(state), TalvornGlyph::symbolicSvg(state));
    m_item->setAccessibleLabel(state.accessibilityLabel());
    // The tray reads the tooltip aloud where it has no label of its own; a paste sequence's position
    // is only visible there when the tray draws the icon small.
    m_item->setToolTip(state == TalvornGlyphState::idle() ? QStringLiteral("TALVORN")
                                                          : state.accessibilityLabel());
}

void StatusItemController::observeState() {
    m_refreshDebounce.setSingleShot(true);
    m_refreshDebounce.setInterval(refreshDebounceMs);
    connect(&m_refreshDebounce, &QTimer::timeout, this, &StatusItemController::refreshGlyph);
    // Every change restarts the wait, so a burst of changes costs one refresh after it.
    const auto changed = [this] { m_refreshDebounce.start(); };
    connect(&m_model, &AppModel::moduleStatesChanged, this, changed);
    if (KeepAwakeController* awake = m_model.keepAwakeController())
        connect(awake, &KeepAwakeController::changed, this, changed);
    if (ClipboardController* clipboard = m_model.clipboard())
        connect(&clipboard->pasteSequence(), &ClipboardPasteSequence::positionChanged, this, changed);
    if (m_appearance)
        m_appearance->onChanged(this, [this](const platform::AppearanceState&) {
            QMetaObject::invokeMethod(this, &StatusItemController::refreshGlyph, Qt::QueuedConnection);
        });
}

bool StatusItemController::anyWindowShown() {
    for (const QWidget* widget : QApplication::topLevelWidgets()) {
        const Qt::WindowType type = widget->windowType();
        // A window the window manager does not manage (the XEmbed tray's own icon window among them)
        // is nothing the user can bring forward.
        if (widget->isVisible() && !widget->isMinimized() && (type == Qt::Window || type == Qt::Dialog) &&
            !widget->windowFlags().testFlag(Qt::X11BypassWindowManagerHint))
            return true;
    }
    return false;
}

void StatusItemController::trayLost() {
    // The tray took the panel with it, and with no window shown the user would have a running
    // TALVORN and nothing on screen to reach it by.
    closePanel();
    if (!anyWindowShown())
        m_bridge.showMainWindow();
}

FloatingPanel* StatusItemController::panel() const {
    return m_panel;
}

bool StatusItemController::isShown() const {
    return m_item && m_item->isShown();
}

void StatusItemController::pressed(const platform::StatusItemClick& click, Qt::KeyboardModifiers modifiers) {
    const bool wantsMenu = click.button == platform::StatusItemClick::Button::right ||
                           modifiers.testAnyFlags(Qt::ControlModifier | Qt::AltModifier);
    if (wantsMenu) {
        closePanel();
        popUpMenu(click.position.value_or(QCursor::pos()));
        return;
    }
    if (m_panel && m_panel->isVisible()) {
        closePanel();
        return;
    }
    if (m_panelClosedItself.isValid() && m_panelClosedItself.elapsed() < selfCloseGraceMs)
        return;
    const QPoint at = click.position.value_or(QCursor::pos());
    openPanel(QRect(at, QSize(1, 1)));
}

void StatusItemController::openPanel(const std::optional<QRect>& anchor) {
    const QRect placedUnder = anchor.value_or(QRect(QCursor::pos(), QSize(1, 1)));
    RoundedPanelBody::Appearance look;
    look.reduceTransparency = m_appearance && m_appearance->current().reduceTransparency;
    look.compositorRunning = platform::compositorRunning();

    auto* content = new MenuBarPanelView(
        m_model, m_bridge, [controller = QPointer(this)] {
            if (controller)
                controller->closePanel();
        },
        [controller = QPointer(this), model = QPointer<AppModel>(&m_model)] {
            if (controller)
                controller->closePanel();
            // The palette's panel opens on the request and takes the flag back.
            if (model)
                model->setCommandPalettePresented(true);
        });
    auto* panel = new FloatingPanel(content, panelCornerRadius, look);
    panel->setObjectName(QStringLiteral("quickControlsPanel"));
    panel->windowSystem = m_model.platform().windowSystem.get();
    // The window's name for assistive technologies.
    panel->setWindowTitle(QStringLiteral("Quick Controls"));
    // In the desktop's light or dark look, as the main window: without it the panel stayed light.
    if (m_appearance)
        KitEnvironment::follow(*m_appearance, panel);
    QScreen* screen = QGuiApplication::screenAt(placedUnder.center());
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    panel->position(screen, placedUnder);
    panel->onClose = [controller = QPointer(this), panel = QPointer(panel)] {
        if (controller)
            controller->panelClosed(panel);
    };
    // A previous panel can only be one that is no longer visible.
    if (m_panel)
        m_panel->deleteLater();
    m_panel = panel;
    m_highlighted = true;
    panel->show();
    panel->raise();
    panel->activateWindow();
}

void StatusItemController::closePanel() {
    FloatingPanel* panel = std::exchange(m_panel, nullptr);
    if (panel) {
        panel->close();
        panel->deleteLater();
    }
    m_highlighted = false;
}

void StatusItemController::panelClosed(FloatingPanel* panel) {
    // Only the panel the controller still holds closed by itself; closePanel() already let go of its own.
    if (!panel || panel != m_panel)
        return;
    m_panel = nullptr;
    panel->deleteLater();
    m_highlighted = false;
    m_panelClosedItself.start();
}

} // namespace talvorn
