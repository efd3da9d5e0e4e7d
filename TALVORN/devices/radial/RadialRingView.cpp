/*
 * Paints a ring of slices with a centre button, hit-tests mouse releases on it, describes it to
 * screen readers and shows it in a frameless window that takes no focus. State flows one way: the
 * controller's signals make the panel copy state and preferences into the ring as one set of
 * values, from which painting, hit testing and accessible items are all worked out. Input flows
 * back through the ring's callbacks, which the panel ties to the controller. The painted shapes
 * and the hit test share radii, insets and angles, so a layout change has to be made in both.
 * Opening needs a fixed order: geometry, values, window shape, first animation frame, then
 * showing.
 */
#include "TALVORN/devices/radial/RadialRingView.h"

#include "TALVORN/devices/devicepages/DevicePageColors.h"
#include "TALVORN/devices/radial/RadialController.h"
#include "TALVORN/kit/KitAnnouncement.h"
#include "TALVORN/kit/KitDrawnItems.h"
#include "TALVORN/kit/KitEnvironment.h"
#include "TALVORN/kit/KitSymbols.h"
#include "TALVORN/kit/V3Palette.h"
#include "platform/appearance/Appearance.h"
#include "platform/overlay/OverlayWindowing.h"

#include <QAccessible>
#include <QFontMetricsF>
#include <QMouseEvent>
#include <QPainter>
#include <QVBoxLayout>
#include <cmath>
#include <mutex>
#include <numbers>

