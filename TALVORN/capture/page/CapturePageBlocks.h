#pragma once

#include "TALVORN/kit/PressableSurface.h"

#include <QWidget>

namespace talvorn {

// One numbered step of the how-it-works guide: the symbol on a tinted tile with the number's badge at
// its corner, then the title over the text, which wraps and is never cut.
class HowToStep final : public QWidget {
public:
    HowToStep(int number, const QString& symbol, const QString& title, const QString& text, QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    int m_number;
};

// A card that opens a tool: the symbol on a tinted tile, the title and a text that wraps, never cut.
// The whole card is the button.
class ToolCard final : public PressableSurface {
public:
    ToolCard(const QString& symbol, const QString& title, const QString& text, QWidget* parent = nullptr);
};

} // namespace talvorn
