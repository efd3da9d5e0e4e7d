/*
 * Shows the capture bar, a row of controls for choosing a mode, a target and the recording
 * settings, and turns its clicks and letter keys into calls on the coordinator. `rebuild` makes
 * the controls for the current mode, and `refresh` then copies the coordinator's preferences into
 * them. Clicks on the switches and menu rows write the preference and leave the control alone; the
 * coordinator's change signal brings `refresh`, which shows the result. Target buttons and keys
 * meet in `perform`, so both start a capture the same way. A change of mode goes through
 * `setMode`, which replaces the whole row, so pointers to controls are good only until the next
 * `rebuild`.
 */
#include "TALVORN/capture/coordinator/CaptureBarView.h"

#include "TALVORN/capture/coordinator/CaptureCameraBubble.h"
#include "TALVORN/capture/coordinator/CaptureCoordinator.h"
#include "TALVORN/capture/coordinator/CaptureOverlay.h"
#include "TALVORN/kit/KitEnvironment.h"
#include "TALVORN/kit/KitFont.h"
#include "TALVORN/kit/KitSymbols.h"
#include "TALVORN/kit/KitSystemColors.h"
#include "TALVORN/kit/V2PressStyle.h"
#include "TALVORN/kit/V3Palette.h"
#include "platform/appearance/Appearance.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDesktopServices>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineF>
#include <QMenu>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QUrl>
#include <QtMath>

namespace talvorn {

namespace {

// Built on the first call and kept for the life of the program, so the returned reference stays
// valid. This is the colour a `BarButton` falls back to when it has no tint of its own.
const AdaptiveColor& barAccent() {
    static const AdaptiveColor color{QColor(0x7357E8), QColor(0x9D88FF), QColor(0x5E43D6), QColor(0x9D88FF)};
    return color;
}

// Video mode's red: the system red is too light for the bar's titles on its grey, so a deeper one
// keeps them at 4.5:1 or more in both appearances.
const AdaptiveColor& barRecordTint() {
    static const AdaptiveColor color{QColor(0xB3261E), QColor(0xFF8A80), QColor(0xA8201A), QColor(0xFF9A90)};
    return color;
}

// The arrows walk every control of the bar in its Tab order, each segment too (Qt's own arrows would
// choose as they move over the segments, and choosing a mode rebuilds the bar). False for the rest, which the button's own handling
// gets: Space presses (Return and Enter too, through the kit's Enter key), and every other key (the
// bar's letters, Escape) goes on to the bar and its panel.
bool barButtonKey(QAbstractButton& button, QKeyEvent* event) {
    // Shift is left out of the test on purpose of the arrows: with Shift held they still move the
    // focus, while a combination with Ctrl, Alt or Meta is left to other handling.
    if (event->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier))
        return false;
    switch (event->key()) {
    case Qt::Key_Left:
    case Qt::Key_Up:
    case Qt::Key_Right:
    case Qt::Key_Down: {
        // Left and Up step backwards and Right and Down forwards, so both pairs work along the one
        // row.
        const bool back = event->key() == Qt::Key_Left || event->key() == Qt::Key_Up;
        event->accept();
        // The walk takes at least one step before it tests anything. The focus chain is a ring, so
        // when no other control fits, the loop ends back at this button instead of running on.
        QWidget* next = &button;
        do
            next = back ? next->previousInFocusChain() : next->nextInFocusChain();
        // The hidden and disabled widgets are passed over, which also skips old controls that
        // `rebuild` has hidden but Qt hasn't deleted yet. The window test keeps the focus from
        // leaving the bar's own window.
        while (next != &button
               && !((next->focusPolicy() & Qt::TabFocus) && next->isVisible() && next->isEnabled()
                    && next->window() == button.window()));
        // Given the Tab reasons, Qt treats the move as one made by keyboard, as if Tab or
        // Shift+Tab had been pressed.
        next->setFocus(back ? Qt::BacktabFocusReason : Qt::TabFocusReason);
        return true;
    }
    default:
        return false;
    }
}

// A button of the bar drawn as its symbol over its title (either may be empty), with the tint and the
// key badge while the pointer rests on it, or a round well when `round`.
class BarButton final : public QAbstractButton {
public:
    // The given size is a lower bound, not the final size: `sizeHint` grows it to fit the title.
    // The title is stored as the button's text, which `paintEvent` draws itself.
    BarButton(const QString& symbol, const QString& title, QSize size, QWidget* parent = nullptr)
        : QAbstractButton(parent)
        , m_symbol(symbol) {
        setText(title);
        m_floor = size;
        setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
        // Makes Qt repaint the button when the pointer enters or leaves; `paintEvent` reads
        // `underMouse()` and would otherwise show a stale hover.
        setAttribute(Qt::WA_Hover);
        // Reached by Tab and the arrows, not by a click: the pointer's press leaves the focus where
        // the keyboard put it, and the bar's letter keys reach the bar from any button.
        setFocusPolicy(Qt::TabFocus);
        setCursor(Qt::PointingHandCursor);
        V2PressStyle::apply(this);
    }
    // A mode segment: read as one of a set of radio buttons, checked while its mode is chosen.
    void makeSegment(bool chosen) {
        // Checkable has to come first, since Qt ignores `setChecked` on a button that isn't. The
        // exclusive group is made of buttons with the same parent, so the segments must share one
        // host widget. The checked state is what a screen reader hears; `selected` is what
        // `paintEvent` draws.
        setCheckable(true);
        setAutoExclusive(true);
        setChecked(chosen);
        selected = chosen;
    }
    // The letter shown in the hover badge. The button doesn't react to it; the bar's `keyAction`
    // does, so the two must agree.
    QString key;
    bool round = false;
    bool selected = false;
    // The sizes below count in `sizeHint` as well as in painting, so they are set right after
    // construction, before the layout measures the button.
    qreal symbolPixels = 19;
    qreal titlePixels = 11;
    QFont::Weight titleWeight = QFont::Medium;
    // Left unset, the button hovers in the bar's accent and rests in the label colour. Set, it
    // also colours a button at rest, unless that button is a mode segment.
    std::optional<AdaptiveColor> tint;
    void setSymbol(const QString& symbol) {
        m_symbol = symbol;
        update();
    }