namespace talvorn {

namespace {

using DevicePageColors::withAlpha;

// Taken off both sides of a slice, so two neighbours lie twice this apart. With 8 slices, a 45°
// sector keeps 42.6° of fill.
constexpr double gapDegrees = 1.2;

double radians(double degrees) { return degrees * std::numbers::pi / 180.0; }

// Degrees start at the positive x axis. Because y grows downwards on screen, larger angles turn
// clockwise: -90 is the top, 0 the right and 90 the bottom.
QPointF onCircle(QPointF centre, double radius, double degrees) {
    return centre + QPointF(radius * std::cos(radians(degrees)), radius * std::sin(radians(degrees)));
}

QRectF circle(QPointF centre, double radius) {
    return QRectF(centre.x() - radius, centre.y() - radius, 2 * radius, 2 * radius);
}

} // namespace

// MARK: geometry

QPainterPath RadialRingGeometry::slice(int index, int count, double inner, double outer, QPointF centre) {
    QPainterPath path;
    if (count <= 0)
        return path;
    // A lone slice is a full band without gaps or insets: the odd-even rule leaves the inner
    // circle unfilled. The general path below would cut it open at the bottom, since its start and
    // end would stop 2.4° short of meeting.
    if (count == 1) {
        path.addEllipse(circle(centre, outer));
        path.addEllipse(circle(centre, inner));
        path.setFillRule(Qt::OddEvenFill);
        return path;
    }
    // Slice 0 is centred on the top, not started there. For index 0 of 4 the width is 90 and the
    // middle -90, so the fill runs from -133.8 to -46.2.
    const double width = 360.0 / count;
    const double middle = index * width - 90;
    const double start = middle - width / 2 + gapDegrees;
    const double end = middle + width / 2 - gapDegrees;
    // Angles grow clockwise on screen; Qt's arcs count them the other way.
    path.moveTo(onCircle(centre, outer - 4, start));
    // Both the start angle and the sweep are negated to turn this file's clockwise degrees into
    // Qt's counter-clockwise ones. The arc begins where moveTo() left the pen, otherwise arcTo()
    // would add a connecting line.
    path.arcTo(circle(centre, outer - 4), -start, -(end - start));
    path.lineTo(onCircle(centre, inner + 2, end));
    // The inner arc runs back from end to start, so the outline closes without crossing itself.
    path.arcTo(circle(centre, inner + 2), -end, end - start);
    path.closeSubpath();
    return path;
}

QPainterPath RadialRingGeometry::divider(int index, int count, double inner, double outer, QPointF centre) {
    QPainterPath path;
    if (count < 2)
        return path;
    // Half a slice before the middle of slice `index`, which is the centre of the gap. For index 0
    // of 4 this is -135, between the end of slice 3 at -136.2 and the start of slice 0 at -133.8.
    const double angle = index * 360.0 / count - 90 - 180.0 / count;
    path.moveTo(onCircle(centre, inner + 4, angle));
    path.lineTo(onCircle(centre, outer - 8, angle));
    return path;
}

QPointF RadialRingGeometry::labelOffset(int index, int count, double radius) {
    // Halfway between hub and rim, then 4 px outwards: a radius of 140 gives 93.
    const double rho = (radius + hubRadius) / 2 + 4;
    // The lower bound of 1 keeps an empty ring from dividing by zero.
    const double angle = index * 360.0 / std::max(count, 1) - 90;
    return QPointF(rho * std::cos(radians(angle)), rho * std::sin(radians(angle)));
}

std::optional<int> RadialRingGeometry::sliceAt(int count, double radius, QPointF offset) {
    const double distance = std::hypot(offset.x(), offset.y());
    if (count <= 0)
        return std::nullopt;
    // Matches the full band that slice() draws for one slice: both edges count as hits and there
    // is no angle to check.
    if (count == 1)
        return distance >= hubRadius && distance <= radius ? std::optional(0) : std::nullopt;
    // The same insets as the arcs in slice(). With a radius of 140, hits lie between 40 and 136
    // from the centre.
    if (distance < hubRadius + 2 || distance > radius - 4)
        return std::nullopt;
    const double width = 360.0 / count;
    // Clockwise from the top, in [0, 360).
    double angle = std::atan2(offset.y(), offset.x()) * 180.0 / std::numbers::pi + 90;
    // atan2 plus 90 can be as low as -90, and fmod keeps the sign of its input, so a full turn is
    // added first.
    angle = std::fmod(angle + 360.0, 360.0);
    // Half a width is added because slice 0 lies on both sides of the top. With 4 slices, 350°
    // gives (350 + 45) / 90 = 4.39, floored to 4, and the remainder brings it back to slice 0.
    const int index = int(std::floor((angle + width / 2) / width)) % count;
    double fromMiddle = std::fabs(angle - index * width);
    // Takes the shorter way round the circle. In the 350° case the plain difference from slice 0
    // is 350, while the real distance is 10; without this step the left half of slice 0 would be
    // rejected as gap.
    fromMiddle = std::min(fromMiddle, 360.0 - fromMiddle);
    if (fromMiddle > width / 2 - gapDegrees)
        return std::nullopt;
    return index;
}

// MARK: the ring as a screen reader sees it

namespace {

// Qt asks installed factories about objects of other classes too, so a null result here leaves
// those to the next factory. The key is ignored and the cast decides.
QAccessibleInterface* ringAccessibleFactory(const QString&, QObject* object) {
    if (auto* ring = qobject_cast<RadialRing*>(object))
        return new KitDrawnItemsAccessible(ring, *ring, QAccessible::PopupMenu, QAccessible::MenuItem);
    return nullptr;
}

} // namespace

// MARK: the ring

RadialRing::RadialRing(QWidget* parent)
    : QWidget(parent) {
    // Before anything that announces a change: the first announcement makes the interface.
    static std::once_flag installed;
    // The factory list belongs to the process, so one installation serves all rings, and call_once
    // holds even if two are constructed at the same time.
    std::call_once(installed, [] { QAccessible::installFactory(&ringAccessibleFactory); });
    setObjectName(QStringLiteral("RadialRing"));
    setAccessibleName(QStringLiteral("Radial menu"));
    setAttribute(Qt::WA_TranslucentBackground);
}

void RadialRing::setValues(Values values) {
    // Has to be read before m_values is replaced, since the list is computed from it; otherwise
    // both lists handed to tellChanges() would be the same.
    const QList<Item> before = accessibleItems();
    m_values = std::move(values);
    update();
    KitDrawnItems::tellChanges(this, before, accessibleItems());
}

QList<KitDrawnItems::Item> RadialRing::accessibleItems() const {
    QList<Item> spots;
    const int count = int(m_values.items.size());
    const QPointF centre = QRectF(rect()).center();
    for (int i = 0; i < count; ++i) {
        const RadialItem& item = m_values.items[size_t(i)];
        const bool opensRing = item.children && !item.children->empty();
        // The reader gets the bounding rectangle of the slice's path in widget coordinates, so
        // rectangles of neighbouring slices may overlap although the slices do not.
        spots.append({item.title, opensRing ? QStringLiteral("Opens a smaller ring") : QString(),
                      RadialRingGeometry::slice(i, count, RadialRingGeometry::hubRadius, m_values.radius, centre).boundingRect(),
                      m_values.hovered == i});
    }
    const double middle = RadialRingGeometry::centreRadius;
    // Appended after the slices, so its index equals the number of slices: 3 in a ring of three, 0
    // in an empty one. activateAccessibleItem() depends on that position.
    spots.append({m_values.depth >= 1 ? QStringLiteral("Back") : QStringLiteral("Close"),
                  m_values.depth >= 1 ? QStringLiteral("Back to the outer ring") : QStringLiteral("Close the radial menu"),
                  QRectF(centre - QPointF(middle, middle), QSizeF(2 * middle, 2 * middle)), false});
    return spots;
}

// Indexes outside the list are ignored, as are presses while the matching callback is unset.
void RadialRing::activateAccessibleItem(int index) {
    if (index == int(m_values.items.size())) {
        if (middle)
            middle();
    } else if (index >= 0 && index < int(m_values.items.size()) && choose) {
        choose(index);
    }
}

void RadialRing::setAppearance(double progress) {
    // The panel's OutBack curve runs past 1 before it settles; those frames are held at full size
    // and opacity.
    m_progress = std::clamp(progress, 0.0, 1.0);
    update();
}

// Layers are painted from back to front: shadow, disc, slices with their labels, then the centre
// button over the hub.
void RadialRing::paintEvent(QPaintEvent*) {
    const platform::AppearanceState appearance = KitEnvironment::appearance(this);
    const bool dark = appearance.colorScheme == platform::ColorScheme::dark;
    const QColor primary = dark ? QColor(Qt::white) : QColor(Qt::black);
    const QColor secondary = withAlpha(primary, 0.6);
    const QColor accent = V3Palette::accent().resolve(appearance);
    const double radius = m_values.radius;
    const QPointF centre = QRectF(rect()).center();
    const int count = int(m_values.items.size());

    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setOpacity(m_progress);
    // Grows from 0.82 about the centre as it fades in.
    const double scale = 0.82 + 0.18 * m_progress;
    // Moves the origin to the centre, scales, and moves it back; scaling alone would pull the ring
    // towards the widget's top left corner. At progress 0.5 the factor is 0.91.
    painter.translate(centre);
    painter.scale(scale, scale);
    painter.translate(-centre);

    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(0, 0, 0, 64));
    // Shifted 8 px down so that it shows below the disc. The widget needs at least radius + 8 px
    // under its centre, or the shadow is cut off.
    painter.drawEllipse(circle(centre + QPointF(0, 8), radius));
    const QColor disc = V3Palette::window().resolve(appearance);
    painter.setBrush(withAlpha(disc, appearance.reduceTransparency ? 1.0 : 0.94));
    painter.setPen(QPen(withAlpha(primary, 0.12), 0.5));
    // Half the pen's width is taken off the radius, so the outline's outer edge falls exactly on
    // it.
    painter.drawEllipse(circle(centre, radius - 0.25));

