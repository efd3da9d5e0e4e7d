#pragma once

#include <QList>
#include <QWidget>

class QAbstractButton;

namespace talvorn {

class DisplayInventoryController;
class KitBorderedButton;
class KitText;
class SoftwareDimmingController;
struct DisplayInventoryRecord;

// The Displays tile's detail in the quick-controls panel: one row per active display of the latest
// inventory with its software dimming level (Off, 20, 40, 60 %); a level above zero starts the
// 15-second preview, kept or undone from the bar under the list. Only software dimming, never the
// hardware brightness. The detail reads the two controllers and calls them; its rows are keyed by
// display and changed in place. Main thread.
class DisplaysDetail final : public QWidget {
    Q_OBJECT

public:
    static inline const QList<int> levels{0, 20, 40, 60};

    // Both controllers outlive the detail. Reads the displays once when no snapshot exists yet.
    DisplaysDetail(DisplayInventoryController& displays, SoftwareDimmingController& dimming, QWidget* parent = nullptr);
    ~DisplaysDetail() override;

    // A click on a level chip.
    void choose(int level, const DisplayInventoryRecord& record);

    // The level chip of a display, by level; null when the display has no row.
    QAbstractButton* chip(quint32 displayID, int level) const;
    // The header's "Dimmed …%" of a display; empty when it has no row.
    QString dimmedText(quint32 displayID) const;
    KitText* previewText() const { return m_previewText; }
    KitBorderedButton* keepButton() const { return m_keep; }
    KitBorderedButton* undoButton() const { return m_undo; }
    KitText* statusText() const { return m_status; }
    KitText* fallbackText() const { return m_fallback; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    struct Row;
    void refresh();
    void loadIfNeeded();

    DisplayInventoryController& m_displays;
    SoftwareDimmingController& m_dimming;
    QList<Row*> m_rows;
    QWidget* m_list = nullptr;
    QWidget* m_previewBar = nullptr;
    KitText* m_previewText = nullptr;
    KitBorderedButton* m_keep = nullptr;
    KitBorderedButton* m_undo = nullptr;
    KitText* m_status = nullptr;
    KitText* m_fallback = nullptr;
};

} // namespace talvorn
