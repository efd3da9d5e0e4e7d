/*
 * Draws one listed window from m_values and passes clicks, window commands and a screen reader's
 * press on to the callbacks its owner bound. State changes ask for a paint through redraw;
 * paintEvent then compares drawnKey with the pictures it keeps and calls draw only when neither
 * fits. Whatever draw reads must therefore be part of that key, or a stale picture stays on
 * screen. The window buttons are a child widget that setHovering makes as the pointer enters and
 * drops as it leaves. The accessible interface keeps nothing of its own and reads the selection
 * back from the card.
 */
#include "TALVORN/windows/switcher/SwitcherWindowCard.h"

#include "TALVORN/kit/KitAccessibleEvents.h"
#include "TALVORN/kit/KitFont.h"
#include "TALVORN/kit/KitSymbols.h"
#include "TALVORN/kit/KitSystemColors.h"
#include "TALVORN/windows/switcher/SwitcherWindowLights.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QApplication>
#include <QContextMenuEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <mutex>

namespace talvorn {

namespace {

// The light variant, like the other system colours used here, since the card is drawn on the light
// window background.
QColor accent() {
    return KitSystemColors::accent().light;
}

QColor secondary() {
    return KitSystemColors::secondaryLabel().light;
}

} // namespace

namespace {

// A card as a screen reader sees it: an item of the switcher's list, selected while the switcher's
// choice is on it, pressed as a click switches to its window.
class SwitcherCardAccessible final : public QAccessibleWidget {
public:
    explicit SwitcherCardAccessible(SwitcherWindowCard* card)
        : QAccessibleWidget(card, QAccessible::ListItem) {}
    // Focus is reported from the selection, not from the widget's keyboard focus, so a reader
    // follows the switcher's choice even though the card itself need not hold the focus.
    QAccessible::State state() const override {
        QAccessible::State state = QAccessibleWidget::state();
        const bool selected = static_cast<SwitcherWindowCard*>(widget())->isSelected();
        state.selectable = true;
        state.selected = selected;
        state.focusable = true;
        state.focused = selected;
        return state;
    }
    // The press comes first, ahead of whatever the base class offers, and doAction has to handle
    // each name added here.
    QStringList actionNames() const override { return QStringList{pressAction()} + QAccessibleWidget::actionNames(); }
    void doAction(const QString& name) override {
        if (name == pressAction())
            static_cast<SwitcherWindowCard*>(widget())->activate();
        else
            QAccessibleWidget::doAction(name);
    }
};

// Qt asks the installed factories about objects of other classes too, so anything but a card gets
// null and the search goes on elsewhere. An interface returned from here belongs to Qt, which
// deletes it.
QAccessibleInterface* cardAccessibleFactory(const QString&, QObject* object) {
    if (auto* card = qobject_cast<SwitcherWindowCard*>(object))
        return new SwitcherCardAccessible(card);
    return nullptr;
}

} // namespace

SwitcherWindowCard::SwitcherWindowCard(Values values, std::function<void(SwitcherWindowCommand)> command,
                                       std::function<void()> action, QWidget* parent)
    : QWidget(parent)
    , m_values(std::move(values))
    , m_command(std::move(command))
    , m_action(std::move(action)) {
    // Before anything that announces a change: the first announcement makes the interface.
    static std::once_flag installed;
    // Factories are global to the process, so only the first card installs this one; later cards
    // would otherwise add it again.
    std::call_once(installed, [] { QAccessible::installFactory(&cardAccessibleFactory); });
    setAttribute(Qt::WA_Hover);
    setMouseTracking(true);
    setCursor(Qt::PointingHandCursor);
    // The icon has to be looked up here: m_icon is still null, and setValues looks again only when
    // the window's application changes.
    describeWindow(true);
}

void SwitcherWindowCard::describeWindow(bool findIcon) {
    // A theme icon is looked up in the icon folders; a card given its window again keeps the one it has.
    if (findIcon) {
        // An ownPid of 0 means it was not given; without the second test a window whose processID
        // is also 0 would wrongly get TALVORN's icon. A null icon from the other branches is fine,
        // as paintIcon then draws a symbol.
        if (m_values.window.processID == m_values.ownPid && m_values.ownPid != 0)
            m_icon = QApplication::windowIcon();
        else if (!m_values.window.bundleID.isEmpty())
            m_icon = QIcon::fromTheme(m_values.window.bundleID);
        else
            m_icon = QIcon();
    }
    setToolTip(m_values.window.appName + QStringLiteral(" · ") + m_values.window.displayTitle());
    updateAccessibility();
}

void SwitcherWindowCard::setValues(Values values) {
    // A cache key identifies the image data without comparing pixels, so an equal picture loaded
    // separately counts as a change. 0 stands for no image.
    const auto imageKey = [](const Values& v) { return v.image ? v.image->cacheKey() : 0; };
    // Both names are references, and this one points into m_values, so every comparison with the
    // old window has to be made before the new values are moved in below.
    const SwitcherWindow& was = m_values.window;
    const SwitcherWindow& now = values.window;
    // These are the three values describeWindow chooses the icon from; another one used there must
    // be compared here as well.
    const bool sameIcon = now.bundleID == was.bundleID && now.processID == was.processID && values.ownPid == m_values.ownPid;
    // What the picture shows; the window's place in the lists and its recency are not drawn.
    const bool drawnAlike = sameIcon && now.title == was.title && now.appName == was.appName &&
                            now.isMinimized == was.isMinimized && now.isHidden == was.isHidden &&
                            imageKey(values) == imageKey(m_values) && values.selected == m_values.selected &&
                            values.presentation == m_values.presentation &&
                            values.previewHidden == m_values.previewHidden;
    // Compares every field, including those that are not drawn. A window that only gained a newer
    // recency is therefore not the same window, yet it is drawn alike: its buttons are made again,
    // but no paint is asked for on its account.
    const bool sameWindow = now == was;
    m_values = std::move(values);
    // The window buttons are made for one window as it was: a hovered card makes them again.
    if (!sameWindow && m_lights) {
        // Deletion waits for the event loop, so a call that began in one of these buttons does not
        // destroy it while its handler is still running. The pointer is cleared by hand because
        // QPointer would keep the old widget until then.
        m_lights->deleteLater();
        m_lights = nullptr;
        if (m_hovering) {
            // Cleared first, or setHovering would see no change and return before making the new
            // buttons.
            m_hovering = false;
            setHovering(true);
        }
    }
    if (sameWindow)
        return;
    describeWindow(!sameIcon);
    if (!drawnAlike)
        redraw();
}

// update() only schedules, and several requests before the next paint become one. Asking too often
// costs little, since an unchanged key just shows the kept pixmap again.
void SwitcherWindowCard::redraw() {
    update();
}

SwitcherWindowCard::DrawnKey SwitcherWindowCard::drawnKey() const {
    // The image counts only while it is shown, so a picture arriving for a minimised window leaves
    // the key as it was; showsPreview also guarantees that there is an image to dereference. Size
    // and ratio are included so that a resize, or a move to a screen with another scale, draws the
    // card again.
    return {
        .title = m_values.window.displayTitle(),
        .appName = m_values.window.appName,
        .minimized = m_values.window.isMinimized,
        .hidden = m_values.window.isHidden,
        .previewHidden = m_values.previewHidden,
        .selected = m_values.selected,
        .hovering = m_hovering,
        .presentation = m_values.presentation,
        .image = showsPreview() ? m_values.image->cacheKey() : 0,
        .icon = m_icon.cacheKey(),
        .size = size(),
        .ratio = devicePixelRatioF(),
    };
}

// The title falls back to the application's name, which is then read twice: a minimised window of
// "Files" without a title gives "Files, Files, minimized".
QString SwitcherWindowCard::accessibilityLabel(const SwitcherWindow& window, bool previewHidden) {
    QString label = window.appName + QStringLiteral(", ") + window.displayTitle();
    if (window.isMinimized)
        label += QStringLiteral(", minimized");
    if (previewHidden)
        label += QStringLiteral(", preview hidden");
    return label;
}

void SwitcherWindowCard::updateAccessibility() {
    setAccessibleName(accessibilityLabel(m_values.window, m_values.previewHidden));
    setAccessibleDescription(QStringLiteral("Activate this window"));
}

// Null while the pointer is elsewhere, so callers must check it.
SwitcherWindowLights* SwitcherWindowCard::lights() const {
    return m_lights.data();
}

void SwitcherWindowCard::setSelected(bool selected) {
    if (selected == m_values.selected)
        return;
    // Stored before tellSelection, which announces the stored value.
    m_values.selected = selected;
    redraw();
    // A session passes over the window in front on its way to its first choice before the panel shows.
    if (isVisible())
        tellSelection();
}

void SwitcherWindowCard::tellSelection() {
    // Leaves before building any event when no reader wants them; this runs for each change of the
    // selection on a visible card.
    if (!KitAccessibleEvents::wanted())
        return;
    // The flags name which states changed, not what they are now: both are set for a card losing
    // the selection too, and the reader learns the present value from the interface's state().
    QAccessible::State changed;
    changed.selected = true;
    changed.focused = true;
    QAccessibleStateChangeEvent told(this, changed);
    KitAccessibleEvents::send(told);
    // Only the card that gains the selection claims the focus; the one that loses it must not pull
    // the reader back.
    if (m_values.selected) {
        QAccessibleEvent focus(this, QAccessible::Focus);
        KitAccessibleEvents::send(focus);
    }
}

// Passing no image takes the preview away, and the next paint can then reuse the plain picture
// kept from before the preview came.
void SwitcherWindowCard::setImage(std::optional<QImage> image) {
    m_values.image = std::move(image);
    redraw();
}

// Drawing the preview, choosing the key and dereferencing the image all rest on this one test, so
// they cannot disagree about whether there is a picture.
bool SwitcherWindowCard::showsPreview() const {
    return m_values.presentation == SwitcherPresentation::thumbnails && m_values.image && !m_values.previewHidden &&
           !m_values.window.isMinimized;
}

// The first match wins: a minimised window of a hidden application says "Minimized". paintBadge
// tests the same conditions in the same order, and the two must change together because the list
// row reserves room by this text and then paints the mark. "Preview hidden" appears only where
// previews could be shown.
QString SwitcherWindowCard::badge() const {
    if (m_values.window.isMinimized)
        return QStringLiteral("Minimized");
    if (m_values.window.isHidden)
        return QStringLiteral("Hidden app");
    if (m_values.previewHidden && m_values.presentation == SwitcherPresentation::thumbnails)
        return QStringLiteral("Preview hidden");
    return {};
}

QList<std::pair<QString, bool>> SwitcherWindowCard::menuItems() const {
    const SwitcherWindow& w = m_values.window;
    // canMinimize enables both Minimize and Restore, as they share one place. Quit is off for
    // TALVORN's own windows, which are recognised by their process.
    return {
        {QStringLiteral("Activate"), true},
        {w.isMinimized ? QStringLiteral("Restore") : QStringLiteral("Minimize"), w.canMinimize},
        {w.isFullScreen ? QStringLiteral("Exit Full Screen") : QStringLiteral("Full Screen"), w.canFullScreen},
        {QString(), false},
        {QStringLiteral("Close Window"), w.canClose},
        {QStringLiteral("Quit ") + w.appName, w.processID != m_values.ownPid},
    };
}

void SwitcherWindowCard::paintIcon(QPainter& painter, const QRectF& area) const {
    if (!m_icon.isNull()) {
        // An icon may come back smaller than asked for or not square, so it is scaled to the area
        // with its proportions kept, and centred: a 32 by 32 result fills a 72 by 72 area, and a
        // 32 by 16 one becomes 72 by 36. The target is measured in logical units and the source
        // rectangle in the pixmap's own pixels, which differ on a scaled screen.
        const QPixmap pixmap = m_icon.pixmap(area.size().toSize(), devicePixelRatioF());
        if (!pixmap.isNull()) {
            const QSizeF size = pixmap.deviceIndependentSize().scaled(area.size(), Qt::KeepAspectRatio);
            painter.drawPixmap(QRectF(area.center() - QPointF(size.width() / 2, size.height() / 2), size),
                               pixmap, QRectF(pixmap.rect()));
            return;
        }
    }
    // Reached when there is no icon or it yields no pixmap. The symbol takes 80 percent of the
    // width, so 57.6 in an area of 72.
    KitSymbols::paint(painter, area, QStringLiteral("macwindow"), area.width() * 0.8, secondary());
}

void SwitcherWindowCard::paintBadge(QPainter& painter, const QPointF& topRight) const {
    // The point given is the badge's own top right corner, so the 18 by 18 circle extends to the
    // left and down from it.
    const QRectF circle(topRight.x() - 18, topRight.y(), 18, 18);
    if (m_values.window.isMinimized) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(KitSystemColors::orange().light);
        painter.drawEllipse(circle);
        KitSymbols::paint(painter, circle, QStringLiteral("minus"), 10, Qt::white);
    } else if (m_values.window.isHidden) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor(142, 142, 147));
        painter.drawEllipse(circle);
        KitSymbols::paint(painter, circle, QStringLiteral("eye.slash"), 10, Qt::white);
    } else if (m_values.previewHidden && m_values.presentation == SwitcherPresentation::thumbnails) {
        // The one badge without a disc behind it, hence the grey symbol instead of a white one.
        KitSymbols::paint(painter, circle, QStringLiteral("eye.slash"), 11, secondary());
    }
}