    for (int i = 0; i < count; ++i) {
        const RadialItem& item = m_values.items[size_t(i)];
        // An unset optional equals no index, so with neither value set no slice is lit.
        const bool lit = m_values.hovered == i || m_values.selected == i;
        if (lit) {
            painter.setPen(Qt::NoPen);
            painter.setBrush(m_values.accent ? withAlpha(accent, 0.9) : withAlpha(primary, 0.16));
            painter.drawPath(RadialRingGeometry::slice(i, count, RadialRingGeometry::hubRadius, radius, centre));
        }
        if (count >= 2) {
            painter.setBrush(Qt::NoBrush);
            painter.setPen(QPen(withAlpha(primary, 0.08), 1, Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin));
            painter.drawPath(RadialRingGeometry::divider(i, count, RadialRingGeometry::hubRadius, radius, centre));
        }
        // The label: icon, title and, for a slice with a smaller ring, an ellipsis mark.
        const bool white = lit && m_values.accent;
        const bool large = radius > 150;
        const double iconSize = large ? 26 : 22;
        // Fixed, not the desktop's text size: each title is fitted to its slice, whose size is the ring's
        // (the ring's own Size setting makes both larger); a screen reader reads every title whole.
        QFont titleFont = font();
        titleFont.setPixelSize(large ? 11 : 10);
        titleFont.setWeight(QFont::DemiBold);
        const QFontMetricsF metrics(titleFont);
        const double titleHeight = m_values.showsLabels ? metrics.height() + 3 : 0;
        const double markHeight = item.children ? 8 + 3 : 0;
        const QPointF labelCentre = centre + RadialRingGeometry::labelOffset(i, count, radius);
        // Centres the column of icon, title and mark on the label point. Each optional part adds
        // its own 3 px gap, so a missing one leaves no hole. The later advances of `top` must use
        // the same sizes, or the column drifts off centre.
        double top = labelCentre.y() - (iconSize + 4 + titleHeight + markHeight) / 2;
        const QRectF iconRect(labelCentre.x() - (iconSize + 4) / 2, top, iconSize + 4, iconSize + 4);
        if (const QIcon appIcon = iconOf(item); !appIcon.isNull())
            appIcon.paint(&painter, iconRect.toAlignedRect());
        else
            KitSymbols::paint(painter, iconRect, item.symbol.isEmpty() ? QStringLiteral("circle") : item.symbol,
                              iconSize * 0.8, white ? QColor(Qt::white) : primary);
        top += iconSize + 4 + 3;
        if (m_values.showsLabels) {
            // A radius of 140 allows 86.8 px. The title is shortened with the metrics of
            // titleFont, so the painter must have that same font set when it draws.
            const double limit = 0.62 * radius;
            painter.setFont(titleFont);
            painter.setPen(white ? QColor(Qt::white) : secondary);
            painter.drawText(QRectF(labelCentre.x() - limit / 2, top, limit, metrics.height()), Qt::AlignCenter,
                             metrics.elidedText(item.title, Qt::ElideRight, limit));
            top += metrics.height() + 3;
        }
        if (item.children)
            KitSymbols::paint(painter, QRectF(labelCentre.x() - 6, top, 12, 8), QStringLiteral("ellipsis"), 8,
                              white ? withAlpha(Qt::white, 0.8) : withAlpha(secondary, 0.7));
    }

