/*
 * Builds a selectable card from a picture, two texts and a check mark, and presents it to
 * assistive technologies as a single control. A click only runs the caller's action; the look
 * changes when setSelected is called, which updates border, check mark and picture together and
 * announces the change. The accessible object reads the same selected flag and turns its press
 * action into a click, so both kinds of press take one path.
 */
#include "TALVORN/shell/settings/PresenceChoice.h"

#include "TALVORN/kit/KitAccessibleEvents.h"
#include "TALVORN/kit/KitFont.h"
#include "TALVORN/kit/KitSystemColors.h"
#include "TALVORN/kit/KitText.h"
#include "TALVORN/kit/SymbolTile.h"
#include "TALVORN/kit/V3Palette.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QLayout>
#include <QVBoxLayout>
#include <mutex>

namespace talvorn {

namespace {

// The card as one radio button for assistive technologies, one of the cards that choose how the island
// opens: its texts are its name, its parts are not read on their own, and it is checked while chosen.
class PresenceChoiceAccessible final : public QAccessibleWidget {
public:
    explicit PresenceChoiceAccessible(PresenceChoice* choice)
        : QAccessibleWidget(choice, QAccessible::RadioButton) {}

    QAccessible::State state() const override {
        QAccessible::State state = QAccessibleWidget::state();
        state.checkable = true;
        state.checked = choice()->isSelected();
        return state;
    }
    // These four answers have to agree that there are no children, or the texts and the picture
    // could still be reached one by one.
    int childCount() const override { return 0; }
    QAccessibleInterface* child(int) const override { return nullptr; }
    QAccessibleInterface* childAt(int, int) const override { return nullptr; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }
    QStringList actionNames() const override {
        return QStringList{pressAction()} + QAccessibleWidget::actionNames();
    }
    void doAction(const QString& actionName) override {
        // click() emits the same signal as a pointer press and does nothing on a disabled card.
        if (actionName == pressAction())
            choice()->click();
        else
            QAccessibleWidget::doAction(actionName);
    }

private:
    PresenceChoice* choice() const { return static_cast<PresenceChoice*>(widget()); }
};

QAccessibleInterface* accessibleFactory(const QString& className, QObject* object) {
    if (className == QLatin1String(PresenceChoice::staticMetaObject.className()) && object &&
        object->isWidgetType())
        return new PresenceChoiceAccessible(static_cast<PresenceChoice*>(object));
    return nullptr;
}

} // namespace

PresenceChoice::PresenceChoice(NotchArt::Kind art, const QString& title, const QString& detail, bool selected,
                               std::function<void()> action, QWidget* parent,
                               std::unique_ptr<ContinuousTimer> timer)
    : PressableSurface(cornerRadius, parent)
    , m_selected(selected)
    , m_art(new NotchArt(art, selected, this, std::move(timer)))
    , m_title(new KitText(title, KitFont::make(14, QFont::DemiBold), KitSystemColors::label(), this))
    , m_detail(new KitText(detail, V3Palette::caption(), KitSystemColors::secondaryLabel(), this))
    , m_check(new SymbolTile(QStringLiteral("checkmark.circle.fill"), 13, KitSystemColors::accent(),
                             QSizeF(16, 16), this)) {
    static std::once_flag installed;
    std::call_once(installed, [] { QAccessible::installFactory(&accessibleFactory); });
    setFill(V3Palette::surface());
    m_title->setMaxLines(2);
    m_detail->setMaxLines(2);
    // The texts cover part of the card, and a press on them has to count as a press on the card.
    letClicksThrough(m_title);
    letClicksThrough(m_detail);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(padding, padding, padding, padding);
    column->setSpacing(spacing);
    column->addWidget(m_art);
    column->addWidget(m_title);
    column->addWidget(m_detail);
    // Content at the top whatever height the card is given.
    column->addStretch(1);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);

    setText(title);
    setAccessibleName(title + QStringLiteral(". ") + detail);
    if (action)
        connect(this, &QAbstractButton::clicked, this, [action = std::move(action)] { action(); });
    // The flag is flipped so that setSelected does not return early and applies the starting look.
    // A card that starts unselected gets its check mark hidden this way.
    m_selected = !selected;
    setSelected(selected);
}

void PresenceChoice::setSelected(bool selected) {
    if (selected == m_selected)
        return;
    // Set before the event is sent below, because a listener may query the state at once and the
    // accessible object reads this flag.
    m_selected = selected;
    // A transparent border draws nothing: none at all.
    setOutline(selected ? std::optional(KitSystemColors::accent()) : std::nullopt, borderWidth);
    m_check->setVisible(selected);
    // The mark overlaps the picture: it starts 10 from the top, the picture 12.
    m_check->raise();
    m_art->setActive(selected);
    if (KitAccessibleEvents::wanted()) {
        QAccessible::State changed;
        // The event names which state changed, not its new value, so this is true for deselecting
        // as well.
        changed.checked = true;
        QAccessibleStateChangeEvent event(this, changed);
        KitAccessibleEvents::send(event);
    }
    update();
}

QSize PresenceChoice::sizeHint() const {
    // The height is what the layout needs at 220 wide, which leaves 196 for the texts after
    // padding.
    return {preferredWidth, layout()->totalHeightForWidth(preferredWidth)};
}

SymbolTile* PresenceChoice::checkMark() const {
    // isHidden reports the explicit setting. isVisible would also be false for a selected card
    // whose window is not on screen yet.
    return m_check->isHidden() ? nullptr : m_check;
}

void PresenceChoice::resizeEvent(QResizeEvent* event) {
    PressableSurface::resizeEvent(event);
    // The mark is outside the layout, so it is placed by hand at each resize: a 16-wide mark on a
    // 220-wide card goes to x = 194.
    m_check->move(width() - checkInset - m_check->width(), checkInset);
}

} // namespace talvorn