    // Its size at the usual text size, grown so that its title stays whole under a larger one.
    QSize sizeHint() const override {
        // A button with a symbol alone keeps its given size whatever the text size.
        if (text().isEmpty())
            return m_floor;
        const QFontMetrics metrics(KitFont::make(titlePixels, titleWeight));
        const int side = qCeil(KitSymbols::sideForFont(symbolPixels));
        // The height is symbol, 4 for the gap `paintEvent` leaves, title, and 8 to spare. With a
        // symbol side of 24 and a title 14 high that is 50, so a floor of 54 stands; a title 20
        // high needs 56 and the button grows.
        return m_floor.expandedTo({metrics.horizontalAdvance(text()) + 6, side + 4 + metrics.height() + 8});
    }
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void nextCheckState() override {} // a segment is checked by the mode it chooses, never toggled off
    // Qt's radio buttons take every segment but the focused one out of the Tab order; here each control
    // of the bar is a stop of Tab and of the arrows alike, and each reads as focusable.
    void focusInEvent(QFocusEvent* event) override { QWidget::focusInEvent(event); }
    void keyPressEvent(QKeyEvent* event) override {
        if (!barButtonKey(*this, event))
            QAbstractButton::keyPressEvent(event);
    }
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const auto appearance = KitEnvironment::appearance(this);
        // A round button has no hover look: its well is drawn the same with or without the
        // pointer.
        const bool hovered = underMouse() && !round;
        const QColor accent = (tint ? *tint : barAccent()).resolve(appearance);
        QColor content = KitSystemColors::label().resolve(appearance);
        if (round) {
            QColor well = V3Palette::track().resolve(appearance);
            well.setAlphaF(0.8);
            painter.setPen(Qt::NoPen);
            painter.setBrush(well);
            painter.drawEllipse(QRectF(rect()));
            // A round button passes `symbolPixels` on as the symbol's side unchanged, while the
            // titled form below converts it from a font size first. The same number therefore
            // needn't give the same symbol size in both.
            KitSymbols::paint(painter, rect(), m_symbol, symbolPixels, KitSystemColors::secondaryLabel().resolve(appearance));
            return;
        }
        // The order decides: a chosen segment keeps its solid surface even under the pointer, and
        // the hover fill comes before the resting tint.
        if (selected) {
            painter.setPen(Qt::NoPen);
            painter.setBrush(V3Palette::surface().resolve(appearance));
            painter.drawRoundedRect(QRectF(rect()), 11, 11);
            content = accent;
        } else if (hovered) {
            QColor fill = accent;
            fill.setAlphaF(0.13);
            painter.setPen(Qt::NoPen);
            painter.setBrush(fill);
            painter.drawRoundedRect(QRectF(rect()), 12, 12);
            content = accent;
        } else if (tint && !isCheckable()) {
            // Video targets and a running timer show their tint without the pointer. A segment is
            // checkable and so is left out, which keeps an unchosen Video segment from looking
            // active.
            content = accent;
        } else if (!key.isEmpty() || isCheckable()) {
            content = KitSystemColors::label().resolve(appearance);
        }
        // Dimming is applied last and wins over the colours chosen above: an unchosen mode under
        // the pointer gets the hover fill, but its symbol and title stay secondary.
        if (m_dimmed)
            content = KitSystemColors::secondaryLabel().resolve(appearance);
        const QFont font = KitFont::make(titlePixels, titleWeight);
        const int titleHeight = text().isEmpty() ? 0 : QFontMetrics(font).height();
        const qreal side = KitSymbols::sideForFont(symbolPixels);
        // Centres symbol, gap and title as one block. At height 54 with a side of 24 and a title
        // of 14, the top is (54 - 24 - 18) / 2 = 6; the title then runs from 34 to 48, leaving 6
        // below it. Without a title the symbol alone is centred.
        const qreal top = (height() - side - (titleHeight ? titleHeight + 4 : 0)) / 2;
        KitSymbols::paint(painter, QRectF(0, top, width(), side), m_symbol, side, content);
        if (titleHeight) {
            painter.setFont(font);
            painter.setPen(content);
            painter.drawText(QRectF(0, top + side + 4, width(), titleHeight), Qt::AlignCenter,
                             painter.fontMetrics().elidedText(text(), Qt::ElideRight, width()));
        }
        // Mode segments, the timer and the choosers have no key, so they get no badge.
        if (hovered && !key.isEmpty()) {
            // Sits 4 points in from the top and right edges: on a button 72 wide it spans 54 to
            // 68.
            const QRectF badge(width() - 18, 4, 14, 14);
            painter.setPen(Qt::NoPen);
            painter.setBrush(V3Palette::track().resolve(appearance));
            painter.drawRoundedRect(badge, 3.5, 3.5);
            painter.setFont(KitFont::make(9, QFont::Bold, KitFont::Design::rounded));
            painter.setPen(KitSystemColors::secondaryLabel().resolve(appearance));
            painter.drawText(badge, Qt::AlignCenter, key);
        }
    }

public:
    // Set from outside as a plain field, which causes no repaint by itself: whoever changes it on
    // a visible button must call `update()`, as `refresh` does.
    bool m_dimmed = false;

private:
    QString m_symbol;
    // The smallest size the button may take; `sizeHint` never goes below it.
    QSize m_floor;
};

