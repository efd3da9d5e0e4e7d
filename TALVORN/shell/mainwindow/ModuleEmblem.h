#pragma once

#include "TALVORN/vocabulary/TalvornModule.h"

#include <QWidget>

namespace talvorn {

// A module's symbol in the module's own tint on a rounded square of the same tint, faintly: small
// (32 points) beside a module's name, large (56) in a module's header. Decoration only: the name next
// to it is what assistive technologies read.
class ModuleEmblem final : public QWidget {
    Q_OBJECT

public:
    static constexpr qreal fillOpacity = 0.12;

    ModuleEmblem(TalvornModule module, bool large, QWidget* parent = nullptr);

    TalvornModule module() const { return m_module; }
    bool isLarge() const { return m_large; }
    int side() const { return m_large ? 56 : 32; }
    qreal cornerRadius() const { return m_large ? 16 : 9; }
    // The font size the symbol is set in: the title style when large, the body style when small.
    int symbolPixels() const { return m_large ? 22 : 13; }

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    TalvornModule m_module;
    bool m_large;
};

} // namespace talvorn
