#pragma once

#include "TALVORN/kit/KitSurface.h"

#include <optional>

namespace talvorn {

class FittingText;
class KitText;
class SymbolTile;

// A tile with one figure: an optional symbol in `tint`, the value (22-point bold rounded, one line,
// shrinking to 60 % before it is cut) and the label under it (one line). Surface colour, radius 16,
// 16 points of padding, V2Shadow; read as one element.
class V2Figure final : public KitSurface {
public:
    static constexpr qreal cornerRadius = 16;
    static constexpr int padding = 16;

    V2Figure(const QString& label, const QString& value, const std::optional<QString>& symbol,
             const AdaptiveColor& tint, QWidget* parent = nullptr);

    // Null without a symbol.
    SymbolTile* symbolView() const { return m_symbol; }
    FittingText* valueView() const { return m_value; }
    KitText* labelView() const { return m_label; }

private:
    SymbolTile* m_symbol = nullptr;
    FittingText* m_value;
    KitText* m_label;
};

} // namespace talvorn