// One recording extra: its symbol in a 34-point circle, white on red while on, secondary on the well
// while off. The caller flips the preference; `refresh` shows it.
class BarSwitch final : public QAbstractButton {
public:
    BarSwitch(QString name, QString onSymbol, QString offSymbol, bool CapturePreferences::*shows)
        : field(shows)
        , m_name(std::move(name))
        , m_on(std::move(onSymbol))
        , m_off(std::move(offSymbol)) {
        setFixedSize(34, 34);
        setCheckable(true);
        setFocusPolicy(Qt::TabFocus);
        setCursor(Qt::PointingHandCursor);
        setAccessibleName(m_name);
        V2PressStyle::apply(this);
        // Both symbols are prepared at the size `paintEvent` draws them, so a change to the 14 has
        // to be made in all these places.
        KitSymbols::prepare(m_on, KitSymbols::sideForFont(14));
        KitSymbols::prepare(m_off, KitSymbols::sideForFont(14));
    }
    // Points at the preference this switch stands for, so one class serves all four extras:
    // `refresh` reads through it and the click handler in `rebuild` flips through it.
    bool CapturePreferences::*field;
    // Sets the on or off state together with the tooltip and the reader's description, so they
    // can't disagree. It has nothing to do with visibility, and its name hides `QWidget::show()`
    // for calls made on a `BarSwitch`.
    void show(bool on) {
        setChecked(on);
        setToolTip(m_name + (on ? QStringLiteral(": on") : QStringLiteral(": off")));
        setAccessibleDescription(on ? QStringLiteral("On") : QStringLiteral("Off"));
        update();
    }
    QString symbol() const { return isChecked() ? m_on : m_off; }

protected:
    void nextCheckState() override {} // the preference, once published, decides
    void keyPressEvent(QKeyEvent* event) override {
        if (!barButtonKey(*this, event))
            QAbstractButton::keyPressEvent(event);
    }
    // Takes clicks inside the drawn circle and refuses the square's corners. The integer centre is
    // (16, 16) and the radius 17: a press at (1, 1) is about 21 away and misses, one at (33, 16)
    // is exactly 17 away and counts.
    bool hitButton(const QPoint& position) const override {
        return QLineF(QPointF(rect().center()), QPointF(position)).length() <= width() / 2.0;
    }
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const auto appearance = KitEnvironment::appearance(this);
        QColor fill = isChecked() ? KitSystemColors::red().resolve(appearance) : V3Palette::track().resolve(appearance);
        fill.setAlphaF(isChecked() ? 0.9 : 0.7);
        painter.setPen(Qt::NoPen);
        painter.setBrush(fill);
        painter.drawEllipse(QRectF(rect()));
        const QColor content = isChecked() ? QColor(Qt::white) : KitSystemColors::secondaryLabel().resolve(appearance);
        KitSymbols::paint(painter, rect(), symbol(), KitSymbols::sideForFont(14), content);
    }

private:
    QString m_name;
    QString m_on;
    QString m_off;
};

// Returned without a parent; the caller must put it into a layout, whose widget then owns it.
QWidget* divider() {
    class Divider final : public QWidget {
    public:
        Divider() { setFixedSize(1, 34); }

    protected:
        void paintEvent(QPaintEvent*) override {
            QPainter(this).fillRect(rect(), V3Palette::separator().resolve(KitEnvironment::appearance(this)));
        }
    };
    return new Divider;
}

// The switch has no default so that a compiler can warn when a mode is added without a title. The
// empty string after it serves a value outside the enumeration.
QString modeTitle(CaptureMode mode) {
    switch (mode) {
    case CaptureMode::screenshot:
        return QStringLiteral("Screenshot");
    case CaptureMode::video:
        return QStringLiteral("Video");
    case CaptureMode::text:
        return QStringLiteral("Text");
    }
    return {};
}

// Needs an entry for the same modes as `modeTitle`, as a segment is built from both.
QString modeSymbol(CaptureMode mode) {
    switch (mode) {
    case CaptureMode::screenshot:
        return QStringLiteral("camera.fill");
    case CaptureMode::video:
        return QStringLiteral("video.fill");
    case CaptureMode::text:
        return QStringLiteral("text.viewfinder");
    }
    return {};
}

} // namespace

