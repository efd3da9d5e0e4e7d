#pragma once

#include "TALVORN/windows/hints/ArrangeHintService.h"

#include <QWidget>

namespace talvorn {

class KeyCaps;
class KitText;

// One row of the hint panel: the arrangement's symbol, its title on one line and its keys, on a faint
// white rounded background, 28 points high and at least 196 wide, wider where the title and keys need it.
class ArrangeHintCell final : public QWidget {
public:
    explicit ArrangeHintCell(const ArrangeHintService::Entry& entry, QWidget* parent = nullptr);

    const ArrangeHintService::Entry& entry() const { return m_entry; }
    KitText* title() const { return m_title; }
    KeyCaps* keys() const { return m_keys; }
    // The width that shows the whole title beside the keys.
    int neededWidth() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    ArrangeHintService::Entry m_entry;
    KitText* m_title;
    KeyCaps* m_keys;
};

} // namespace talvorn
