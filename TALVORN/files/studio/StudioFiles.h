#pragma once

#include <QFrame>
#include <QStringList>

class QMimeData;
class QPushButton;
class QStackedLayout;

namespace talvorn {

class KitBorderedButton;
class KitText;

// The drop area of a studio page: takes local files and folders dropped on it and hands each list on
// with `dropped`. While empty it shows its symbol, title, detail and a choose button; otherwise the
// filled view. It marks itself while a drop hovers over it. Disabled, it takes no drop.
class StudioFiles final : public QFrame {
    Q_OBJECT

public:
    StudioFiles(const QString& symbol, const QString& title, const QString& detail, const QString& chooseTitle,
                QWidget* filled, QWidget* parent = nullptr);

    void setEmpty(bool empty);
    bool isEmpty() const { return m_empty; }
    bool isHovered() const { return m_hovered; }
    KitBorderedButton* chooseButton() const { return m_choose; }

Q_SIGNALS:
    void dropped(const QStringList& paths);
    void chooseRequested();

protected:
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragLeaveEvent(QDragLeaveEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    static QStringList localPaths(const QMimeData* data);
    void setHovered(bool hovered);

    QStackedLayout* m_stack = nullptr;
    QWidget* m_prompt = nullptr;
    QWidget* m_filled = nullptr;
    KitBorderedButton* m_choose = nullptr;
    bool m_empty = true;
    bool m_hovered = false;
};

} // namespace talvorn
