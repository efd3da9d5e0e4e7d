#pragma once

#include "TALVORN/kit/DSCategory.h"

#include <QWidget>
#include <optional>

namespace talvorn::platform {
struct AppearanceState;
}

namespace talvorn {

// A symbol centred in a rounded square of `size` points, coloured by a page category: quietly (the
// category's tint on the well colour) or, when active, white on the category's solid colour. Without a
// category the quiet look is a primary-coloured symbol and the active fill is the accent colour.
// Decorative: no accessible name, no clicks.
class DSIconBadge final : public QWidget {
public:
    static constexpr qreal glyphScale = 0.47;

    // A size that is negative or not finite counts as 0.
    DSIconBadge(const QString& symbol, std::optional<DSCategory> category, bool active, qreal size,
                QWidget* parent = nullptr);

    QString symbol() const { return m_symbol; }
    std::optional<DSCategory> category() const { return m_category; }
    bool isActive() const { return m_active; }
    qreal badgeSize() const { return m_size; }
    // The font size of the symbol: 0.47 of the badge's side.
    qreal glyphPixels() const { return glyphScale * m_size; }
    // 12 from a size of 40 up, 10 below.
    static qreal cornerRadius(qreal size) { return size >= 40 ? 12 : 10; }

    static QColor symbolColor(std::optional<DSCategory> category, bool active,
                              const platform::AppearanceState& appearance);
    static QColor fillColor(std::optional<DSCategory> category, bool active,
                            const platform::AppearanceState& appearance);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString m_symbol;
    std::optional<DSCategory> m_category;
    bool m_active;
    qreal m_size;
};

} // namespace talvorn
