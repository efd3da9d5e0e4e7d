/*
 * Shows one page as a clickable row. The title and the optional badge are child widgets placed by
 * the layout, while paintEvent() draws the highlight and the icon beneath them, in space the
 * layout's margins reserve. setCurrent() moves the highlight and announces the change, and the
 * accessible interface reads the row's live state whenever it is queried, so both rest on
 * m_current.
 */
#include "TALVORN/shell/mainwindow/SidebarRow.h"

#include "TALVORN/kit/KitAccessibleEvents.h"
#include "TALVORN/kit/DSCategory.h"
#include "TALVORN/kit/KitEnvironment.h"
#include "TALVORN/kit/KitFont.h"
#include "TALVORN/kit/KitShapes.h"
#include "TALVORN/kit/KitSymbols.h"
#include "TALVORN/kit/KitSystemColors.h"
#include "TALVORN/kit/KitText.h"
#include "platform/appearance/Appearance.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QApplication>
#include <QHBoxLayout>
#include <QPainter>
#include <mutex>

namespace talvorn {

namespace {

// A row as assistive technologies see it: a page tab that presses like a click, selected while its
// page is the current one. The rows take no focus themselves (the sidebar takes the keys), so the
// current row reads as focused while the sidebar has it.
class SidebarRowAccessible final : public QAccessibleWidget {
public:
    explicit SidebarRowAccessible(SidebarRow* row)
        : QAccessibleWidget(row, QAccessible::PageTab) {}

