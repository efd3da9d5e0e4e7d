#pragma once

#include <QAbstractButton>
#include <QList>
#include <QString>
#include <QUrl>
#include <QUuid>
#include <QWidget>
#include <functional>

class QHBoxLayout;
class QLabel;
class QMimeData;
class QScrollArea;

namespace talvorn {

// A Shelf item as the island's Shelf tab shows it, with the collection that holds it.
struct IslandShelfEntry {
    enum class Kind { text, link, file };
    QUuid collection = {};
    QUuid id = {};
    QString title = {};
    Kind kind = Kind::text;
    QString text = {};
    QUrl link = {};
    // The file's last known path.
    QString path = {};
    friend bool operator==(const IslandShelfEntry&, const IslandShelfEntry&) = default;
};

// One Shelf item: its kind's symbol (a file's icon), its title, and while the pointer rests on it a
// small button that takes it off the Shelf. It drags out as its text, link or file.
class IslandShelfChip final : public QAbstractButton {
public:
    static constexpr QSize size{88, 100};
    explicit IslandShelfChip(IslandShelfEntry entry, QWidget* parent = nullptr);

    const IslandShelfEntry& entry() const { return m_entry; }
    QAbstractButton* closeButton() const { return m_close; }
    // What dragging the chip out carries.
    static QMimeData* dragData(const IslandShelfEntry& entry);

    QSize sizeHint() const override { return size; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    bool hitButton(const QPoint& position) const override;

private:
    void setHovering(bool hovering);

    IslandShelfEntry m_entry;
    QAbstractButton* m_close;
    QPoint m_pressedAt;
    bool m_hovering = false;
};

// The open island's Shelf tab: every Shelf item in one sideways row (the first 40 as chips), files
// dropped on it kept on the Shelf, and "Open Shelf" for the Shelf page. A click opens a file item and
// copies a text or link item.
class IslandShelfTab final : public QWidget {
public:
    static constexpr int chipLimit = 40;
    struct Actions {
        std::function<void(const IslandShelfEntry&)> open = {};
        std::function<void(const IslandShelfEntry&)> copy = {};
        std::function<void(const IslandShelfEntry&)> remove = {};
        // Keeps dropped files and links on the Shelf.
        std::function<void(const QList<QUrl>&)> keep = {};
        // Closes the island and shows the Shelf page.
        std::function<void()> openShelf = {};
    };

    explicit IslandShelfTab(Actions actions, QWidget* parent = nullptr);
    // Every item of the Shelf, collection after collection, each in its stored order.
    void setEntries(const QList<IslandShelfEntry>& entries);
    const QList<IslandShelfChip*>& chips() const { return m_chips; }
    bool isTargeted() const { return m_targeted; }
    QString countLine() const;
    QAbstractButton* openButton() const { return m_open; }
    // "The Shelf is empty", "1 item · …", "N items · …".
    static QString countLine(qsizetype items);
    // Takes a drop of `data`: false when it carries no URL.
    bool drop(const QMimeData& data);

protected:
    void paintEvent(QPaintEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dragLeaveEvent(QDragLeaveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    void setTargeted(bool targeted);

    Actions m_actions;
    QList<IslandShelfEntry> m_entries;
    QList<IslandShelfChip*> m_chips;
    bool m_targeted = false;
    QWidget* m_empty;
    QScrollArea* m_scroll;
    QHBoxLayout* m_row;
    QLabel* m_count;
    QAbstractButton* m_open;
};

} // namespace talvorn
