#pragma once

#include <QWidget>

#include <QStringList>
#include <functional>

class QMenu;

namespace talvorn {

class InterfaceSettings;
class V3Card;
class KitBorderedButton;
class V3OptionRow;

// The Extra Pages sheet: the Today and Mirror pages switched on or off, and up to four of the user's
// Shortcuts picked, in picking order, for the island's row. The card keeps nothing but what the list
// of Shortcuts gave it; every change goes through the interface settings.
class NotchExtrasCard final : public QWidget {
public:
    // The user's Shortcuts, read each time the card comes into view; none when there is no such tool.
    using ShortcutNames = std::function<QStringList()>;

    NotchExtrasCard(InterfaceSettings& interface, ShortcutNames shortcuts, QWidget* parent = nullptr);

    V3OptionRow* calendarRow() const { return m_calendar; }
    V3OptionRow* mirrorRow() const { return m_mirror; }
    V3OptionRow* shortcutsRow() const { return m_shortcuts; }
    KitBorderedButton* chooseButton() const { return m_choose; }
    // The picker's menu as it would open now.
    void fillMenu(QMenu& menu);
    const QStringList& names() const { return m_names; }

    static QString noShortcutsHint();

protected:
    void showEvent(QShowEvent* event) override;

private:
    void refresh();

    InterfaceSettings& m_interface;
    V3Card* m_card;
    ShortcutNames m_source;
    QStringList m_names;
    V3OptionRow* m_calendar;
    V3OptionRow* m_mirror;
    V3OptionRow* m_shortcuts;
    KitBorderedButton* m_choose;
};

} // namespace talvorn