// The list's order is the order of the buttons. The ids are matched by name in `rebuild` and the
// letters in `keyAction`, so a new target needs an entry in all three. Screenshot mode with a
// remembered area gives five: area, window, screen, scrolling, last. Video without one gives the
// first three.
QList<CaptureBarView::Target> CaptureBarView::targets(CaptureMode mode, bool hasLastArea) {
    if (mode == CaptureMode::text)
        return {{QStringLiteral("text"), QStringLiteral("Select Text"), QStringLiteral("text.viewfinder"), QStringLiteral("A"),
                 QStringLiteral("Drag over text on the screen; it's read and copied")}};
    QList<Target> list{
        {QStringLiteral("area"), QStringLiteral("Area"), QStringLiteral("rectangle.dashed"), QStringLiteral("A"),
         mode == CaptureMode::video ? QStringLiteral("Drag over what to record") : QStringLiteral("Drag over what to capture")},
        {QStringLiteral("window"), QStringLiteral("Window"), QStringLiteral("macwindow"), QStringLiteral("W"),
         QStringLiteral("Click the window you want")},
        {QStringLiteral("screen"), QStringLiteral("Screen"), QStringLiteral("display"), QStringLiteral("S"),
         QStringLiteral("The whole screen")},
    };
    // Scrolling belongs to screenshots alone; `keyAction` puts the same condition on R.
    if (mode == CaptureMode::screenshot)
        list.append({QStringLiteral("scrolling"), QStringLiteral("Scrolling"), QStringLiteral("arrow.down.to.line.compact"),
                     QStringLiteral("R"), QStringLiteral("Taller than the screen: pick an area, scroll it, press Done")});
    // Added last, so the other buttons keep their places whether or not an area is remembered.
    if (hasLastArea)
        list.append({QStringLiteral("last"), QStringLiteral("Last Area"), QStringLiteral("arrow.uturn.backward.square"),
                     QStringLiteral("L"), QStringLiteral("The area you picked last time, without picking again")});
    return list;
}

// The three plain targets get a verb for the mode in front: area reads "Record: Drag over what to
// record (A)" in video mode. The others have descriptions that stand by themselves, so scrolling
// just gets its " (R)" at the end.
QString CaptureBarView::helpText(const Target& target, CaptureMode mode) {
    const QString tail = target.description + QStringLiteral(" (") + target.key + QLatin1Char(')');
    if (target.id == QStringLiteral("area") || target.id == QStringLiteral("window") || target.id == QStringLiteral("screen"))
        return (mode == CaptureMode::video ? QStringLiteral("Record: ") : QStringLiteral("Capture: ")) + tail;
    return tail;
}

// Decides from its arguments alone and changes nothing; `perform` carries the answer out. It goes
// by the typed text and not the key code, so the letters follow the keyboard layout.
CaptureBarView::KeyAction CaptureBarView::keyAction(const QString& text, Qt::KeyboardModifiers modifiers, CaptureMode mode,
                                                    bool hasLastArea, const QList<CaptureMode>& offered) {
    // Leaves shortcuts such as Ctrl+A alone. Shift is allowed, and the lower-casing below makes
    // Shift and Caps Lock harmless.
    if (modifiers & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier))
        return KeyAction::none;
    const QString key = text.toLower();
    if (key == QStringLiteral("1") && offered.contains(CaptureMode::screenshot))
        return KeyAction::screenshotMode;
    if (key == QStringLiteral("2") && offered.contains(CaptureMode::video))
        return KeyAction::videoMode;
    if (key == QStringLiteral("3") && offered.contains(CaptureMode::text))
        return KeyAction::textMode;
    // A stands for the first target in each mode, and in text mode that is the text selection. A
    // mode that isn't offered has already let its digit fall through to the end.
    if (key == QStringLiteral("a"))
        return mode == CaptureMode::text ? KeyAction::text : KeyAction::area;
    // Text mode has a single target, so W, S, L and R must do nothing there.
    if (mode == CaptureMode::text)
        return KeyAction::none;
    if (key == QStringLiteral("w"))
        return KeyAction::window;
    if (key == QStringLiteral("s"))
        return KeyAction::screen;
    // Without a remembered area L isn't a key of the bar and goes on to the panel.
    if (key == QStringLiteral("l") && hasLastArea)
        return KeyAction::lastArea;
    if (key == QStringLiteral("r") && mode == CaptureMode::screenshot)
        return KeyAction::scrolling;
    return KeyAction::none;
}

// Zero or less means no wait and shows the plain word; 5 gives "5 s".
QString CaptureBarView::timerTitle(int timer) {
    return timer < 1 ? QStringLiteral("Timer") : QStringLiteral("%1 s").arg(timer);
}

// A mode that isn't offered is replaced by screenshot before anything is built, because `rebuild`
// reads `m_mode` for the targets, the tints and the extras.
CaptureBarView::CaptureBarView(CaptureCoordinator& coordinator, CaptureMode mode, QWidget* parent)
    : QWidget(parent)
    , m_coordinator(coordinator)
    , m_mode(CaptureCoordinator::offeredModes().contains(mode) ? mode : CaptureMode::screenshot) {
    // The focus is always on one of the bar's controls, so a reader names what the keys act on; the
    // letters reach the bar from any of them.
    setFocusPolicy(Qt::NoFocus);
    rebuild();
    // A changed preference or shortcut updates the existing controls and doesn't rebuild them, so
    // the focus and any open menu stay. With the bar as receiver, Qt drops the connections when
    // the bar is destroyed.
    connect(&m_coordinator, &CaptureCoordinator::preferencesChanged, this, &CaptureBarView::refresh);
    connect(&m_coordinator, &CaptureCoordinator::shortcutsChanged, this, &CaptureBarView::refresh);
}

