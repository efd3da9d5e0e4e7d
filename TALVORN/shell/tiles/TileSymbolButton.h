#pragma once

#include "TALVORN/kit/AdaptiveColor.h"

#include <QAbstractButton>
#include <optional>

namespace talvorn {

// A small plain button that shows one symbol, optionally on a filled capsule: the tile board's remove,
// handle and arrow buttons and a tile's open button. Its label is both tooltip and accessible name.
class TileSymbolButton : public QAbstractButton {
    Q_OBJECT

public:
    TileSymbolButton(const QString& symbol, int pixels, const AdaptiveColor& color,
                     std::optional<AdaptiveColor> capsule, QSize size, const QString& label,
                     QWidget* parent = nullptr);

    const QString& symbol() const { return m_symbol; }
    // The remove button draws its symbol over a white disc, so the minus reads white on red.
    void setDiscBehind(bool disc) { m_disc = disc; }

    QSize sizeHint() const override { return size(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString m_symbol;
    int m_pixels;
    AdaptiveColor m_color;
    std::optional<AdaptiveColor> m_capsule;
    bool m_disc = false;
};

} // namespace talvorn
