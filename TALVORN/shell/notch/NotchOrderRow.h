#pragma once

#include <QString>
#include <QWidget>
#include <functional>
#include <optional>

class QAbstractButton;

namespace talvorn {

class KitSwitch;
class KitText;

// One line of the cards that order things and switch them (the drop tiles, the pages): the symbol in a
// column 20 wide, the title with its detail under it or its note beside it, flexible space, the two
// arrows when the item has a place to move, and a small switch named by the title.
class NotchOrderRow final : public QWidget {
    Q_OBJECT

public:
    struct Look {
        QString symbol;
        QString title;
        std::optional<QString> detail;
        std::optional<QString> note;
        QString upHelp;
        QString downHelp;
    };
    struct State {
        bool arrows = true;
        bool canMoveUp = true;
        bool canMoveDown = true;
        bool on = false;
        bool switchEnabled = true;
    };

    NotchOrderRow(const Look& look, const State& state, QWidget* parent = nullptr);

    // Null without arrows.
    QAbstractButton* upButton() const { return m_up; }
    QAbstractButton* downButton() const { return m_down; }
    KitSwitch* toggle() const { return m_switch; }
    KitText* titleText() const { return m_title; }
    KitText* noteText() const { return m_note; }

signals:
    // -1 up, +1 down.
    void moved(int offset);
    void switched(bool on);

private:
    QAbstractButton* m_up = nullptr;
    QAbstractButton* m_down = nullptr;
    KitSwitch* m_switch;
    KitText* m_title;
    KitText* m_note = nullptr;
};

} // namespace talvorn