    // The centre button: back in a smaller ring, else the lit slice's title, else close.
    painter.setPen(Qt::NoPen);
    painter.setBrush(withAlpha(V3Palette::surface().resolve(appearance), 0.98));
    painter.drawEllipse(circle(centre, RadialRingGeometry::centreRadius));
    const QRectF middle = circle(centre, RadialRingGeometry::centreRadius);
    if (m_values.depth >= 1) {
        KitSymbols::paint(painter, middle, QStringLiteral("chevron.backward"), 13, secondary);
    } else if (m_values.hovered && *m_values.hovered >= 0 && *m_values.hovered < count) {
        QFont centreFont = font();
        centreFont.setPixelSize(10);
        centreFont.setWeight(QFont::DemiBold);
        painter.setFont(centreFont);
        painter.setPen(primary);
        // The 6 px margins leave a 58 px square inside the 70 px button for the wrapped title. The
        // range check above keeps a hovered index that does not fit the current items from reading
        // past their end.
        painter.drawText(middle.adjusted(6, 6, -6, -6), Qt::AlignCenter | Qt::TextWordWrap,
                         m_values.items[size_t(*m_values.hovered)].title);
    } else {
        KitSymbols::paint(painter, middle, QStringLiteral("xmark"), 12, withAlpha(primary, 0.4));
    }
}

void RadialRing::mouseReleaseEvent(QMouseEvent* event) {
    const QPointF offset = event->position() - QRectF(rect()).center();
    // The centre is tested first, with the painted button's radius. Between it and the inner edge
    // of the slices lies a narrow band, 35 to 40 px from the centre when there are several slices,
    // where a release does nothing.
    if (std::hypot(offset.x(), offset.y()) <= RadialRingGeometry::centreRadius) {
        if (middle)
            middle();
        return;
    }
    if (const auto index = RadialRingGeometry::sliceAt(int(m_values.items.size()), m_values.radius, offset);
        index && choose)
        choose(*index);
}

// MARK: the panel

QIcon RadialRing::iconOf(const RadialItem& item) const {
    // A slice with several steps, or with one step of another kind, gives a null icon, which makes
    // paintEvent() fall back to the symbol.
    if (!applicationIcon || item.actions.size() != 1)
        return {};
    const auto* open = std::get_if<RadialAction::OpenApp>(&item.actions.front().value);
    if (!open || open->path.isEmpty())
        return {};
    return applicationIcon(open->path);
}

