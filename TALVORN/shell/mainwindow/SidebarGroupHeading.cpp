/*
 * Builds a heading whose title is a child text widget and whose chevron is painted by the button
 * itself. The folded state is fixed at construction; a click only emits clicked(), and the owner
 * answers by building a new heading with the new state. Pointer and focus events set m_hovered and
 * m_keyboardFocus and ask for a repaint, and paintEvent() reads them through showsChevron().
 */
#include "TALVORN/shell/mainwindow/SidebarGroupHeading.h"

#include "TALVORN/kit/KitEnvironment.h"
#include "TALVORN/kit/KitFont.h"
#include "TALVORN/kit/KitSymbols.h"
#include "TALVORN/kit/KitSystemColors.h"
#include "TALVORN/kit/KitText.h"
#include "platform/appearance/Appearance.h"

#include <QHBoxLayout>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QPainter>

namespace talvorn {

namespace {

constexpr QStringView chevronSymbol = u"chevron.right";

} // namespace

// `hovered` seeds the pointer state, so a heading built in place of one under the pointer shows
// its chevron before any enter event of its own.
SidebarGroupHeading::SidebarGroupHeading(const QString& id, const QString& title, bool folded, bool hovered,
                                         QWidget* parent)
    : QAbstractButton(parent)
    , m_id(id)
    , m_folded(folded)
    , m_hovered(hovered)
    , m_title(new KitText(title, KitFont::make(titlePixels, QFont::DemiBold),
                          KitSystemColors::secondaryLabel())) {
    setObjectName(QStringLiteral("sidebarGroup-%1").arg(id));
    setText(title);
    // Reached with Tab (never by a click): Space or Return folds and unfolds the group.
    setFocusPolicy(Qt::TabFocus);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setAttribute(Qt::WA_Hover);
    setAccessibleName(title);
    setAccessibleDescription(folded ? QStringLiteral("Folded. Shows this group's pages")
                                    : QStringLiteral("Open. Hides this group's pages"));
    setToolTip((folded ? QStringLiteral("Show ") : QStringLiteral("Hide ")) + title);
    m_title->setMaxLines(1);
    m_title->setHeading(true);
    // Presses over the text have to reach the button, since the title covers most of it.
    m_title->setAttribute(Qt::WA_TransparentForMouseEvents);
    auto* layout = new QHBoxLayout(this);
    // The right margin keeps the chevron's 16-pixel box and its 8-pixel inset clear of the title.
    // paintEvent() uses the same numbers: at a width of 220 the title ends at 196 and the box runs
    // from 196 to 212.
    layout->setContentsMargins(8, 6, 8 + 16, 2);
    layout->addWidget(m_title, 1, Qt::AlignBottom);
    // A folded group shows it in the window's first frame, and any group as soon as it is pointed at.
    KitSymbols::prepare(chevronSymbol, KitSymbols::sideForFont(chevronPixels));
}

QSize SidebarGroupHeading::sizeHint() const {
    return {layout()->sizeHint().width(), std::max(height, layout()->sizeHint().height())};
}

void SidebarGroupHeading::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        click();
        return;
    }
    QAbstractButton::keyPressEvent(event);
}

void SidebarGroupHeading::focusInEvent(QFocusEvent* event) {
    // The application's one focus ring stands around the heading for a keyboard user; the heading
    // itself shows only its chevron then. Coming back from a menu or another window keeps what was.
    const Qt::FocusReason reason = event->reason();
    if (reason != Qt::PopupFocusReason && reason != Qt::ActiveWindowFocusReason)
        m_keyboardFocus = reason == Qt::TabFocusReason || reason == Qt::BacktabFocusReason ||
                          reason == Qt::ShortcutFocusReason;
    QAbstractButton::focusInEvent(event);
    update();
}

// A menu or a window switch leaves the flag set for focusInEvent() to find on return. Meanwhile
// hasKeyboardFocus() is still false, because it also asks hasFocus().
void SidebarGroupHeading::focusOutEvent(QFocusEvent* event) {
    if (event->reason() != Qt::PopupFocusReason && event->reason() != Qt::ActiveWindowFocusReason)
        m_keyboardFocus = false;
    QAbstractButton::focusOutEvent(event);
    update();
}

void SidebarGroupHeading::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    if (!showsChevron())
        return;
    painter.setRenderHint(QPainter::Antialiasing);
    const qreal side = KitSymbols::sideForFont(chevronPixels);
    const QRectF box(width() - 8 - 16, m_title->geometry().top(), 16, m_title->height());
    // With the origin at the box's centre, the rotation turns the chevron about its own middle;
    // the box is then given as -8 to 8 across.
    painter.translate(box.center());
    painter.rotate(chevronRotation());
    KitSymbols::paint(painter, QRectF(-box.width() / 2, -box.height() / 2, box.width(), box.height()),
                      chevronSymbol, side,
                      KitSystemColors::tertiaryLabel().resolve(KitEnvironment::appearance(this)));
}

// The state changes before the signal goes out, so a listener that calls isHovered() reads the new
// value.
void SidebarGroupHeading::enterEvent(QEnterEvent* event) {
    QAbstractButton::enterEvent(event);
    m_hovered = true;
    update();
    emit hoverChanged(true);
}

void SidebarGroupHeading::leaveEvent(QEvent* event) {
    QAbstractButton::leaveEvent(event);
    m_hovered = false;
    update();
    emit hoverChanged(false);
}

} // namespace talvorn
