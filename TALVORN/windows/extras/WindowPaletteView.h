#pragma once

#include "TALVORN/vocabulary/WindowArrangement.h"
#include "TALVORN/windows/extras/WindowPaletteChoice.h"

#include <QList>
#include <QRectF>
#include <QWidget>
#include <array>
#include <functional>
#include <optional>

namespace talvorn {

class KitText;
class MiniScreen;
class WindowPaletteChip;

// The content of the layout palette: a header naming the application (or the item under the pointer),
// a grid of fifteen layouts and a row of chips that tuck the window, move it to the next display or
// restore it. It performs nothing itself: each click hands its choice to `choose`.
class WindowPaletteView final : public QWidget {
public:
    using Choose = std::function<void(const WindowPaletteChoice& choice)>;

    static constexpr int fixedWidth = 262;
    static constexpr int padding = 10;
    static constexpr int spacing = 8;
    static constexpr int gridSpacing = 6;
    static constexpr qreal cornerRadius = 14;

    WindowPaletteView(const QString& appName, bool multipleDisplays, Choose choose,
                      QWidget* parent = nullptr);

    // Three rows of five layouts.
    static const std::array<std::array<WindowArrangement, 5>, 3>& layoutRows();
    // The share of the screen a grid layout fills, in unit coordinates; the whole screen for any
    // arrangement without a row of its own.
    static QRectF region(WindowArrangement arrangement);

    std::optional<WindowPaletteChoice> hovered() const { return m_hovered; }
    QString headerText() const;
    KitText* header() const { return m_header; }
    QList<MiniScreen*> cells() const { return m_cells; }
    QList<WindowPaletteChip*> chips() const { return m_chips; }
    // The choice of a cell or chip of this view.
    std::optional<WindowPaletteChoice> choiceOf(const QWidget* item) const;

    // The pointer entered or left the item of `choice`. Leaving clears only a hover that is still
    // that item's, so moving straight from one item to the next never shows the application name.
    void pointerEntered(const WindowPaletteChoice& choice);
    void pointerLeft(const WindowPaletteChoice& choice);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void addItem(QWidget* item, const WindowPaletteChoice& choice);
    void refreshHover();

    QString m_appName;
    Choose m_choose;
    std::optional<WindowPaletteChoice> m_hovered;
    KitText* m_header;
    QList<MiniScreen*> m_cells;
    QList<WindowPaletteChip*> m_chips;
    QList<std::pair<QWidget*, WindowPaletteChoice>> m_items;
};

} // namespace talvorn
