#pragma once

#include "TALVORN/devices/displays/DisplayInventoryRecord.h"

#include <QList>
#include <QPointer>
#include <QWidget>
#include <functional>

class QHBoxLayout;

namespace talvorn {

class DisplayModeSwitcher;
class KitBorderedButton;
class KitText;
class SoftwareDimmingController;

// One active screen's card: its name, current mode, and the size, refresh-rate and dimming choices.
// The buttons are made again only when the record changes; their states follow every update.
class DisplayScreenCard final : public QWidget {
    Q_OBJECT

public:
    // `copyDetails` puts the card's display on the clipboard.
    DisplayScreenCard(DisplayModeSwitcher& modes, SoftwareDimmingController& dimming,
                      std::function<void(const DisplayInventoryRecord&)> copyDetails,
                      QWidget* parent = nullptr);

    void update(const DisplayInventoryRecord& record, bool stale);

    const QList<QPointer<KitBorderedButton>>& sizeButtons() const { return m_sizes; }
    const QList<QPointer<KitBorderedButton>>& rateButtons() const { return m_rates; }
    const QList<QPointer<KitBorderedButton>>& levelButtons() const { return m_levels; }
    // Why this screen's dimming was refused at its last chip click, or why it cannot be dimmed now:
    // shown under its chips, where the click was.
    std::optional<QString> dimmingNote() const;

signals:
    // The note under the chips changed: the page drops a copy of it from its foot.
    void dimmingNoteChanged();

private:
    void rebuild();
    void refreshStates(bool stale);

    DisplayModeSwitcher& m_modes;
    std::function<void(const DisplayInventoryRecord&)> m_copyDetails;
    SoftwareDimmingController& m_dimming;
    std::optional<DisplayInventoryRecord> m_record;
    bool m_stale = false;
    KitText* m_title;
    KitText* m_detail;
    QHBoxLayout* m_sizeRow;
    QHBoxLayout* m_rateRow;
    QHBoxLayout* m_levelRow;
    QWidget* m_sizeBox;
    QWidget* m_rateBox;
    QList<QPointer<KitBorderedButton>> m_sizes;
    QList<QPointer<KitBorderedButton>> m_rates;
    QList<QPointer<KitBorderedButton>> m_levels;
    KitText* m_dimNote;
    std::optional<QString> m_refusal;
};

} // namespace talvorn