void SwitcherWindowCard::paintEvent(QPaintEvent*) {
    const DrawnKey key = drawnKey();
    if (!m_picture || m_picture->key != key) {
        // Taken when a preview goes away or the card returns to an earlier plain look: the kept
        // picture is shown without drawing anything.
        if (m_plainPicture && m_plainPicture->key == key) {
            m_picture = m_plainPicture;
        } else {
            // Sized in device pixels: a card of 200 by 160 at a ratio of 1.5 gets a pixmap of 300
            // by 240. With the ratio set on it, draw still works in the card's logical
            // coordinates.
            QPixmap pixmap((QSizeF(key.size) * key.ratio).toSize());
            pixmap.setDevicePixelRatio(key.ratio);
            // On the panel's own colour, so the picture has no alpha to blend at every paint.
            pixmap.fill(KitSystemColors::windowBackground().light);
            {
                // The inner block ends this painter before the pixmap is stored and shown, as a
                // pixmap should not be copied while it is being painted on.
                QPainter picture(&pixmap);
                draw(picture);
            }
            m_picture = Picture{key, pixmap};
            // Only a picture without a preview replaces the plain one, so it outlives any number
            // of preview changes.
            if (key.image == 0)
                m_plainPicture = m_picture;
        }
    }
    QPainter painter(this);
    painter.drawPixmap(0, 0, m_picture->pixmap);
}