void CaptureBarView::rebuild() {
    // A segment's click rebuilds the bar: the old controls go once that click has returned. The focus,
    // when the bar had it, goes to the new chosen mode.
    QWidget* focused = QApplication::focusWidget();
    // Read before the old controls are hidden, since hiding the focused one takes the focus away
    // from it.
    const bool hadFocus = focused && isAncestorOf(focused);
    // Qt refuses a second layout on a widget that has one, so the old one must go before the new
    // row is made. Deleting a layout leaves its widgets alive; the loop below deals with them.
    delete layout();
    // Direct children are enough: the segments go with their host widget. Menus are widgets too,
    // so the old timer, options and camera menus are removed here as well.
    for (QWidget* old : findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly)) {
        old->hide();
        old->deleteLater();
    }
    // These lists hold plain pointers to controls now waiting for deletion, so they are emptied
    // before `refresh`, `firstControl` or `paintEvent` can reach them.
    m_modeButtons.clear();
    m_targetButtons.clear();
    m_extras.clear();
    m_cameraChooser = nullptr;
    // Stays null outside video mode, which is how `fillCameraMenu` and a late camera answer know
    // there is no menu to fill.
    m_cameraMenu = nullptr;
    m_cameras.clear();
    m_timerMenu = new QMenu(this);
    m_optionsMenu = new QMenu(this);
    // The options are filled anew at each opening, so they show the current preferences without
    // any work in `refresh`.
    connect(m_optionsMenu, &QMenu::aboutToShow, this, &CaptureBarView::fillOptions);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(14, 10, 14, 10);
    row->setSpacing(12);
    const QList<CaptureMode> offered = CaptureCoordinator::offeredModes();
    // One mode alone needs no picker.
    if (offered.size() > 1) {
        // The shared host gives the segments the common parent their exclusive group needs, and
        // gives `paintEvent` the rectangle for the well behind them.
        auto* segments = new QWidget;
        auto* segmentRow = new QHBoxLayout(segments);
        segmentRow->setContentsMargins(3, 3, 3, 3);
        segmentRow->setSpacing(2);
        int number = 1;
        for (const CaptureMode mode : offered) {
            auto* segment = new BarButton(modeSymbol(mode), modeTitle(mode), QSize(70, 48));
            segment->symbolPixels = 15;
            segment->titlePixels = 10.5;
            segment->titleWeight = QFont::DemiBold;
            segment->makeSegment(mode == m_mode);
            segment->m_dimmed = mode != m_mode;
            if (mode == CaptureMode::video)
                segment->tint = barRecordTint();
            segment->setToolTip(modeTitle(mode) + QStringLiteral(" (%1)").arg(number++));
            segment->setAccessibleName(modeTitle(mode));
            // The mode is captured by value because the loop variable is gone by the time of the
            // click. A click on the chosen segment ends in `setMode`, which returns at once.
            connect(segment, &QAbstractButton::clicked, this, [this, mode] { setMode(mode); });
            segmentRow->addWidget(segment);
            m_modeButtons.append(segment);
        }
        row->addWidget(segments);
        row->addWidget(divider());
    }
    auto* targetsRow = new QHBoxLayout;
    targetsRow->setSpacing(4);
    for (const Target& target : targets(m_mode, hasLastArea())) {
        auto* button = new BarButton(target.symbol, target.title, QSize(target.id == QStringLiteral("text") ? 96 : 72, 54));
        button->key = target.key;
        if (m_mode == CaptureMode::video)
            button->tint = barRecordTint();
        button->setToolTip(helpText(target, m_mode));
        button->setAccessibleName(target.title);
        button->setObjectName(QStringLiteral("captureBar_") + target.id);
        const QString id = target.id;
        connect(button, &QAbstractButton::clicked, this, [this, id] {
            // An id not named here counts as area, so a new target must be added to this chain or
            // it would start an area capture.
            perform(id == QStringLiteral("window")    ? KeyAction::window
                    : id == QStringLiteral("screen")  ? KeyAction::screen
                    : id == QStringLiteral("scrolling") ? KeyAction::scrolling
                    : id == QStringLiteral("text")    ? KeyAction::text
                    : id == QStringLiteral("last")    ? KeyAction::lastArea
                                                      : KeyAction::area);
        });
        targetsRow->addWidget(button);
        m_targetButtons.append(button);
    }
    // The target buttons get the bar as their parent here: `targetsRow` belonged to no widget
    // while it was being filled.
    row->addLayout(targetsRow);
    if (m_mode != CaptureMode::text) {
        row->addWidget(divider());
        auto* timer = new BarButton(QStringLiteral("timer"), QString(), QSize(52, 54));
        timer->symbolPixels = 17;
        timer->setToolTip(QStringLiteral("Wait before capturing"));
        timer->setAccessibleName(QStringLiteral("Timer"));
        // `popup` returns at once and leaves the menu open under the button's lower left corner.
        connect(timer, &QAbstractButton::clicked, this, [this, timer] {
            m_timerMenu->popup(timer->mapToGlobal(QPoint(0, timer->height())));
        });
        // The seconds are kept as each action's data, which `refresh` compares with the preference
        // to place the tick. Zero is the "No Timer" row.
        for (const int seconds : {0, 3, 5, 10}) {
            QAction* action = m_timerMenu->addAction(seconds == 0 ? QStringLiteral("No Timer") : QStringLiteral("%1 Seconds").arg(seconds));
            action->setCheckable(true);
            action->setData(seconds);
            connect(action, &QAction::triggered, this, [this, seconds] {
                m_coordinator.updatePreferences([seconds](CapturePreferences& p) { p.timer = seconds; });
            });
        }
        m_timer = timer;
        row->addWidget(timer);
    } else {
        // The old timer button is on its way to deletion, so the pointer must not survive into
        // text mode; `refresh` tests it before use.
        m_timer = nullptr;
    }
    if (m_mode == CaptureMode::video) {
        row->addWidget(divider());
        auto* extras = new QHBoxLayout;
        extras->setSpacing(4);
        for (auto* extra : {new BarSwitch(QStringLiteral("Microphone"), QStringLiteral("mic.fill"), QStringLiteral("mic.slash"),
                                          &CapturePreferences::microphone),
                            new BarSwitch(QStringLiteral("Desktop sound"), QStringLiteral("speaker.wave.2.fill"),
                                          QStringLiteral("speaker.slash"), &CapturePreferences::systemAudio),
                            new BarSwitch(QStringLiteral("Camera bubble"), QStringLiteral("person.crop.circle.fill"),
                                          QStringLiteral("person.crop.circle"), &CapturePreferences::cameraBubble),
                            new BarSwitch(QStringLiteral("Show clicks"), QStringLiteral("cursorarrow.click.2"),
                                          QStringLiteral("cursorarrow"), &CapturePreferences::showsClicks)}) {
            const auto field = extra->field;
            connect(extra, &QAbstractButton::clicked, this, [this, field] {
                // The flip comes first because the test below reads the new value. Switched on
                // with no bubble showing, the two differ and the bubble is toggled; when they
                // already agree, toggling would undo the wish. While the recording panel exists,
                // this handler leaves the bubble alone.
                m_coordinator.updatePreferences([field](CapturePreferences& p) { p.*field = !(p.*field); });
                // Outside a recording the switch shows the bubble at once, so the user sees the camera
                // before recording with it (or is told why it can't show).
                if (field == &CapturePreferences::cameraBubble && !m_coordinator.hudPanel()
                    && m_coordinator.cameraBubbleShown() != m_coordinator.preferences().cameraBubble)
                    m_coordinator.toggleCameraBubble();
            });
            extras->addWidget(extra);
            m_extras.append(extra);
            if (field == &CapturePreferences::cameraBubble) {
                auto* chooser = new BarButton(QStringLiteral("chevron.down"), QString(), QSize(16, 30));
                chooser->symbolPixels = 9;
                chooser->setToolTip(QStringLiteral("Choose the bubble's camera"));
                chooser->setAccessibleName(QStringLiteral("Choose the camera for the bubble"));
                m_cameraMenu = new QMenu(this);
                connect(chooser, &QAbstractButton::clicked, this, [this, chooser] {
                    m_cameraMenu->popup(chooser->mapToGlobal(QPoint(0, chooser->height())));
                });
                m_cameraChooser = chooser;
                extras->addWidget(chooser);
                // Gives the menu its rows before the cameras are known. The list was just emptied,
                // so until the answer comes it shows the disabled "No camera found" row.
                fillCameraMenu();
                // Read each time the chooser comes on screen; a camera plugged in meanwhile shows next time.
                QPointer<CaptureBarView> self(this);
                // The answer may come after the bar is gone or has left video mode. The guarded
                // pointer covers the first case and the null menu the second.
                m_coordinator.cameraBubble().loadCameras([self](CaptureCameraBubble::Cameras cameras) {
                    if (!self || !self->m_cameraMenu)
                        return;
                    self->m_cameras = cameras.choices;
                    self->m_defaultCamera = cameras.defaultID;
                    self->fillCameraMenu();
                });
            }
        }
        row->addLayout(extras);
    }
    auto* options = new BarButton(QStringLiteral("ellipsis"), QString(), QSize(30, 30));
    options->round = true;
    options->symbolPixels = 14;
    options->setToolTip(QStringLiteral("Options"));
    options->setAccessibleName(QStringLiteral("Capture options"));
    connect(options, &QAbstractButton::clicked, this, [this, options] {
        m_optionsMenu->popup(options->mapToGlobal(QPoint(0, options->height())));
    });
    m_options = options;
    row->addWidget(options);
    auto* close = new BarButton(QStringLiteral("xmark"), QString(), QSize(28, 28));
    close->round = true;
    close->symbolPixels = 12;
    close->setToolTip(QStringLiteral("Close (Esc)"));
    close->setAccessibleName(QStringLiteral("Close the capture bar"));
    connect(close, &QAbstractButton::clicked, &m_coordinator, &CaptureCoordinator::closeBar);
    m_close = close;
    row->addWidget(close);
    // Comes before `adjustSize` because it sets the timer's title, which counts in that button's
    // width.
    refresh();
    adjustSize();
    if (hadFocus)
        firstControl()->setFocus(Qt::OtherFocusReason);
}

