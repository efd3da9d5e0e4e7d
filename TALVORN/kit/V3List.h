#pragma once

#include "TALVORN/kit/KitSurface.h"

class QVBoxLayout;

namespace talvorn {

// The rounded surface that stacks rows (V3Row): 2 points between rows, 6 points of padding, the surface
// colour in a rectangle of radius 18 with V2Shadow.
class V3List final : public KitSurface {
public:
    static constexpr qreal cornerRadius = 18;
    static constexpr int padding = 6;
    static constexpr int spacing = 2;

    explicit V3List(QWidget* parent = nullptr);

    // Appends a row; the list takes it over.
    void addRow(QWidget* row);
    QVBoxLayout* rowLayout() const { return m_rows; }

private:
    QVBoxLayout* m_rows;
};

} // namespace talvorn
