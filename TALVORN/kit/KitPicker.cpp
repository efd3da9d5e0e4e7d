/*
 * Shows one choice of a list on a button and changes it through a pop-up menu or the arrow keys.
 * Both routes meet in choose(), which checks the index, lets setCurrentIndex() store and announce
 * it, then emits activated. Callers go straight to setCurrentIndex(), so their changes emit
 * currentIndexChanged alone. An accessibility interface, made by a factory the first picker
 * installs, reads the same current text and opens the menu through click().
 */
#include "TALVORN/kit/KitPicker.h"

#include "TALVORN/kit/KitFocusRing.h"
#include "TALVORN/kit/KitActionText.h"
#include "TALVORN/kit/KitBezel.h"
#include "TALVORN/kit/KitEnvironment.h"
#include "TALVORN/kit/KitSymbols.h"
#include "TALVORN/kit/KitSystemColors.h"
#include "TALVORN/kit/V3Palette.h"
#include "platform/appearance/Appearance.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QActionGroup>
#include <QFontMetricsF>
#include <QKeyEvent>
#include <QMenu>
#include <QPainter>
#include <cmath>
#include <mutex>

namespace talvorn {

namespace {

// sizeHint() and paintEvent() both build on these three figures; a change to the horizontal
// arrangement must be made in both, or the longest choice is elided.
constexpr int padding = 10;
constexpr int chevronSpacing = 8;
constexpr qreal chevronSide = 10;

// The picker as a combo box whose value is its current choice.
class PickerAccessible final : public QAccessibleWidget {
public:
    explicit PickerAccessible(KitPicker* picker)
        : QAccessibleWidget(picker, QAccessible::ComboBox) {
        // The signal is named by text, which the compiler doesn't check: renaming it or changing
        // its argument means editing this string too.
        addControllingSignal(QStringLiteral("currentIndexChanged(int)"));
    }

