#include "TALVORN/launcher/todo/TodoRow.h"

#include "TALVORN/kit/KitEnvironment.h"
#include "TALVORN/kit/KitFont.h"
#include "TALVORN/kit/KitSymbols.h"
#include "TALVORN/kit/KitSystemColors.h"
#include "TALVORN/kit/KitText.h"
#include "TALVORN/kit/V3IconButton.h"
#include "platform/appearance/Appearance.h"

#include <QAction>
#include <QContextMenuEvent>
#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QMenu>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

namespace talvorn {

namespace {

constexpr qreal chipPaddingX = 8;
constexpr qreal chipPaddingY = 3;
constexpr qreal symbolGap = 4;

const AdaptiveColor& yellow() {
    static const AdaptiveColor color{QColor(0xFF, 0xCC, 0x00), QColor(0xFF, 0xD6, 0x0A), QColor(0xA0, 0x5A, 0x00),
                                     QColor(0xFF, 0xD6, 0x0A)};
    return color;
}

} // namespace

// `layout` must not be null; the layout itself is kept and can be filled again.
void clearTodoLayout(QLayout* layout) {
    while (QLayoutItem* item = layout->takeAt(0)) {
        if (QWidget* widget = item->widget()) {
            widget->hide();
            widget->setParent(nullptr);
            // Deletion waits for the event loop, so a widget whose own click led here is still
            // alive when its handler returns. Detaching it first means that lookups among the old
            // parent's children no longer find it.
            widget->deleteLater();
        }
        if (QLayout* inner = item->layout())
            clearTodoLayout(inner);
        // takeAt() hands the item over to the caller. For a nested layout the item is that layout,
        // so it has to be emptied first: its widgets belong to the parent widget and would outlive
        // it.
        delete item;
    }
}

TodoLabel::TodoLabel(const QString& symbol, const QString& text, const AdaptiveColor& color, qreal fontPixels,
                     QFont::Weight weight, QWidget* parent)
    : QWidget(parent), m_symbol(symbol), m_text(text), m_color(color), m_font(KitFont::make(fontPixels, weight)) {
    setAccessibleName(text);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void TodoLabel::setCapsule(bool capsule) {
    m_capsule = capsule;
    // The capsule's padding changes sizeHint(), so the parent layout has to be told as well as the
    // label repainted.
    updateGeometry();
    update();
}

QSize TodoLabel::sizeHint() const {
    const QFontMetricsF metrics(m_font);
    const qreal side = KitSymbols::sideForFont(m_font.pixelSize());
    qreal width = m_symbol.isEmpty() ? 0 : side;
    // The gap counts only when there is both a symbol and a text.
    if (!m_text.isEmpty())
        width += (m_symbol.isEmpty() ? 0 : symbolGap) + metrics.horizontalAdvance(m_text);
    qreal height = std::max(side, metrics.height());
    if (m_capsule) {
        width += 2 * chipPaddingX;
        height += 2 * chipPaddingY;
    }
    // toSize() rounds to the nearest pixel, so 40.4 would become 40 and cut the text. The extra
    // pixel makes it 41.
    return QSizeF(width, height).toSize() + QSize(1, 0);
}

void TodoLabel::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QColor color = m_color.resolve(KitEnvironment::appearance(this));
    QRectF area = rect();
    if (m_capsule) {
        QColor fill = color;
        fill.setAlphaF(0.12f);
        painter.setPen(Qt::NoPen);
        painter.setBrush(fill);
        painter.drawRoundedRect(area, area.height() / 2, area.height() / 2);
        // Takes off the same padding that sizeHint() added, so the content is laid out as it is
        // without a capsule.
        area.adjust(chipPaddingX, chipPaddingY, -chipPaddingX, -chipPaddingY);
    }
    const qreal side = KitSymbols::sideForFont(m_font.pixelSize());
    qreal x = area.left();
    if (!m_symbol.isEmpty()) {
        KitSymbols::paint(painter, QRectF(x, area.center().y() - side / 2, side, side), m_symbol, side, color);
        x += side + symbolGap;
    }
    if (!m_text.isEmpty()) {
        painter.setFont(m_font);
        painter.setPen(color);
        painter.drawText(QRectF(x, area.top(), area.right() - x + 1, area.height()), Qt::AlignVCenter | Qt::AlignLeft,
                         m_text);
    }
}

TodoCheckbox::TodoCheckbox(const QString& symbol, const AdaptiveColor& color, QWidget* parent)
    : QAbstractButton(parent), m_symbol(symbol), m_color(color) {
    setCursor(Qt::PointingHandCursor);
    // Reached with Tab but not focused by a click, so ticking a to-do leaves the keyboard focus
    // where it was.
    setFocusPolicy(Qt::TabFocus);
}

void TodoCheckbox::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const qreal side = KitSymbols::sideForFont(18);
    KitSymbols::paint(painter, QRectF(rect()), m_symbol, side, m_color.resolve(KitEnvironment::appearance(this)));
}