// Where the keyboard starts: the chosen mode, else the first target when a single mode leaves no
// segments, else the close button.
QAbstractButton* CaptureBarView::firstControl() const {
    for (QAbstractButton* segment : m_modeButtons)
        if (segment->isChecked())
            return segment;
    return m_targetButtons.isEmpty() ? m_close : m_targetButtons.first();
}

// Carries values one way, from the preferences to the controls, so it may run at any time after
// `rebuild` and as often as needed.
void CaptureBarView::refresh() {
    const CapturePreferences& preferences = m_coordinator.preferences();
    if (m_timer) {
        // The cast holds because `rebuild` stores nothing but a `BarButton` in `m_timer`; the cast
        // to `BarSwitch` below relies on `m_extras` in the same way.
        auto* timer = static_cast<BarButton*>(m_timer);
        timer->setText(timerTitle(preferences.timer));
        timer->m_dimmed = preferences.timer < 1;
        // With 5 seconds set the button reads "5 s" in the mode's colour. With none, the tint has
        // to be cleared too, or the hover would keep the colour of the last timer.
        if (preferences.timer >= 1)
            timer->tint = m_mode == CaptureMode::video ? barRecordTint() : barAccent();
        else
            timer->tint.reset();
        timer->update();
        // `setChecked` doesn't emit `triggered`, so placing the tick can't write the preference
        // again and start a loop.
        for (QAction* action : m_timerMenu->actions())
            action->setChecked(action->data().toInt() == preferences.timer);
    }
    for (QAbstractButton* extra : m_extras) {
        auto* shown = static_cast<BarSwitch*>(extra);
        shown->show(preferences.*(shown->field));
    }
    fillCameraMenu();
}

