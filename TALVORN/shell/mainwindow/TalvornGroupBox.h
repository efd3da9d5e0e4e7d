#pragma once

#include "TALVORN/kit/AdaptiveColor.h"

#include <QWidget>

namespace talvorn {

class DSCard;
class KitText;

// A group of settings or readings drawn as the same card as a TalvornSurface, with a plain heading
// label instead of a symbol-and-title row. The colour callers pass does not change the drawing.
class TalvornGroupBox final : public QWidget {
    Q_OBJECT

public:
    static constexpr int spacing = 12;
    static constexpr int padding = 16;

    // Takes over `content`, which is stretched to the full width.
    TalvornGroupBox(const QString& label, QWidget* content, const AdaptiveColor& color,
                    QWidget* parent = nullptr);

    KitText* label() const { return m_label; }
    QWidget* content() const { return m_content; }
    DSCard* card() const { return m_card; }

private:
    KitText* m_label;
    QWidget* m_content;
    DSCard* m_card;
};

} // namespace talvorn
