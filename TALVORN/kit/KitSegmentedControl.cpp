/*
 * Draws a row of titled segments and keeps one index as the selection, which clicks, arrow keys
 * and accessibility actions change through setCurrentIndex. Painting, hit testing, the size hint
 * and the accessible rectangles take their geometry from segmentRect, so they agree without a
 * stored layout. The accessible side is a group interface made by a factory that the first
 * constructed control installs; it creates one interface per segment on request, and these read
 * the control's live state. The number of titles is fixed at construction, which keeps the
 * selection and the segments' indexes meaningful.
 */
#include "TALVORN/kit/KitSegmentedControl.h"

#include "TALVORN/kit/KitFocusRing.h"
#include "TALVORN/kit/KitEnvironment.h"
#include "TALVORN/kit/KitShapes.h"
#include "TALVORN/kit/KitSystemColors.h"
#include "TALVORN/kit/V3Palette.h"
#include "platform/appearance/Appearance.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QFontMetricsF>
#include <QHash>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <cmath>
#include <mutex>

namespace talvorn {

namespace {

constexpr qreal segmentHeight = 24;
constexpr qreal segmentPadding = 12;
constexpr qreal wellInset = 2;
constexpr qreal wellRadius = 7;

// One segment as assistive technologies see it: a radio button of the group.
class SegmentAccessible final : public QAccessibleInterface, public QAccessibleActionInterface {
public:
    SegmentAccessible(KitSegmentedControl* control, int index)
        : m_control(control)
        , m_index(index) {}

    // The index comes range-checked from the group's child(), so only the upper bound is tested.
    // The control may already be gone, hence the null check first.
    bool isValid() const override { return m_control && m_index < m_control->titles().size(); }
    // A segment has no QObject behind it, so Qt cannot tie this interface to an object's lifetime;
    // the group deletes it by id instead.
    QObject* object() const override { return nullptr; }
    QWindow* window() const override {
        return m_control && m_control->window() ? m_control->window()->windowHandle() : nullptr;
    }
    QAccessibleInterface* parent() const override { return QAccessible::queryAccessibleInterface(m_control); }
    QAccessibleInterface* child(int) const override { return nullptr; }
    QAccessibleInterface* childAt(int, int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }
    QString text(QAccessible::Text t) const override {
        return isValid() && t == QAccessible::Name ? m_control->titles()[m_index] : QString();
    }
    void setText(QAccessible::Text, const QString&) override {}
    QRect rect() const override {
        if (!isValid())
            return {};
        // Rounded outwards to whole pixels, so the reported rectangle covers the whole fractional
        // segment.
        const QRect local = m_control->segmentRect(m_index).toAlignedRect();
        return QRect(m_control->mapToGlobal(local.topLeft()), local.size());
    }
    QAccessible::Role role() const override { return QAccessible::RadioButton; }
    QAccessible::State state() const override {
        QAccessible::State state;
        if (!isValid())
            return state;
        state.checkable = true;
        state.checked = m_index == m_control->currentIndex();
        state.focusable = true;
        // Keyboard focus belongs to the widget as a whole; it is reported on the checked segment,
        // where the arrow keys start from.
        state.focused = state.checked && m_control->hasFocus();
        state.disabled = !m_control->isEnabled();
        state.invisible = !m_control->isVisible();
        return state;
    }
    void* interface_cast(QAccessible::InterfaceType type) override {
        // The cast must come before the conversion to void*: with two base classes, the action
        // part lies at a different address from `this`.
        return type == QAccessible::ActionInterface ? static_cast<QAccessibleActionInterface*>(this)
                                                    : nullptr;
    }

    QStringList actionNames() const override { return {pressAction()}; }
    void doAction(const QString& name) override {
        // Choosing through setCurrentIndex gives the same repaint, announcements and signal as a
        // click.
        if (isValid() && m_control->isEnabled() && name == pressAction())
            m_control->setCurrentIndex(m_index);
    }
    QStringList keyBindingsForAction(const QString&) const override { return {}; }

private:
    QPointer<KitSegmentedControl> m_control;
    int m_index;
};

// The control as a group of its segments. Segment interfaces are registered once each and released
// with the control's interface.
class SegmentedControlAccessible final : public QAccessibleWidget {
public:
    explicit SegmentedControlAccessible(KitSegmentedControl* control)
        : QAccessibleWidget(control, QAccessible::Grouping) {}

    ~SegmentedControlAccessible() override {
        for (QAccessible::Id id : std::as_const(m_segments))
            QAccessible::deleteAccessibleInterface(id);
    }

    int childCount() const override { return static_cast<int>(control()->titles().size()); }
    QAccessibleInterface* child(int index) const override {
        if (index < 0 || index >= childCount())
            return nullptr;
        if (!m_segments.contains(index)) {
            auto* segment = new SegmentAccessible(control(), index);
            // Registration hands the interface to Qt's cache; only its id is kept, for lookup and
            // for deletion in the destructor.
            m_segments.insert(index, QAccessible::registerAccessibleInterface(segment));
        }
        return QAccessible::accessibleInterface(m_segments.value(index));
    }
    int indexOfChild(const QAccessibleInterface* child) const override {
        for (auto it = m_segments.cbegin(); it != m_segments.cend(); ++it) {
            if (QAccessible::accessibleInterface(it.value()) == child)
                return it.key();
        }
        return -1;
    }
    QAccessibleInterface* childAt(int x, int y) const override {
        // Assistive technologies pass screen coordinates, while segmentRect works in the widget's
        // own. A point on the well's margin belongs to no segment.
        const QPoint local = control()->mapFromGlobal(QPoint(x, y));
        for (int i = 0; i < childCount(); ++i) {
            if (control()->segmentRect(i).contains(local))
                return child(i);
        }
        return nullptr;
    }

private:
    KitSegmentedControl* control() const { return static_cast<KitSegmentedControl*>(widget()); }

