#pragma once

#include <QStringList>
#include <QWidget>

namespace talvorn {

// A row of mutually exclusive segments, one of them selected, on a rounded well; the selected one
// stands on a raised surface. Clicks and the arrow keys choose. For assistive technologies it is a group
// named by the caller (setAccessibleName, never changed by a choice) whose segments are radio buttons,
// each named by its title, checked while selected and chosen by its press action.
class KitSegmentedControl final : public QWidget {
    Q_OBJECT
public:
    explicit KitSegmentedControl(const QStringList& titles, QWidget* parent = nullptr);

    QStringList titles() const { return m_titles; }
    // New titles for the same segments (counts in them, for example); the selection stays.
    void setTitles(const QStringList& titles);
    int currentIndex() const { return m_current; }
    // Out-of-range indexes are ignored.
    void setCurrentIndex(int index);
    QRectF segmentRect(int index) const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

Q_SIGNALS:
    void currentIndexChanged(int index);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    QStringList m_titles;
    int m_current = 0;
};

} // namespace talvorn
