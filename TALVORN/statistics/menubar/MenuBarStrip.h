#pragma once

#include "TALVORN/statistics/valueitems/MenuBarItemContent.h"
#include "TALVORN/statistics/valueitems/MenuBarLook.h"

#include <QAbstractButton>
#include <QDateTime>
#include <QTimer>
#include <QWidget>
#include <functional>

namespace talvorn {

// Where the strip and the cards read the items and hand their choices.
struct MenuBarItemsSource {
    std::function<MenuBarLook(MenuBarValueKind)> look;
    std::function<MenuBarItemContent(MenuBarValueKind, const QDateTime&)> content;
};

// A mock menu bar with the value items that are switched on, drawn in their stored looks with live
// values between neutral menus and the application's mark and clock. A click on an item selects it; an
// item its look hides right now is drawn faded. Redraws every 2 seconds. Main thread only.
class MenuBarStrip final : public QWidget {
    Q_OBJECT

public:
    static constexpr int barHeight = 34;

    MenuBarStrip(MenuBarItemsSource source, QList<MenuBarValueKind> kinds, bool dark, MenuBarValueKind selected,
                 std::function<void(MenuBarValueKind)> select, QWidget* parent = nullptr);

    // Whether the real menu bar leaves the item out now: an item that shows only while active, idle.
    static bool isHiddenNow(MenuBarValueKind kind, const MenuBarLook& look, const MenuBarItemContent& content);

    void setDark(bool dark);
    void setSelected(MenuBarValueKind kind);
    const QList<MenuBarValueKind>& kinds() const { return m_kinds; }
    // The item's place on the bar, after the last paint.
    QRectF itemRect(MenuBarValueKind kind) const;
    QSize sizeHint() const override { return {640, barHeight}; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    bool event(QEvent* event) override;

private:
    MenuBarItemsSource m_source;
    QList<MenuBarValueKind> m_kinds;
    bool m_dark;
    MenuBarValueKind m_selected;
    std::function<void(MenuBarValueKind)> m_select;
    QList<QPair<MenuBarValueKind, QRectF>> m_places;
    QTimer m_timer;
};

// One card of the items grid: the live item on a small dark tile, its title, a note when its source is
// off and a round button that puts it in the menu bar or takes it out. A click on the card selects it.
class MenuBarItemCard final : public QAbstractButton {
    Q_OBJECT

public:
    MenuBarItemCard(MenuBarValueKind kind, std::function<void()> toggle, QWidget* parent = nullptr);

    void present(const MenuBarItemContent& content, const MenuBarLook& look, bool on, bool ready, bool selected);
    MenuBarValueKind kind() const { return m_kind; }
    QAbstractButton* toggleButton() const { return m_toggle; }
    // "Needs System sampling", … while the source is off; empty otherwise.
    QString note() const;
    static QString noteFor(MenuBarValueKind kind);
    QSize sizeHint() const override { return {170, 108}; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    MenuBarValueKind m_kind;
    MenuBarItemContent m_content;
    MenuBarLook m_look;
    bool m_on = false;
    bool m_ready = true;
    bool m_selected = false;
    QAbstractButton* m_toggle;
};

} // namespace talvorn
