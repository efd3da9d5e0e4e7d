#pragma once

#include <QAbstractButton>
#include <QMenu>
#include <QPointer>
#include <QStringList>

namespace talvorn {

// A pop-up menu button: the current choice and an up-and-down chevron on KitBezel, 28 points high, as
// wide as its longest choice. A click, Space, Return or Alt+Down opens the menu of choices (the
// current one checked); Up and Down choose the previous or next choice without it. For assistive
// technologies it is a combo box named by the caller whose value is the current choice.
class KitPicker final : public QAbstractButton {
    Q_OBJECT
public:
    static constexpr int controlHeight = 28;
    static constexpr qreal cornerRadius = 6;

    explicit KitPicker(const QStringList& choices, QWidget* parent = nullptr);

    QStringList choices() const { return m_choices; }
    int currentIndex() const { return m_current; }
    QString currentText() const { return m_choices.value(m_current); }
    // Out-of-range indexes are ignored.
    void setCurrentIndex(int index);
    // The menu while it is open; none otherwise.
    QMenu* openMenu() const { return m_menu; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

Q_SIGNALS:
    // The choice changed, by the user or the caller.
    void currentIndexChanged(int index);
    // The user chose `index` (from the menu or with the arrow keys), changed or not.
    void activated(int index);

protected:
    void paintEvent(QPaintEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void showMenu();
    void choose(int index);

    QStringList m_choices;
    int m_current = 0;
    QPointer<QMenu> m_menu;
};

} // namespace talvorn