void CaptureBarView::fillCameraMenu() {
    if (!m_cameraMenu)
        return;
    // Also deletes the old rows, and their connections with them, so repeated filling adds no
    // duplicates.
    m_cameraMenu->clear();
    m_cameraMenu->addSection(QStringLiteral("Camera in the bubble"));
    const auto& chosen = m_coordinator.preferences().bubbleCameraID;
    // The user's choice comes first, then the default camera. If nothing is chosen and the default
    // is the second camera, the second row is ticked; a chosen camera that isn't in the list
    // leaves no row ticked.
    const std::optional<QString> marked = chosen ? chosen : m_defaultCamera;
    for (const CaptureCameraBubble::Choice& camera : m_cameras) {
        QAction* row = m_cameraMenu->addAction(camera.name);
        row->setCheckable(true);
        row->setChecked(marked && *marked == camera.id);
        row->setData(camera.id);
        // The id is copied, since `camera` refers into `m_cameras`, which a later answer replaces.
        connect(row, &QAction::triggered, this, [this, id = camera.id] { m_coordinator.chooseBubbleCamera(id); });
    }
    // The disabled rows here and below are plain text inside the menu and can't be chosen.
    if (m_cameras.isEmpty())
        m_cameraMenu->addAction(QStringLiteral("No camera found"))->setEnabled(false);
    m_cameraMenu->addSeparator();
    m_cameraMenu->addAction(QStringLiteral("The bubble is part of screen and area recordings."))->setEnabled(false);
    m_cameraMenu->addAction(QStringLiteral("Drag it anywhere while you record."))->setEnabled(false);
}

void CaptureBarView::fillOptions() {
    m_optionsMenu->clear();
    const CapturePreferences& preferences = m_coordinator.preferences();
    // Adds a row bound to one yes-or-no preference. The action has already changed its own tick
    // when it fires, so the handler stores `checked` and doesn't flip the preference, unlike the
    // extras, which don't check themselves.
    const auto toggle = [this](const QString& title, bool on, bool CapturePreferences::*field) {
        QAction* action = m_optionsMenu->addAction(title);
        action->setCheckable(true);
        action->setChecked(on);
        connect(action, &QAction::triggered, this, [this, field](bool checked) {
            m_coordinator.updatePreferences([field, checked](CapturePreferences& p) { p.*field = checked; });
        });
    };
    toggle(QStringLiteral("Show the Pointer in Screenshots"), preferences.showsCursor, &CapturePreferences::showsCursor);
    toggle(QStringLiteral("Copy Each Screenshot"), preferences.copiesScreenshots, &CapturePreferences::copiesScreenshots);
    toggle(QStringLiteral("Open Screenshots in the Editor"), preferences.opensEditor, &CapturePreferences::opensEditor);
    m_optionsMenu->addSeparator();
    QMenu* quality = m_optionsMenu->addMenu(QStringLiteral("Video Quality"));
    for (const auto& [title, value] : {std::pair{QStringLiteral("Sharp (full resolution)"), CaptureVideoQuality::high},
                                       std::pair{QStringLiteral("Compatible (up to 1080p)"), CaptureVideoQuality::standard}}) {
        QAction* action = quality->addAction(title);
        action->setCheckable(true);
        // The two rows aren't an exclusive group: the tick is right because the menu is filled
        // again before it next opens.
        action->setChecked(preferences.videoQuality == value);
        connect(action, &QAction::triggered, this, [this, value] {
            m_coordinator.updatePreferences([value](CapturePreferences& p) { p.videoQuality = value; });
        });
    }
    QMenu* frameRate = m_optionsMenu->addMenu(QStringLiteral("Frame Rate"));
    for (const auto& [title, value] : {std::pair{QStringLiteral("60 fps, smooth"), 60}, std::pair{QStringLiteral("30 fps, smaller files"), 30}}) {
        QAction* action = frameRate->addAction(title);
        action->setCheckable(true);
        // A stored rate other than 60 or 30 leaves both rows without a tick.
        action->setChecked(preferences.framesPerSecond == value);
        connect(action, &QAction::triggered, this, [this, value] {
            m_coordinator.updatePreferences([value](CapturePreferences& p) { p.framesPerSecond = value; });
        });
    }
    toggle(QStringLiteral("Show TALVORN in Videos"), preferences.showsTalvorn, &CapturePreferences::showsTalvorn);
    m_optionsMenu->addSeparator();
    // The hint appears only while the bar has a shortcut; otherwise the sentence would have no key
    // to name.
    if (m_coordinator.shortcuts().contains(CaptureShortcutAction::bar)) {
        QAction* hint = m_optionsMenu->addAction(QStringLiteral("Open this bar anywhere with ") +
                                                 m_coordinator.shortcuts().value(CaptureShortcutAction::bar).displayText());
        hint->setEnabled(false);
    }
    connect(m_optionsMenu->addAction(QStringLiteral("Open the Captures Folder")), &QAction::triggered, this, [this] {
        // The folder is made sure of before the desktop is asked to show it. The result is
        // dropped, so the request to open goes out either way.
        CaptureLibrary& library = m_coordinator.library();
        (void)library.ensureFolder();
        QDesktopServices::openUrl(QUrl::fromLocalFile(library.folder()));
    });
    connect(m_optionsMenu->addAction(QStringLiteral("Open Capture in TALVORN")), &QAction::triggered, this, [this] {
        // Taken into a local first, so the lines after `closeBar()` no longer read this bar's
        // members, even if closing destroys it.
        CaptureCoordinator& coordinator = m_coordinator;
        coordinator.closeBar();
        if (coordinator.showCapturePage)
            coordinator.showCapturePage();
    });
}

