#pragma once

#include "platform/switcherinput/SwitcherInput.h"

#include <QHash>
#include <QList>
#include <QPointer>
#include <QUuid>
#include <QWidget>

class QGridLayout;
class QLabel;
class QLineEdit;
class QPushButton;
class QScrollArea;
class QStackedWidget;

namespace talvorn {

class SwitcherWindowCard;
class WindowSwitcherController;

// The whole content of the switcher's panel, drawn from the controller's published state: the search
// row (once asked for), the last command's result, then a failure to switch, the window grid or an
// empty state, and a footer of hints. It owns no window data: every action calls the controller.
//
// The panel never takes the keyboard focus from the user's window; the keys arrive through the
// controller, which hands the search row what it types.
class SwitcherPanelView final : public QWidget {
    Q_OBJECT
public:
    // Hidden cards kept beyond this many are dropped.
    static constexpr qsizetype spareCardLimit = 64;

    explicit SwitcherPanelView(WindowSwitcherController& controller, QWidget* parent = nullptr);

    bool isSearching() const { return m_searching; }
    // A new session on the kept panel: no search row until asked for again.
    void beginSession();
    // Takes a typed key for the search field; false when the view has no use for it.
    bool forwardKey(const platform::HeldKey& key);

    // For tests and the accessibility tree.
    QList<SwitcherWindowCard*> cards() const { return m_cards; }
    // How many columns the cards are laid in now.
    int cardColumns() const;
    SwitcherWindowCard* card(const QUuid& id) const { return m_cardsByID.value(id); }
    QString stateTitle() const;
    QString footerHint() const;
    // What the footer shows now.
    QString shownFooterHint() const;
    bool showsSearchRow() const;
    bool showsSearchButton() const;
    bool showsScreenRecordingPrompt() const;
    QString commandText() const;
    QLineEdit* searchField() const { return m_searchField; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    // Tells a screen reader the selected card once per card and session, while the panel shows.
    void tellSelection();
    // Gives the cards the controller's windows in order, reusing the cards there are.
    void rebuildCards();
    void updateSelection();
    void updateThumbnails();
    void updateState();
    void updateFooter();
    void updateSearchRow();
    void startSearching();
    void showMenu(SwitcherWindowCard* card, const QPoint& globalPosition);

    WindowSwitcherController& m_controller;
    bool m_searching = false;
    int m_seenSearchRequest = 0;
    // The card a screen reader was last told is selected, this session: the panel never takes the
    // focus (the keyboard is held for it), so a reader hears the selection only when told.
    QPointer<QWidget> m_toldCard;

    QWidget* m_searchRow = nullptr;
    QLineEdit* m_searchField = nullptr;
    QLabel* m_commandLabel = nullptr;
    QStackedWidget* m_states = nullptr;
    QWidget* m_failure = nullptr;
    QLabel* m_failureTitle = nullptr;
    QLabel* m_failureText = nullptr;
    QScrollArea* m_scroll = nullptr;
    QWidget* m_grid = nullptr;
    QGridLayout* m_gridLayout = nullptr;
    QWidget* m_empty = nullptr;
    QLabel* m_emptyTitle = nullptr;
    QLabel* m_emptyText = nullptr;
    QLabel* m_hint = nullptr;
    QWidget* m_screenPrompt = nullptr;
    QPushButton* m_searchButton = nullptr;
    // The cards shown, in the list's order, and those kept hidden for windows that may come again.
    QList<SwitcherWindowCard*> m_cards;
    QHash<QUuid, SwitcherWindowCard*> m_cardsByID;
    QHash<QUuid, SwitcherWindowCard*> m_spareCards;
};

} // namespace talvorn
