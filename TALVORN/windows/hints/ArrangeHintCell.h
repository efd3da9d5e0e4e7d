#pragma once

#include "TALVORN/windows/hints/ArrangeHintService.h"

#include <QWidget>

namespace talvorn {

class KeyCaps;
class KitText;

// One row of the hint panel: the arrangement's symbol, its title on one line and its keys, on a faint
// white rounded background, 196 × 28 points.
class ArrangeHintCell final : public QWidget {
public:
    explicit ArrangeHintCell(const ArrangeHintService::Entry& entry, QWidget* parent = nullptr);

    const ArrangeHintService::Entry& entry() const { return m_entry; }
    KitText* title() const { return m_title; }
    KeyCaps* keys() const { return m_keys; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    ArrangeHintService::Entry m_entry;
    KitText* m_title;
    KeyCaps* m_keys;
};

} // namespace talvorn
