#pragma once

#include "TALVORN/clipboard/store/ClipboardEntry.h"

#include <QWidget>
#include <functional>

class QAbstractButton;

namespace talvorn {

class ClipboardController;
class ClipboardPasteSequence;
class KitBorderedButton;
class KitText;
class SequencePickRow;
class V3Card;

// The "Paste in Order" sheet: the user clicks text and link records in the order they are to be
// pasted, then copies them as one text or starts a paste sequence. It keeps only the picks; the copy
// and the sequence are the controller's. Main thread.
class PasteInOrderSheet final : public QWidget {
    Q_OBJECT

public:
    static constexpr int listLimit = 40;
    static constexpr int pickLimit = 50;

    // `makeStatus`: the paste sequence's status view; null: no status card.
    PasteInOrderSheet(ClipboardController& clipboard, std::function<void()> close,
                      std::function<QWidget*(ClipboardPasteSequence&)> makeStatus = {}, QWidget* parent = nullptr);

    // Text and link records, newest first (stable), at most 40.
    static QList<ClipboardEntry> candidates(const QList<ClipboardEntry>& entries);

    const QList<QUuid>& picked() const { return m_picked; }
    void toggle(const QUuid& id);
    void copyAsOneText();
    void start();

    QList<SequencePickRow*> rows() const { return m_rows; }
    KitText& countText() const { return *m_count; }
    KitBorderedButton& clearButton() const { return *m_clear; }
    KitBorderedButton& copyButton() const { return *m_copy; }
    KitBorderedButton& startButton() const { return *m_start; }
    QWidget* emptyView() const { return m_empty; }
    QWidget& statusCard() const;

private:
    void refresh();

    ClipboardController& m_clipboard;
    std::function<void()> m_close;
    QList<QUuid> m_picked;
    V3Card* m_status = nullptr;
    bool m_hasStatus = false;
    QWidget* m_list = nullptr;
    QWidget* m_empty = nullptr;
    QList<SequencePickRow*> m_rows;
    KitText* m_count = nullptr;
    KitBorderedButton* m_clear = nullptr;
    KitBorderedButton* m_copy = nullptr;
    KitBorderedButton* m_start = nullptr;
};

} // namespace talvorn