// Returning early for the current mode avoids a needless rebuild. `m_mode` must change before
// `rebuild`, which builds from it; the coordinator is told as well, so it knows the last mode.
void CaptureBarView::setMode(CaptureMode mode) {
    if (mode == m_mode || !CaptureCoordinator::offeredModes().contains(mode))
        return;
    m_mode = mode;
    m_coordinator.setLastMode(mode);
    rebuild();
}

// The result says whether the action was taken. `keyPressEvent` uses it to keep the key or pass it
// on; the buttons have no use for it. Choosing the current mode again still counts as taken.
bool CaptureBarView::perform(KeyAction action) {
    switch (action) {
    case KeyAction::none:
        return false;
    case KeyAction::screenshotMode:
        setMode(CaptureMode::screenshot);
        return true;
    case KeyAction::videoMode:
        setMode(CaptureMode::video);
        return true;
    case KeyAction::textMode:
        setMode(CaptureMode::text);
        return true;
    case KeyAction::area:
        m_coordinator.beginCapture(m_mode, CaptureTarget::area);
        return true;
    case KeyAction::window:
        m_coordinator.beginCapture(m_mode, CaptureTarget::window);
        return true;
    case KeyAction::screen:
        m_coordinator.beginCapture(m_mode, CaptureTarget::screen);
        return true;
    case KeyAction::text:
        m_coordinator.beginCapture(CaptureMode::text, CaptureTarget::area);
        return true;
    case KeyAction::lastArea: {
        // The same area on its display again, without a selection.
        const std::optional<CaptureSelection> last = m_coordinator.overlay().rememberedArea();
        // Asked again at the moment of use, because the button reflects the answer at the last
        // `rebuild` and the area may be gone since.
        if (!last)
            return false;
        m_coordinator.beginCapture(m_mode, CaptureTarget::area, last);
        return true;
    }
    case KeyAction::scrolling:
        m_coordinator.beginScrollingCapture();
        return true;
    }
    return false;
}

// Asks the overlay afresh at each call, so the L key follows the current state even when the
// buttons were built earlier.
bool CaptureBarView::hasLastArea() const { return m_coordinator.overlay().rememberedArea().has_value(); }

// A key that the focused button doesn't use is ignored there, and Qt then hands it up through the
// parents to the bar.
void CaptureBarView::keyPressEvent(QKeyEvent* event) {
    // The bar's own keys, on the first press and on auto-repeat alike; anything else goes on to the
    // panel (Escape closes it).
    if (perform(keyAction(event->text(), event->modifiers(), m_mode, hasLastArea(), CaptureCoordinator::offeredModes()))) {
        event->accept();
        return;
    }
    // Lets Qt pass the key to the parent; accepting it here would keep Escape from the panel.
    event->ignore();
}

// The bar itself takes no focus, so without this its letter keys would have no focused control to
// arrive through when it appears.
void CaptureBarView::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    firstControl()->setFocus(Qt::ActiveWindowFocusReason);
}

// A parent paints before its children, so the well ends up behind the segments.
void CaptureBarView::paintEvent(QPaintEvent*) {
    // The mode segments' well; the panel draws the bar's body.
    if (m_modeButtons.isEmpty())
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QColor well = V3Palette::track().resolve(KitEnvironment::appearance(this));
    well.setAlphaF(0.7);
    // The segments' rectangles are relative to their host, while this painter works in the bar's
    // coordinates. The host's own geometry is in those coordinates and includes its margin of 3,
    // so it replaces the union.
    QRect segments = m_modeButtons.first()->geometry().united(m_modeButtons.last()->geometry());
    if (QWidget* host = m_modeButtons.first()->parentWidget())
        segments = host->geometry();
    painter.setPen(Qt::NoPen);
    painter.setBrush(well);
    painter.drawRoundedRect(QRectF(segments), 14, 14);
}

} // namespace talvorn