const AdaptiveColor& TodoRow::todoAccent() {
    static const AdaptiveColor color{QColor(0x73, 0x57, 0xE8), QColor(0x9D, 0x88, 0xFF), QColor(0x5E, 0x43, 0xD6),
                                     QColor(0x9D, 0x88, 0xFF)};
    return color;
}

// Levels 1 to 3 are yellow, orange and red. Any other value, 0 included, gets the muted label
// colour.
const AdaptiveColor& TodoRow::priorityColor(int priority) {
    switch (priority) {
    case 1: return yellow();
    case 2: return KitSystemColors::orange();
    case 3: return KitSystemColors::red();
    default: return KitSystemColors::secondaryLabel();
    }
}

TodoRow::TodoRow(Inputs inputs, QWidget* parent) : QWidget(parent), m_inputs(std::move(inputs)) {
    // Refers to the member, because the constructor's parameter has already been moved from.
    const TodoItem& item = m_inputs.item;
    setAttribute(Qt::WA_Hover);
    setAccessibleName(item.title);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(6, 5, 6, 5);
    row->setSpacing(12);

    m_checkbox = new TodoCheckbox(item.done ? QStringLiteral("checkmark.circle.fill") : QStringLiteral("circle"),
                                  item.done ? todoAccent() : priorityColor(item.priority));
    m_checkbox->setAccessibleName(QStringLiteral("Mark “%1” as %2").arg(item.title, item.done ? QStringLiteral("not done") : QStringLiteral("done")));
    connect(m_checkbox, &QAbstractButton::clicked, this, [this] {
        if (m_inputs.toggle)
            m_inputs.toggle();
    });
    row->addWidget(m_checkbox, 0, Qt::AlignVCenter);

    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    QFont titleFont = KitFont::make(13.5, QFont::Medium);
    titleFont.setStrikeOut(item.done);
    m_title = new KitText(item.title, titleFont, item.done ? KitSystemColors::secondaryLabel() : KitSystemColors::label());
    m_title->setMaxLines(2);
    texts->addWidget(m_title);

    // Made inside the row: a widget without a parent that is made visible is a window of its own,
    // which a window manager maps and focuses until the layout takes it in, taking the keys from
    // whatever the user was typing into.
    m_detailsLine = new QWidget(this);
    auto* details = new QHBoxLayout(m_detailsLine);
    details->setContentsMargins(0, 0, 0, 0);
    details->setSpacing(8);
    const qreal small = 11;
    // The red colour depends on the wording of dueText(): a change to its "Overdue" prefix has to
    // be made here too.
    if (const std::optional<QString> due = item.dueText(m_inputs.now, m_inputs.calendar)) {
        details->addWidget(new TodoLabel(item.hasTime ? QStringLiteral("clock") : QStringLiteral("calendar"), *due,
                                         due->startsWith(QLatin1String("Overdue")) ? KitSystemColors::red()
                                                                                   : KitSystemColors::secondaryLabel(),
                                         small));
    }
    if (item.repeats) {
        auto* repeat = new TodoLabel(QStringLiteral("repeat"), {}, KitSystemColors::secondaryLabel(), small);
        repeat->setAccessibleName(QStringLiteral("Repeats"));
        details->addWidget(repeat);
    }
    if (m_inputs.list) {
        // A list has one colour, so all four variants of the adaptive colour are the same.
        const QColor c = m_inputs.list->paletteColor();
        details->addWidget(new TodoLabel(m_inputs.list->symbol, m_inputs.list->name, AdaptiveColor{c, c, c, c}, small));
    }
    for (const QString& tag : item.tags)
        details->addWidget(new TodoLabel({}, QLatin1Char('#') + tag, KitSystemColors::secondaryLabel(), small));
    if (!item.notes.isEmpty()) {
        auto* note = new TodoLabel(QStringLiteral("note.text"), {}, KitSystemColors::secondaryLabel(), small);
        note->setAccessibleName(QStringLiteral("Has note"));
        details->addWidget(note);
    }
    details->addStretch(1);
    // The stretch counts as an item, so a line without labels has a count of 1 and is hidden. This
    // must come after addStretch().
    m_detailsLine->setVisible(details->count() > 1);
    texts->addWidget(m_detailsLine);
    row->addLayout(texts, 1);
    row->addSpacing(12);

    if (item.priority >= 1) {
        m_flag = new TodoLabel(QStringLiteral("flag.fill"), {}, priorityColor(item.priority), small);
        m_flag->setAccessibleName(QStringLiteral("Priority %1").arg(item.priority));
        row->addWidget(m_flag, 0, Qt::AlignVCenter);
    }
    m_edit = new V3IconButton(QStringLiteral("pencil"), QStringLiteral("Edit"), KitSystemColors::secondaryLabel());
    m_delete = new V3IconButton(QStringLiteral("trash"), QStringLiteral("Delete"), KitSystemColors::secondaryLabel());
    for (V3IconButton* button : {m_edit, m_delete}) {
        // Space is kept for the buttons so the row does not reflow under the pointer.
        QSizePolicy policy = button->sizePolicy();
        policy.setRetainSizeWhenHidden(true);
        button->setSizePolicy(policy);
        // Hidden explicitly, so that showing the row later does not show the buttons with it. Only
        // setHovering() does that.
        button->hide();
        row->addWidget(button, 0, Qt::AlignVCenter);
    }
    connect(m_edit, &QAbstractButton::clicked, this, [this] {
        if (m_inputs.edit)
            m_inputs.edit();
    });
    connect(m_delete, &QAbstractButton::clicked, this, [this] {
        if (m_inputs.remove)
            m_inputs.remove();
    });

    auto* toggle = new QAction(item.done ? QStringLiteral("Mark as Not Done") : QStringLiteral("Mark as Done"), this);
    // The menu entries click the row's own buttons, so both ways share one callback. click() works
    // on the hidden edit and delete buttons too, since it asks only whether a button is enabled.
    connect(toggle, &QAction::triggered, m_checkbox, &QAbstractButton::click);
    auto* edit = new QAction(QStringLiteral("Edit…"), this);
    connect(edit, &QAction::triggered, m_edit, &QAbstractButton::click);
    auto* divider = new QAction(this);
    divider->setSeparator(true);
    auto* remove = new QAction(QStringLiteral("Delete"), this);
    remove->setData(QStringLiteral("destructive"));
    connect(remove, &QAction::triggered, m_delete, &QAbstractButton::click);
    // The order here is the order in the context menu, which is filled from actions().
    addActions({toggle, edit, divider, remove});
}

