#pragma once

#include "TALVORN/vocabulary/TalvornDestination.h"

#include <QWidget>

namespace talvorn {

class DSIconBadge;
class KitText;

// The header row of the home page: the page's badge and its title as a heading, left-aligned. Other
// pages draw their own header inside their content.
class PageHeader final : public QWidget {
    Q_OBJECT

public:
    static constexpr int spacing = 12;
    static constexpr int minimumTrailingSpace = 12;
    // As large as every other page's header (V3Page's badge and title).
    static constexpr int badgeSize = 44;
    static constexpr int titlePixels = 26;
    static constexpr int horizontalInset = 24;
    static constexpr int topInset = 16;
    static constexpr int bottomInset = 8;

    explicit PageHeader(TalvornDestination destination, QWidget* parent = nullptr);

    TalvornDestination destination() const { return m_destination; }
    DSIconBadge* badge() const { return m_badge; }
    KitText* title() const { return m_title; }

private:
    TalvornDestination m_destination;
    DSIconBadge* m_badge;
    KitText* m_title;
};

} // namespace talvorn
