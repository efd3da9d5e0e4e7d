#pragma once

#include "TALVORN/kit/KitSurface.h"

#include <QList>
#include <optional>

namespace talvorn {

class KitText;

// A large banner: an orb, a title block (24-point bold rounded title and a wrapping subtitle, read as one
// element) and actions. It shows the first arrangement whose ideal width fits: wide (orb, title block, a
// gap of at least 12 points and the actions in one row) or narrow (orb and title block in a row, the
// actions under them, leading). Surface colour, radius 24, 24 points of padding, V2Shadow.
class V2Hero final : public KitSurface {
public:
    enum class Arrangement {
        wide,
        narrow,
    };

    static constexpr qreal cornerRadius = 24;
    static constexpr int padding = 24;
    static constexpr int wideSpacing = 24;
    static constexpr int narrowSpacing = 16;
    static constexpr int actionSpacing = 8;
    static constexpr int minimumGap = 12;

    // Takes over the orb (may be null) and the actions (may be empty).
    V2Hero(const QString& title, const std::optional<QString>& subtitle, QWidget* orb,
           const QList<QWidget*>& actions, QWidget* parent = nullptr);

    // Shows new texts in place; the subtitle only where the hero was made with one.
    void setTexts(const QString& title, const QString& subtitle);

    // The arrangement for a width of the whole hero, and the one shown now.
    Arrangement arrangementFor(int width) const;
    Arrangement arrangement() const { return arrangementFor(width()); }
    // The content width that the wide arrangement needs.
    int wideIdealWidth() const;

    QWidget* orb() const { return m_orb; }
    QWidget* titleBlock() const { return m_titleBlock; }
    QWidget* actions() const { return m_actions; }
    KitText* titleView() const { return m_title; }
    KitText* subtitleView() const { return m_subtitle; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    struct Placement {
        QRect orb;
        QRect titleBlock;
        QRect actions;
        int height = 0; // of the whole hero
    };
    Placement placementFor(int width) const;
    void place();
    QSize orbSize() const;
    QSize actionsSize() const;
    int titleIdealWidth() const;

    QWidget* m_orb;
    QWidget* m_titleBlock;
    KitText* m_title;
    KitText* m_subtitle = nullptr;
    QWidget* m_actions = nullptr;
    // The widths layouts asked the height for since the size last changed: a new text that keeps
    // every one of them (and both size hints) leaves the layouts as they stand. Past 16 any new text
    // lays out again.
    mutable QList<int> m_askedWidths;
    mutable bool m_askedTooMany = false;
};

} // namespace talvorn