// Works in the card's coordinates but paints on paintEvent's pixmap. A value newly read here needs
// a field in DrawnKey, or changing it will not show.
void SwitcherWindowCard::draw(QPainter& painter) {
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    // The selection's outline is 2 wide and reaches 1 beyond its path, so the path is inset by 1
    // to keep the outline from being cut off at the edge.
    const QRectF bounds = QRectF(rect()).adjusted(1, 1, -1, -1);
    QPainterPath shape;
    shape.addRoundedRect(bounds, 12, 12);
    if (m_values.selected) {
        QColor fill = accent();
        fill.setAlphaF(0.22f);
        painter.fillPath(shape, fill);
        painter.setPen(QPen(accent(), 2));
        painter.drawPath(shape);
    } else if (m_hovering) {
        painter.fillPath(shape, QColor(0, 0, 0, 18));
    }

    const SwitcherPresentation presentation = m_values.presentation;
    const double margin = presentation == SwitcherPresentation::list ? 8 : 7;
    const QRectF body = QRectF(rect()).adjusted(margin, margin, -margin, -margin);
    const QString title = m_values.window.displayTitle();
    painter.setPen(KitSystemColors::label().light);

    if (presentation == SwitcherPresentation::thumbnails) {
        // The caption's height of 20 and a gap of 7 are taken off the body. A card of 200 by 160
        // has a body of 186 by 146, so the well runs from y 7 to 126 and the caption from 133 to
        // 153, where the body ends.
        const QRectF well(body.left(), body.top(), body.width(), body.height() - 20 - 7);
        QPainterPath wellShape;
        wellShape.addRoundedRect(well, 8, 8);
        painter.fillPath(wellShape, QColor(0, 0, 0, 13));
        if (showsPreview()) {
            // At least 4 stay free on each side of the well. In a well of 186 by 119, an image of
            // 1600 by 900 is fitted to 178 by 111 and drawn at about 178 by 100.
            const QSizeF size = QSizeF(m_values.image->size()).scaled(well.size() - QSizeF(8, 8), Qt::KeepAspectRatio);
            const QRectF target(well.center() - QPointF(size.width() / 2, size.height() / 2), size);
            QPainterPath clip;
            clip.addRoundedRect(target, 6, 6);
            painter.fillPath(clip.translated(0, 1), QColor(0, 0, 0, 46));
            // The clip rounds the picture's corners; without the restore it would also cut off the
            // badge and the caption drawn afterwards.
            painter.save();
            painter.setClipPath(clip);
            painter.drawImage(target, *m_values.image);
            painter.restore();
        } else {
            paintIcon(painter, QRectF(well.center() - QPointF(36, 36), QSizeF(72, 72)));
        }
        paintBadge(painter, QPointF(well.right() - 5, well.top() + 5));
        const QRectF caption(body.left(), well.bottom() + 7, body.width(), 20);
        paintIcon(painter, QRectF(caption.left(), caption.top() + 1, 18, 18));
        painter.setFont(KitFont::make(12, QFont::Medium));
        // Set again because paintBadge can leave the painter without a pen, and text drawn without
        // one does not appear.
        painter.setPen(KitSystemColors::label().light);
        const QRectF text = caption.adjusted(24, 0, 0, 0);
        painter.drawText(text, Qt::AlignVCenter | Qt::AlignLeft,
                         painter.fontMetrics().elidedText(title, Qt::ElideRight, int(text.width())));
    } else if (presentation == SwitcherPresentation::icons) {
        const QRectF icon(body.center().x() - 32, body.top() + 4, 64, 64);
        paintIcon(painter, icon);
        paintBadge(painter, icon.topRight());
        painter.setFont(KitFont::make(11, QFont::Medium));
        const QRectF text(body.left(), icon.bottom() + 6, body.width(), body.bottom() - icon.bottom() - 6);
        painter.drawText(text, Qt::AlignHCenter | Qt::AlignTop,
                         painter.fontMetrics().elidedText(title, Qt::ElideRight, int(text.width())));
    } else {
        const QRectF icon(body.left(), body.center().y() - 11, 22, 22);
        paintIcon(painter, icon);
        painter.setFont(KitFont::make(12, QFont::Normal));
        // The name takes what it needs up to a third of the row, leaving the rest to the title. In
        // a row 400 wide the body is 384, so a longer name is elided at 128.
        const int appWidth = std::min(painter.fontMetrics().horizontalAdvance(m_values.window.appName),
                                      int(body.width() / 3));
        const bool hasBadge = !badge().isEmpty();
        const double badgeRoom = hasBadge ? 28 : 0;
        const QRectF app(body.right() - badgeRoom - appWidth, body.top(), appWidth, body.height());
        painter.setPen(secondary());
        painter.drawText(app, Qt::AlignVCenter | Qt::AlignRight,
                         painter.fontMetrics().elidedText(m_values.window.appName, Qt::ElideRight, appWidth));
        painter.setFont(KitFont::make(13, QFont::Medium));
        painter.setPen(KitSystemColors::label().light);
        // What is left between icon and name, less gaps of 10 and 8. In a row 400 wide with a
        // badge and a name of 90, the name starts at 274 and the icon ends at 30, so the title
        // gets 226 from x 40.
        const QRectF text(icon.right() + 10, body.top(), app.left() - 8 - icon.right() - 10, body.height());
        // In a very narrow row the width left can be negative, so the eliding width is held at 0.
        painter.drawText(text, Qt::AlignVCenter | Qt::AlignLeft,
                         painter.fontMetrics().elidedText(title, Qt::ElideRight, int(std::max(0.0, text.width()))));
        if (hasBadge)
            paintBadge(painter, QPointF(body.right(), body.center().y() - 9));
    }
}