// The labels come in the order they were added: due date, repeat, list, tags, note. The priority
// flag is a child of the row itself and is not among them.
QList<TodoLabel*> TodoRow::details() const {
    return m_detailsLine->findChildren<TodoLabel*>(Qt::FindDirectChildrenOnly);
}

void TodoRow::setHovering(bool hovering) {
    m_hovering = hovering;
    m_edit->setVisible(hovering);
    m_delete->setVisible(hovering);
}

void TodoRow::enterEvent(QEnterEvent* event) {
    setHovering(true);
    QWidget::enterEvent(event);
}

// Moving the pointer onto a child widget sends the row no leave event, so the buttons stay visible
// while the pointer travels to them.
void TodoRow::leaveEvent(QEvent* event) {
    setHovering(false);
    QWidget::leaveEvent(event);
}

void TodoRow::mouseDoubleClickEvent(QMouseEvent*) {
    if (m_inputs.edit)
        m_inputs.edit();
}

void TodoRow::contextMenuEvent(QContextMenuEvent* event) {
    auto* menu = new QMenu(this);
    // popup() returns at once, so the menu has to outlive this call and deletes itself on closing.
    // The actions belong to the row and remain for the next menu.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->addActions(actions());
    menu->popup(event->globalPos());
}

} // namespace talvorn
