#pragma once

#include <QList>
#include <QWidget>

class QVBoxLayout;

namespace talvorn {

class NotchOrderRow;
class V3Card;

// The card of the sheets that order and switch things: its rows with a divider between each two,
// drawn again whole whenever the saved order changes, and an optional footer under them.
class NotchOrderList final : public QWidget {
public:
    explicit NotchOrderList(QWidget* parent = nullptr);

    // Takes over the rows; the ones shown before leave once the event that asked for them is over.
    void setRows(const QList<NotchOrderRow*>& rows);
    const QList<NotchOrderRow*>& rows() const { return m_rows; }
    void setFooter(QWidget* footer);

private:
    V3Card* m_card;
    QVBoxLayout* m_stack;
    QList<NotchOrderRow*> m_rows;
};

} // namespace talvorn