    QString text(QAccessible::Text t) const override {
        if (t == QAccessible::Value)
            return picker()->currentText();
        return QAccessibleWidget::text(t);
    }
    QStringList actionNames() const override {
        return QStringList{showMenuAction(), pressAction()} + QAccessibleWidget::actionNames();
    }
    void doAction(const QString& name) override {
        // click() emits clicked, which the constructor connects to showMenu(), so both actions
        // open the menu.
        if ((name == showMenuAction() || name == pressAction()) && picker()->isEnabled())
            picker()->click();
        else
            QAccessibleWidget::doAction(name);
    }

private:
    // The cast relies on accessibleFactory(), which makes this interface only for objects with
    // KitPicker's class name.
    KitPicker* picker() const { return static_cast<KitPicker*>(widget()); }
};

// Qt calls this with the class name it is looking for; null lets it go on to other factories or a
// base class.
QAccessibleInterface* accessibleFactory(const QString& className, QObject* object) {
    if (className == QLatin1String(KitPicker::staticMetaObject.className()) && object &&
        object->isWidgetType())
        return new PickerAccessible(static_cast<KitPicker*>(object));
    return nullptr;
}

} // namespace

KitPicker::KitPicker(const QStringList& choices, QWidget* parent)
    : QAbstractButton(parent)
    , m_choices(choices) {
    // Before anything that announces a change: the first announcement makes the interface.
    static std::once_flag installed;
    // One factory serves every picker in the process, so only the first picker installs it.
    std::call_once(installed, [] { QAccessible::installFactory(&accessibleFactory); });
    setFont(V3Palette::body());
    setFocusPolicy(Qt::StrongFocus);
    KitFocusRing::setCornerRadius(*this, cornerRadius);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setText(currentText());
    connect(this, &QAbstractButton::clicked, this, &KitPicker::showMenu);
}

void KitPicker::setCurrentIndex(int index) {
    // Choosing the current index again stops here, which keeps slots that set the index back from
    // looping.
    if (index < 0 || index >= m_choices.size() || index == m_current)
        return;
    m_current = index;
    setText(currentText());
    update();
    if (QAccessible::isActive()) {
        QAccessibleValueChangeEvent event(this, currentText());
        QAccessible::updateAccessibility(&event);
    }
    // Emitted last, so a slot that reads currentIndex() or currentText() already gets the new
    // choice.
    emit currentIndexChanged(index);
}

void KitPicker::choose(int index) {
    if (index < 0 || index >= m_choices.size())
        return;
    // For the choice already current this does nothing, and only activated follows.
    setCurrentIndex(index);
    emit activated(index);
}

QSize KitPicker::sizeHint() const {
    const QFontMetricsF metrics(font());
    qreal widest = 0;
    for (const QString& choice : m_choices)
        widest = std::max(widest, metrics.horizontalAdvance(choice));
    // A widest choice of 70.3 gives ceil(70.3 + 8 + 10) + 20 = 109. Rounding up matters:
    // paintEvent() then has 109 - 20 - 8 - 10 = 71 for the text, enough to show it whole.
    return {static_cast<int>(std::ceil(widest + chevronSpacing + chevronSide)) + 2 * padding, controlHeight};
}

void KitPicker::showMenu() {
    // The menu deletes itself on closing, which resets the QPointer and lets the next click open a
    // new one. An empty list has no current action to open at.
    if (m_menu || m_choices.isEmpty())
        return;
    auto* menu = new QMenu(this);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->setAccessibleName(accessibleName());
    // An action group is exclusive by default, so one choice is checked at a time. It is the
    // menu's child and goes with it.
    auto* group = new QActionGroup(menu);
    for (int i = 0; i < m_choices.size(); ++i) {
        QAction* action = menu->addAction(KitActionText::literal(m_choices[i]));
        action->setCheckable(true);
        action->setChecked(i == m_current);
        group->addAction(action);
        connect(action, &QAction::triggered, this, [this, i] { choose(i); });
    }
    m_menu = menu;
    // m_current is a valid position here: it starts at 0 and setCurrentIndex() refuses indexes
    // outside the list.
    QAction* current = menu->actions().value(m_current);
    menu->setActiveAction(current);
    // The current choice opens over the button, as a pop-up button's menu does.
    const QPoint origin = mapToGlobal(QPoint(0, 0)) - menu->actionGeometry(current).topLeft();
    menu->popup(origin, current);
}

void KitPicker::keyPressEvent(QKeyEvent* event) {
    switch (event->key()) {
    case Qt::Key_Up:
        // At the first choice this is choose(-1), which is ignored, so the arrows stop at the ends
        // instead of wrapping. Returning without the base class also keeps QAbstractButton from
        // moving the focus on arrow keys.
        choose(m_current - 1);
        return;
    case Qt::Key_Down:
        if (event->modifiers() & Qt::AltModifier)
            showMenu();
        else
            choose(m_current + 1);
        return;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        showMenu();
        return;
    default:
        QAbstractButton::keyPressEvent(event);
    }
}

void KitPicker::paintEvent(QPaintEvent*) {
    const platform::AppearanceState appearance = KitEnvironment::appearance(this);
    QPainter painter(this);
    KitBezel::paint(
        painter, QRectF(rect()), cornerRadius, appearance,
        {isDown(), false, isEnabled()});
    // Set after the bezel is painted, so it fades only the text and chevrons; the bezel is told of
    // the disabled state itself.
    if (!isEnabled())
        painter.setOpacity(KitBezel::disabledOpacity);
    const QColor label = KitSystemColors::label().resolve(appearance);
    const qreal tall = rect().height();
    const QRectF textArea(padding, 0, width() - 2 * padding - chevronSpacing - chevronSide, tall);
    painter.setFont(font());
    painter.setPen(label);
    painter.drawText(textArea, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                     QFontMetricsF(font()).elidedText(currentText(), Qt::ElideRight, textArea.width()));
    const QColor chevron = KitSystemColors::secondaryLabel().resolve(appearance);
    const qreal x = width() - padding - chevronSide;
    const qreal middle = tall / 2;
    // The two symbol boxes overlap to bring the chevrons together: at a height of 28 the upper
    // spans 5 to 15 and the lower 13 to 23.
    KitSymbols::paint(painter, QRectF(x, middle - chevronSide + 1, chevronSide, chevronSide), u"chevron.up",
                      chevronSide * 0.8, chevron);
    KitSymbols::paint(painter, QRectF(x, middle - 1, chevronSide, chevronSide), u"chevron.down",
                      chevronSide * 0.8, chevron);
}

} // namespace talvorn
