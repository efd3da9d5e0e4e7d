/*
 * Keeps one tray item per value kind in step with the switches, looks and contents that the
 * dependency callbacks report. changed() puts off the work with a clock wake-up, and refresh()
 * does it: it creates, redraws or removes items and starts or stops the keep-awake ticker. m_items
 * owns the tray items, while m_shown remembers what was last drawn on each, so the two maps must
 * change together. Clicks come back through the handler set in itemFor() and lead to the panel
 * callback or to a context menu.
 */
#include "TALVORN/statistics/valueitems/MenuBarValueItems.h"

#include "TALVORN/statistics/valueitems/MenuBarItemGlyph.h"

#include <QCursor>
#include <QMenu>
#include <cmath>

namespace talvorn {

namespace {

// For the other kinds shouldShow() ignores the look's onlyWhenActive option.
bool honoursOnlyWhenActive(MenuBarValueKind kind) {
    return kind == MenuBarValueKind::keepAwake || kind == MenuBarValueKind::microphone ||
           kind == MenuBarValueKind::todo || kind == MenuBarValueKind::timer;
}

QString itemIdentifier(MenuBarValueKind kind) {
    return QStringLiteral("talvorn.value.") + rawValue(kind);
}

} // namespace

MenuBarValueItems::MenuBarValueItems(Dependencies dependencies, QObject* parent)
    : QObject(parent)
    , m_dependencies(std::move(dependencies)) {
    m_ticker.setInterval(keepAwakeTick);
    connect(&m_ticker, &QTimer::timeout, this, [this] {
        if (hasItem(MenuBarValueKind::keepAwake))
            refresh();
    });
    // Shows the kinds already switched on without waiting for a first changed(). isShown and look
    // are called without a check for being empty, and so is content for a switched-on kind, so
    // they must be set before construction.
    refresh();
}

MenuBarValueItems::~MenuBarValueItems() {
    // The menu has no parent that would delete it. The QPointer is null once the menu has closed
    // and deleted itself, and deleting null does nothing.
    delete m_menu.data();
}

// Calls at 0, 50 and 100 ms drop the wake-ups set for 80 and 130 ms and lead to one refresh at 180
// ms. An item still in the tray is reason enough to go on, since switching off the last kind needs
// a refresh to remove it.
void MenuBarValueItems::changed() {
    // With no item in the tray and none switched on, a refresh draws nothing; the statistics' sample
    // every second would wake the main thread only to find that out. Switching a kind on is a change
    // of its own, told after the switch is stored.
    if (m_items.empty() && !anyShown())
        return;
    // Replacing the pending wake-up cancels it: the refresh waits for a quiet spell.
    m_pending = m_dependencies.clock.wakeAt(m_dependencies.clock.continuousNow() + debounce, [this] {
        // Kept until the next one fires: a wake-up is never destroyed from within its own call.
        m_fired = std::move(m_pending);
        refresh();
    });
}

bool MenuBarValueItems::anyShown() const {
    for (MenuBarValueKind kind : allMenuBarValueKinds()) {
        if (isOffered(kind) && m_dependencies.isShown(kind))
            return true;
    }
    return false;
}

// Changes only the switch; the item itself is removed in refresh(), once shouldShow() finds the
// kind off.
void MenuBarValueItems::hide(MenuBarValueKind kind) {
    if (m_dependencies.setShown)
        m_dependencies.setShown(kind, false);
}

bool MenuBarValueItems::shouldShow(MenuBarValueKind kind, const MenuBarLook& look,
                                   const MenuBarItemContent& content) const {
    if (!isOffered(kind) || !m_dependencies.isShown(kind))
        return false;
    // With onlyWhenActive set, a to-do item goes while its content is inactive, but a CPU item
    // with the same option stays.
    if (honoursOnlyWhenActive(kind) && look.onlyWhenActive && !content.active)
        return false;
    return true;
}

// A direct call leaves a pending wake-up in place; when that fires with nothing changed, the
// comparison with m_shown keeps it from drawing again.
void MenuBarValueItems::refresh() {
    // Read once, so all kinds are worked out for the same moment.
    const QDateTime now = m_dependencies.clock.wallNow();
    const bool dark = m_dependencies.darkPanel ? m_dependencies.darkPanel() : false;
    const QList<MenuBarValueKind>& kinds = allMenuBarValueKinds();
    for (auto kind = kinds.crbegin(); kind != kinds.crend(); ++kind) {
        const MenuBarLook look = isOffered(*kind) ? m_dependencies.look(*kind) : MenuBarLook::standard(*kind);
        // The content callback is asked only for kinds that can appear, which saves its work for
        // those switched off.
        const MenuBarItemContent content = isOffered(*kind) && m_dependencies.isShown(*kind)
                                               ? m_dependencies.content(*kind, now)
                                               : MenuBarItemContent{};
        if (!shouldShow(*kind, look, content)) {
            // Both entries go together: if m_shown kept the old one, a kind shown again with equal
            // content would be skipped below and its new item would get no picture. Erasing is
            // allowed here because the loop runs over the list of kinds, not over the map.
            m_items.erase(*kind);
            m_shown.erase(*kind);
            continue;
        }
        platform::StatusItem& item = itemFor(*kind);
        // Look and darkness are compared along with the reduced content, so a change of either
        // redraws the item even when the value stays the same.
        Drawn drawn{drawnContent(content, look.style), look, dark};
        const auto shown = m_shown.find(*kind);
        if (shown != m_shown.end() && shown->second == drawn)
            continue;
        const QString spoken = accessibilityText(*kind, drawn.content);
        const std::optional<QImage> picture =
            MenuBarItemGlyph::squareImage(drawn.content, look, dark, iconSide);
        item.setImage(picture.value_or(QImage()));
        item.setLabel(drawn.content.value);
        item.setToolTip(spoken);
        item.setAccessibleLabel(spoken);
        ++m_redraws;
        // Stored last, because drawn is moved from and its content is read in the lines above.
        m_shown.insert_or_assign(*kind, std::move(drawn));
    }
    // Ticks only while there is a time left to count down.
    if (hasItem(MenuBarValueKind::keepAwake) != m_ticker.isActive()) {
        // Reached only when item and ticker disagree: calling start() on a running QTimer begins
        // its interval anew, so frequent refreshes could put off the tick again and again.
        if (hasItem(MenuBarValueKind::keepAwake))
            m_ticker.start();
        else
            m_ticker.stop();
    }
}

QString MenuBarValueItems::labelGuide(MenuBarValueKind kind) {
    switch (kind) {
    case MenuBarValueKind::cpu:
    case MenuBarValueKind::memory:
    case MenuBarValueKind::gpu:
    case MenuBarValueKind::battery:
        return QStringLiteral("100%");
    case MenuBarValueKind::sensor:
        return QStringLiteral("100.0 °C");
    case MenuBarValueKind::network:
        return QStringLiteral("↓999.9 MiB/s ↑999.9 MiB/s");
    case MenuBarValueKind::disk:
        return QStringLiteral("R 999.9 MiB/s W 999.9 MiB/s");
    case MenuBarValueKind::storage:
        return QStringLiteral("999.99 GiB");
    case MenuBarValueKind::power:
        return QStringLiteral("BAT 100%");
    case MenuBarValueKind::thermal:
        return QStringLiteral("Critical");
    case MenuBarValueKind::aiUsage:
        return QStringLiteral("~100 · 100%");
    case MenuBarValueKind::keepAwake:
        return QStringLiteral("99h 59m");
    case MenuBarValueKind::microphone:
        return QString();
    case MenuBarValueKind::todo:
        return QStringLiteral("99");
    case MenuBarValueKind::timer:
        return QStringLiteral("+99:59:59");
    }
    return QString();
}

// Sets once what stays fixed for the item's life; picture, label and tool tip are left to
// refresh(). The reference holds until refresh() erases the kind.
platform::StatusItem& MenuBarValueItems::itemFor(MenuBarValueKind kind) {
    const auto found = m_items.find(kind);
    if (found != m_items.end())
        return *found->second;
    std::unique_ptr<platform::StatusItem> item = m_dependencies.statusItems.create(itemIdentifier(kind));
    item->setTitle(title(kind));
    item->setLabelGuide(labelGuide(kind));
    item->setOnClicked([this, kind](const platform::StatusItemClick& click) { clicked(kind, click); });
    return *m_items.emplace(kind, std::move(item)).first->second;
}

void MenuBarValueItems::clicked(MenuBarValueKind kind, const platform::StatusItemClick& click) {
    switch (click.button) {
    case platform::StatusItemClick::Button::left:
        if (m_dependencies.openPanel)
            m_dependencies.openPanel(kind, click.position);
        return;
    case platform::StatusItemClick::Button::right:
        openMenu(kind, click.position);
        return;
    case platform::StatusItemClick::Button::middle:
        return;
    }
}

void MenuBarValueItems::openMenu(MenuBarValueKind kind, std::optional<QPoint> position) {
    delete m_menu.data();
    auto* menu = new QMenu;
    menu->setAttribute(Qt::WA_DeleteOnClose);
    QAction* hideAction = menu->addAction(QStringLiteral("Hide %1").arg(title(kind)));
    // With this object as context, Qt drops the connection when the object is destroyed.
    connect(hideAction, &QAction::triggered, this, [this, kind] { hide(kind); });
    m_menu = menu;
    // popup() returns at once, so the menu must outlive this call; it deletes itself on closing,
    // which also clears m_menu.
    menu->popup(position.value_or(QCursor::pos()));
}

MenuBarItemContent MenuBarValueItems::drawnContent(const MenuBarItemContent& content,
                                                   MenuBarLook::Style style) {
    MenuBarItemContent drawn = content;
    if (style != MenuBarLook::Style::graph)
        drawn.history.clear();
    // Only the meter draws the fraction, rounded to whole percents: 0.4237 and 0.4241 both become
    // 0.42, compare equal and cause no redraw.
    if (style == MenuBarLook::Style::meter) {
        if (drawn.fraction)
            drawn.fraction = std::round(*drawn.fraction * 100) / 100;
    } else {
        drawn.fraction.reset();
    }
    return drawn;
}

// A charging battery with the value "80%" reads "Battery percentage, 80%, charging". For the
// microphone, active stands for muted and the value is not read out.
QString MenuBarValueItems::accessibilityText(MenuBarValueKind kind, const MenuBarItemContent& content) {
    if (kind == MenuBarValueKind::aiUsage)
        return QStringLiteral("AI usage, %1 left").arg(content.value);
    if (kind == MenuBarValueKind::microphone)
        return content.active ? QStringLiteral("Microphone muted") : QStringLiteral("Microphone on");
    QString text = title(kind) + QStringLiteral(", ") + content.value;
    if (content.battery && content.battery->charging)
        text += QStringLiteral(", charging");
    return text;
}

} // namespace talvorn