    // The row has Qt::NoFocus, so the base state would not call it focusable; that flag and the
    // focused one are set here to stand in for the sidebar's focus.
    QAccessible::State state() const override {
        QAccessible::State state = QAccessibleWidget::state();
        state.selectable = true;
        state.selected = row()->isCurrent();
        state.focusable = true;
        state.focused = row()->isCurrent() && keysInSidebar();
        return state;
    }
    // A badge that is only a colour (the clipboard's dot) is heard as the row's description.
    QString text(QAccessible::Text t) const override {
        QString text = QAccessibleWidget::text(t);
        // The row's own description wins, and a hidden badge adds nothing.
        if (t == QAccessible::Description && text.isEmpty() && row()->badge() && !row()->badge()->isHidden())
            text = row()->badge()->accessibleName();
        return text;
    }
    QStringList actionNames() const override {
        return QStringList{pressAction()} + QAccessibleWidget::actionNames();
    }
    void doAction(const QString& actionName) override {
        // click() emits clicked() as the pointer does, so a press from an assistive technology
        // navigates by the same route.
        if (actionName == pressAction())
            row()->click();
        else
            QAccessibleWidget::doAction(actionName);
    }

private:
    // The cast holds because accessibleFactory() creates this interface for SidebarRow objects
    // only.
    SidebarRow* row() const { return static_cast<SidebarRow*>(widget()); }
    // The focused widget must contain the row, as the sidebar does. A focused group heading is
    // only a sibling, so the current row does not read as focused then.
    bool keysInSidebar() const {
        const QWidget* focused = QApplication::focusWidget();
        return focused && focused->isAncestorOf(row());
    }
};

// Returning null for other classes lets Qt go on to its other factories.
QAccessibleInterface* accessibleFactory(const QString& className, QObject* object) {
    if (className == QLatin1String(SidebarRow::staticMetaObject.className()) && object &&
        object->isWidgetType())
        return new SidebarRowAccessible(static_cast<SidebarRow*>(object));
    return nullptr;
}

} // namespace

SidebarRow::SidebarRow(TalvornDestination destination, bool current, QWidget* badge, QWidget* parent)
    : QAbstractButton(parent)
    , m_destination(destination)
    , m_current(current)
    , m_title(new KitText(destinationTitle(destination), KitFont::make(titlePixels, QFont::Normal),
                          KitSystemColors::label()))
    , m_badge(badge) {
    // Before anything that announces a change: the first announcement makes the interface.
    static std::once_flag installed;
    std::call_once(installed, [] { QAccessible::installFactory(&accessibleFactory); });
    setObjectName(QStringLiteral("sidebarRow-%1").arg(destinationName(destination)));
    setText(destinationTitle(destination));
    setAccessibleName(destinationTitle(destination));
    setCheckable(false);
    // The sidebar itself takes the keys; a row only answers the pointer.
    setFocusPolicy(Qt::NoFocus);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    m_title->setMaxLines(1);
    m_title->setAttribute(Qt::WA_TransparentForMouseEvents);
    auto* layout = new QHBoxLayout(this);
    // The icon is painted rather than laid out, so the left margin makes room for it: 8 + 20 + 6
    // puts the title at 34.
    layout->setContentsMargins(horizontalPadding + iconColumn + 6, 0, horizontalPadding, 0);
    layout->setSpacing(0);
    layout->addWidget(m_title, 0, Qt::AlignVCenter);
    // The expanding spacer pushes the badge to the trailing end and keeps at least 4 pixels
    // between it and the title.
    layout->addSpacerItem(
        new QSpacerItem(minimumBadgeSpace, 0, QSizePolicy::Expanding, QSizePolicy::Minimum));
    if (m_badge) {
        m_badge->setAttribute(Qt::WA_TransparentForMouseEvents);
        // Adding the badge to the layout makes it a child of the row, which then destroys it along
        // with itself.
        layout->addWidget(m_badge, 0, Qt::AlignVCenter);
    }
    // The symbol and side match those in paintEvent(), so the prepared image is the one drawn.
    KitSymbols::prepare(destinationSymbol(m_destination), KitSymbols::sideForFont(symbolPixels));
}

// The sidebar calls this on every row when the page changes; the early return keeps the unaffected
// rows from repainting and announcing.
void SidebarRow::setCurrent(bool current) {
    if (current == m_current)
        return;
    m_current = current;
    update();
    if (KitAccessibleEvents::wanted()) {
        // The event says which state changed, not its new value. A reader asks state() for that,
        // so m_current has to be updated first.
        QAccessible::State selected;
        selected.selected = true;
        QAccessibleStateChangeEvent event(this, selected);
        KitAccessibleEvents::send(event);
    }
}

const AdaptiveColor& SidebarRow::tint(TalvornDestination destination) {
    const std::optional<DSCategory> category = destinationCategory(destination);
    return category ? category->tint() : KitSystemColors::secondaryLabel();
}

QSize SidebarRow::sizeHint() const {
    const QSize inner = QAbstractButton::sizeHint().expandedTo(layout()->sizeHint());
    // The 8 extra pixels are vertical room around the content, with 26 as the floor: content 16
    // high gives 26, content 20 high gives 28.
    return {inner.width(), std::max(minimumHeight, inner.height() + 8)};
}

void SidebarRow::paintEvent(QPaintEvent*) {
    const platform::AppearanceState appearance = KitEnvironment::appearance(this);
    const bool dark = appearance.colorScheme == platform::ColorScheme::dark;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    if (m_current) {
        // The inset of 1 pixel leaves room inside the widget for the shadow, which is shifted down
        // by half a pixel.
        const QRectF bubble = QRectF(rect()).adjusted(1, 1, -1, -1);
        if (!dark) {
            // The faint shadow: a slightly larger, nearly clear outline under the highlight.
            painter.fillPath(KitShapes::continuousRoundedRect(bubble.translated(0, 0.5), highlightRadius),
                             QColor(0, 0, 0, 14));
        }
        // In dark mode the highlight is white at an alpha of 31 out of 255, so the background
        // shows through; in light mode it is opaque and covers all of the shadow but its lower
        // edge.
        painter.fillPath(KitShapes::continuousRoundedRect(bubble, highlightRadius),
                         dark ? QColor(255, 255, 255, 31) : QColor(Qt::white));
    }
    // The icon box runs from 8 to 28, within the left margin set in the constructor. It is painted
    // after the highlight so that it stays on top.
    const QRectF icon(horizontalPadding, 0, iconColumn, height());
    KitSymbols::paint(painter, icon, destinationSymbol(m_destination), KitSymbols::sideForFont(symbolPixels),
                      tint(m_destination).resolve(appearance));
}

} // namespace talvorn
