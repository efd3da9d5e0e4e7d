#pragma once

#include "TALVORN/clipboard/store/ClipboardEntry.h"

#include <QAbstractButton>
#include <optional>

namespace talvorn {

// One pickable record of the paste-in-order sheet: a circle with the record's place among the picks
// (empty while it is not picked) and its title. A click toggles the pick.
class SequencePickRow final : public QAbstractButton {
public:
    SequencePickRow(ClipboardEntry entry, std::optional<int> number, QWidget* parent = nullptr);

    const ClipboardEntry& entry() const { return m_entry; }
    std::optional<int> number() const { return m_number; }

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    ClipboardEntry m_entry;
    std::optional<int> m_number;
};

} // namespace talvorn
