#pragma once

#include <QPointer>
#include <QWidget>


namespace talvorn {

class KitText;

class DropBoxController;
class DSChip;
class ShelfController;
class TileHeader;

// The Shelf control tile: how many things the Shelf keeps and, in its full form, a chip that shows
// or hides the drop box at the pointer. Holds no state. Main thread only.
class ShelfTile final : public QWidget {
public:
    // Either may be null: the tile then counts nothing, or offers no drop box.
    ShelfTile(ShelfController* shelf, DropBoxController* dropBox, bool compact, QWidget* parent = nullptr);

    // "Nothing kept yet", "1 item kept", "3 items kept".
    static QString subtitle(qsizetype items);
    static QString accessibleLabel(qsizetype items);
    qsizetype itemCount() const;
    // Null in the compact form.
    DSChip* dropBoxChip() const { return m_chip; }
    QString text() const;

private:
    void refresh();

    QPointer<ShelfController> m_shelf;
    QPointer<DropBoxController> m_dropBox;
    bool m_compact;
    TileHeader* m_header = nullptr;
    DSChip* m_chip = nullptr;
    KitText* m_label = nullptr;
};

} // namespace talvorn