    // Filled lazily by the const child(), hence mutable. Keys are segment indexes.
    mutable QHash<int, QAccessible::Id> m_segments;
};

QAccessibleInterface* accessibleFactory(const QString& className, QObject* object) {
    // The name from the meta-object includes the namespace. A match on it is what justifies the
    // static_cast below.
    if (className == QLatin1String(KitSegmentedControl::staticMetaObject.className()) && object &&
        object->isWidgetType())
        return new SegmentedControlAccessible(static_cast<KitSegmentedControl*>(object));
    return nullptr;
}

} // namespace

KitSegmentedControl::KitSegmentedControl(const QStringList& titles, QWidget* parent)
    : QWidget(parent)
    , m_titles(titles) {
    // Before anything that announces a change: the first announcement makes the interface.
    static std::once_flag installed;
    // Factories are global to the process, so a second control must not install this one again.
    std::call_once(installed, [] { QAccessible::installFactory(&accessibleFactory); });
    setFont(V3Palette::body());
    setFocusPolicy(Qt::StrongFocus);
    KitFocusRing::setCornerRadius(*this, wellRadius);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void KitSegmentedControl::setCurrentIndex(int index) {
    if (index < 0 || index >= m_titles.size() || index == m_current)
        return;
    const int previous = m_current;
    // Stored before the events and the signal, because their receivers read the selection back
    // through currentIndex().
    m_current = index;
    update();
    if (QAccessible::isActive()) {
        QAccessible::State checked;
        checked.checked = true;
        // Both segments changed: one lost the check and the other gained it. The event names only
        // which state bit changed; its new value is read from the segment's state().
        for (int segment : {previous, index}) {
            QAccessibleStateChangeEvent event(this, checked);
            event.setChild(segment);
            QAccessible::updateAccessibility(&event);
        }
    }
    emit currentIndexChanged(index);
}

QRectF KitSegmentedControl::segmentRect(int index) const {
    const QFontMetricsF metrics(font());
    qreal x = wellInset;
    for (int i = 0; i < m_titles.size(); ++i) {
        // Rounding each advance up keeps segment edges on whole units. Advances of 30.4 and 40
        // give widths 55 and 64, so the segments start at 2 and 57.
        const qreal width = std::ceil(metrics.horizontalAdvance(m_titles[i])) + 2 * segmentPadding;
        if (i == index)
            return {x, wellInset, width, segmentHeight};
        x += width;
    }
    return {};
}

void KitSegmentedControl::setTitles(const QStringList& titles) {
    // A list of another length is ignored, so m_current and the registered segment interfaces stay
    // in range.
    if (titles == m_titles || titles.size() != m_titles.size())
        return;
    m_titles = titles;
    updateGeometry();
    update();
}

QSize KitSegmentedControl::sizeHint() const {
    // For the widths 55 and 64 the last segment ends at 121, giving 123 by 28. Without titles
    // segmentRect returns a null rectangle, and the width is just 2.
    const QRectF last = segmentRect(static_cast<int>(m_titles.size()) - 1);
    return {static_cast<int>(std::ceil(last.right() + wellInset)),
            static_cast<int>(segmentHeight + 2 * wellInset)};
}

void KitSegmentedControl::paintEvent(QPaintEvent*) {
    const platform::AppearanceState appearance = KitEnvironment::appearance(this);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Sized by the hint rather than the widget, so the well still fits the segments if a layout
    // makes the widget larger.
    const QRectF well(QPointF(0, 0), QSizeF(sizeHint()));
    painter.fillPath(KitShapes::continuousRoundedRect(well, wellRadius),
                     V3Palette::track().resolve(appearance));
    // The index is 0 even when there are no titles, so the upper bound matters here.
    if (m_current >= 0 && m_current < m_titles.size()) {
        const QRectF selected = segmentRect(m_current);
        // Radius 7 less the inset of 2 gives 5, which keeps the selected shape's corners parallel
        // to the well's.
        const QPainterPath shape = KitShapes::continuousRoundedRect(selected, wellRadius - wellInset);
        painter.fillPath(shape, V3Palette::surface().resolve(appearance));
        QPen edge(V3Palette::separator().resolve(appearance));
        edge.setWidthF(0.5);
        painter.strokePath(shape, edge);
    }
    painter.setFont(font());
    for (int i = 0; i < m_titles.size(); ++i) {
        painter.setPen(KitSystemColors::label().resolve(appearance));
        painter.drawText(segmentRect(i), Qt::AlignCenter, m_titles[i]);
    }
}

void KitSegmentedControl::mousePressEvent(QMouseEvent* event) {
    for (int i = 0; i < m_titles.size(); ++i) {
        // QRectF::contains includes the edges, so a point exactly on a shared border goes to the
        // earlier segment.
        if (segmentRect(i).contains(event->position())) {
            setCurrentIndex(i);
            return;
        }
    }
}

void KitSegmentedControl::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Left)
        setCurrentIndex(m_current - 1);
    else if (event->key() == Qt::Key_Right)
        setCurrentIndex(m_current + 1);
    else
        QWidget::keyPressEvent(event);
}

} // namespace talvorn