// The callbacks and slots below use the controller by reference, so it has to outlive the panel.
// The overlay may be null: compositing is then assumed and no shape is set.
RadialPanel::RadialPanel(RadialController& controller, platform::OverlayWindowing* overlay)
    : QWidget(nullptr, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint |
                           Qt::BypassWindowManagerHint | Qt::WindowDoesNotAcceptFocus | Qt::NoDropShadowWindowHint)
    , m_controller(controller)
    , m_overlay(overlay)
    , m_ring(new RadialRing(this)) {
    setObjectName(QStringLiteral("RadialPanel"));
    setWindowTitle(QStringLiteral("TALVORN radial menu"));
    setAttribute(Qt::WA_TranslucentBackground);
    setAttribute(Qt::WA_ShowWithoutActivating);
    setFocusPolicy(Qt::NoFocus);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_ring);
    m_ring->choose = [this](int index) { m_controller.choose(index); };
    m_ring->middle = [this] { m_controller.middle(); };
    m_ring->applicationIcon = [this](const QString& entry) { return m_controller.applicationIcon(entry); };
    connect(&m_controller, &RadialController::stateChanged, this, &RadialPanel::refresh);
    connect(&m_controller, &RadialController::preferencesChanged, this, &RadialPanel::refresh);
    m_appear.setStartValue(0.0);
    m_appear.setEndValue(1.0);
    m_appear.setEasingCurve(QEasingCurve::OutBack);
    connect(&m_appear, &QVariantAnimation::valueChanged, this,
            [this](const QVariant& value) { m_ring->setAppearance(value.toDouble()); });
    // Asking for the id creates the native window, so this comes after the flags and the
    // translucent background are set. applyShape(), which present() calls before show(), then
    // already has a window to work on.
    winId();
    if (m_overlay) {
        m_compositing = m_overlay->isCompositing();
        // The callback holds a QPointer, so a notice that arrives after the panel is gone does
        // nothing. Otherwise the shape is switched at once, even while the ring is open.
        m_compositingWatch = m_overlay->watchCompositing([self = QPointer(this)](bool compositing) {
            if (!self)
                return;
            self->m_compositing = compositing;
            self->applyShape();
        });
    }
}

RadialPanel::~RadialPanel() = default;

void RadialPanel::refresh() {
    const RadialState& state = m_controller.state();
    const RadialPreferences& preferences = m_controller.preferences();
    // The values are given by position and must follow the field order of RadialRing::Values. The
    // last one, `selected`, stays unset because slices light up here by hovering alone.
    m_ring->setValues({state.items, state.hovered, radialSizeRadius(preferences.size), preferences.showsLabels,
                       preferences.accentHover, state.depth, std::nullopt});
}

void RadialPanel::applyShape() {
    if (!m_overlay)
        return;
    if (m_compositing) {
        // With compositing the window is left without a shape, since one cut to the disc would
        // also cut off the shadow outside it.
        m_overlay->setBoundingShape(*this, std::nullopt);
        return;
    }
    // Without a compositing manager transparent pixels show black: only the disc is shown.
    const double radius = radialSizeRadius(m_controller.preferences().size);
    // Read from the current geometry, so present() must size the window before it calls this. A
    // radius of 140 gives an ellipse 280 px across.
    const QPoint centre = rect().center();
    m_overlay->setBoundingShape(
        *this, QRegion(QRect(centre.x() - int(radius), centre.y() - int(radius), int(2 * radius), int(2 * radius)),
                       QRegion::Ellipse));
}

void RadialPanel::present(QPointF centre, double half) {
    const int side = int(std::round(2 * half));
    // Position and side are rounded separately to whole pixels. A centre of (500, 400) with a half
    // of 160 gives a 320 px square at (340, 240).
    setGeometry(QRect(int(std::round(centre.x() - half)), int(std::round(centre.y() - half)), side, side));
    refresh();
    applyShape();
    const bool fast = m_controller.preferences().fastAnimation;
    // Stops a run that is still going from an earlier opening, so that it cannot overwrite the
    // starting progress set below.
    m_appear.stop();
    // Reduced motion wins over the fast setting and gives a duration of 0.
    m_appear.setDuration(KitEnvironment::appearance(this).reduceMotion ? 0 : fast ? 140 : 240);
    // Set before show(), so the first frame is already the invisible start and the full ring does
    // not flash up. With a duration of 0 the animation is not started at all, so the final state
    // is set here.
    m_ring->setAppearance(m_appear.duration() == 0 ? 1.0 : 0.0);
    show();
    // Override-redirect windows stack in the order they were mapped.
    raise();
    // The ring takes no focus from the window in front, so a reader hears of it only when told.
    // A ring worked from the keyboard opens with nothing selected (a release would run what is): the
    // reader is told where the arrows start instead.
    const std::vector<RadialItem>& items = m_controller.state().items;
    const int slices = int(items.size());
    QString told = QStringLiteral("Radial menu, %1 %2").arg(slices).arg(slices == 1 ? QStringLiteral("item") : QStringLiteral("items"));
    // The count is checked because front() on an empty list is undefined.
    if (m_controller.takesKeys() && slices > 0)
        told += QStringLiteral(", none selected. Right arrow selects %1.").arg(items.front().title);
    KitAnnouncement::announce(this, told);
    if (m_appear.duration() > 0)
        m_appear.start();
}

} // namespace talvorn
