#pragma once

#include "TALVORN/kit/PressableSurface.h"
#include "TALVORN/shell/settings/NotchArt.h"

#include <functional>

namespace talvorn {

class KitText;
class SymbolTile;

// A selectable card of a settings screen: an animated NotchArt, a title (14 points semibold) and a
// short explanation (11 points, secondary), each at most two lines, 8 points apart, with 12 points of
// padding, taking all the room offered. Radius 16 on the card fill with V2Shadow and the kit's press;
// selected, it carries a 2-point accent border and a check mark in its top trailing corner, and its
// picture plays. Keeps no selection of its own: the caller changes its state in `action` and shows the
// new one with setSelected. Read as one button, "title. detail", selected when selected.
// Main thread only.
class PresenceChoice final : public PressableSurface {
    Q_OBJECT

public:
    static constexpr qreal cornerRadius = 16;
    static constexpr int padding = 12;
    static constexpr int spacing = 8;
    static constexpr qreal borderWidth = 2;
    static constexpr int checkInset = 10;
    static constexpr int preferredWidth = 220;

    // `timer`: the picture's clock, for tests; the boot clock when none is given.
    PresenceChoice(NotchArt::Kind art, const QString& title, const QString& detail, bool selected,
                   std::function<void()> action, QWidget* parent = nullptr,
                   std::unique_ptr<ContinuousTimer> timer = {});

    bool isSelected() const { return m_selected; }
    void setSelected(bool selected);

    NotchArt* art() const { return m_art; }
    KitText* titleText() const { return m_title; }
    KitText* detailText() const { return m_detail; }
    // Null while not selected.
    SymbolTile* checkMark() const;

    // The same for every card whatever its texts, so that cards side by side get columns of equal
    // width.
    QSize sizeHint() const override;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    bool m_selected;
    NotchArt* m_art;
    KitText* m_title;
    KitText* m_detail;
    SymbolTile* m_check;
};

} // namespace talvorn