void SwitcherWindowCard::setHovering(bool hovering) {
    if (hovering == m_hovering)
        return;
    m_hovering = hovering;
    if (hovering && !m_lights) {
        // The card is the parent, so the buttons cannot outlive the `this` they capture. m_command
        // is read when a button is used, not now, so a later setCommand also applies to buttons
        // already made.
        m_lights = new SwitcherWindowLights(
            m_values.window,
            [this](SwitcherWindowCommand command) {
                if (m_command)
                    m_command(command);
            },
            this);
        placeLights();
        // A child made after its parent is on screen stays hidden until it is shown; placing it
        // first avoids a jump.
        m_lights->show();
    } else if (!hovering && m_lights) {
        m_lights->deleteLater();
        m_lights = nullptr;
    }
    redraw();
}

void SwitcherWindowCard::placeLights() {
    if (!m_lights)
        return;
    // In the list the buttons end 40 from the right edge and are centred by height; in the other
    // presentations they sit at a fixed place in the top left corner.
    if (m_values.presentation == SwitcherPresentation::list)
        m_lights->move(width() - 40 - m_lights->width(), (height() - m_lights->height()) / 2);
    else
        m_lights->move(13, 13);
}

void SwitcherWindowCard::enterEvent(QEnterEvent*) {
    setHovering(true);
}

// Qt sends no leave event when the pointer moves onto a child, so the buttons do not vanish as the
// user reaches for them.
void SwitcherWindowCard::leaveEvent(QEvent*) {
    setHovering(false);
}

void SwitcherWindowCard::resizeEvent(QResizeEvent*) {
    // Needed for the list, where the position depends on the card's width and height.
    placeLights();
}

void SwitcherWindowCard::activate() {
    if (m_action)
        m_action();
}

void SwitcherWindowCard::mouseReleaseEvent(QMouseEvent* event) {
    // Acts on release and only inside the card, so dragging off before letting go cancels the
    // click.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && m_action)
        m_action();
}

void SwitcherWindowCard::contextMenuEvent(QContextMenuEvent* event) {
    // The card opens no menu itself; the receiver gets a screen position and can fill its menu
    // from menuItems.
    emit contextMenuRequested(event->globalPos());
}

} // namespace talvorn
