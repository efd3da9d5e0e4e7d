#pragma once

#include "TALVORN/clipboard/page/ClipRowAction.h"
#include "TALVORN/clipboard/store/ClipboardCollection.h"
#include "TALVORN/clipboard/store/ClipboardEntry.h"

#include <QPointer>
#include <QWidget>
#include <functional>

class QAbstractButton;
class QMenu;

namespace talvorn {

class KitText;
class SymbolTile;

// The row of one clipboard record on the clipboard page: a thumbnail or kind icon, the title and a
// detail line; a click copies the record again, the star keeps or unkeeps it, and while the pointer is
// over the row a preview, a menu of the other actions and a delete button appear. The row changes no
// data: it reports each action through `act`. Record text is always drawn as plain text. Main thread.
class ClipRow final : public QWidget {
    Q_OBJECT

public:
    using Act = std::function<void(const ClipRowAction&)>;

    // Which hand-offs exist in this application; an action without its tool is not offered.
    struct HandOffs {
        bool shelf = false;
        bool readText = false;
    };

    ClipRow(ClipboardEntry entry, bool copied, QList<ClipboardCollection> collections, HandOffs handOffs,
            double now, Act act, QWidget* parent = nullptr);
    ~ClipRow() override;

    const ClipboardEntry& entry() const { return m_entry; }
    bool isCopied() const { return m_copied; }
    void setCopied(bool copied);
    bool isHovering() const { return m_hovering; }
    void setHovering(bool hovering);
    bool isPreviewing() const { return m_preview != nullptr; }
    // Opens the preview popover at the eye button.
    void preview();

    // "12 characters · Text Editor · 2 hours ago"; `now` in seconds since 2001-01-01 UTC.
    static QString detailText(const ClipboardEntry& entry, double now);
    // The record menu: favorites, "Keep in", the hand-off, and "Delete". Collection names are shown as
    // they are, with "&" kept as a character.
    static void fillRecordMenu(QMenu& menu, const ClipboardEntry& entry, const QList<ClipboardCollection>& collections,
                               HandOffs handOffs, const Act& act);
    static QString escapedForMenu(const QString& text);

    QAbstractButton& copyButton() const { return *m_copyButton; }
    QAbstractButton& starButton() const { return *m_star; }
    QAbstractButton& previewButton() const { return *m_eye; }
    QAbstractButton& moreButton() const { return *m_more; }
    QAbstractButton& deleteButton() const { return *m_trash; }
    // Built on first use: most rows never open it.
    QMenu& moreMenu();
    KitText& titleText() const { return *m_title; }
    KitText& detailLine() const { return *m_detail; }
    SymbolTile& checkMark() const { return *m_check; }
    QWidget* previewPopup() const { return m_preview; }
    // The context menu's actions, built on demand.
    QMenu* makeContextMenu();

protected:
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    void refreshControls();
    void refreshDetail();

    ClipboardEntry m_entry;
    bool m_copied;
    QList<ClipboardCollection> m_collections;
    HandOffs m_handOffs;
    double m_now;
    Act m_act;
    bool m_hovering = false;
    QAbstractButton* m_copyButton = nullptr;
    KitText* m_title = nullptr;
    KitText* m_detail = nullptr;
    SymbolTile* m_check = nullptr;
    QAbstractButton* m_eye = nullptr;
    QAbstractButton* m_more = nullptr;
    QMenu* m_moreMenu = nullptr;
    QAbstractButton* m_trash = nullptr;
    QAbstractButton* m_star = nullptr;
    QPointer<QWidget> m_preview;
};

} // namespace talvorn
