#pragma once

#include "TALVORN/automation/aiusage/AIUsageRecords.h"
#include "TALVORN/kit/AdaptiveColor.h"

#include <QDateTime>
#include <QWidget>
#include <optional>

namespace talvorn {

class KitText;

// One limit window: its title and the share still left, when it resets (or that it has started
// over), a bar of what is left with a marker where an even pace would be, and the pace line. A window
// whose reset time has come shows as fresh at once. Main thread only.
class AILimitRow final : public QWidget {
    Q_OBJECT
public:
    AILimitRow(const AIUsageWindow& window, const AdaptiveColor& tint, std::optional<int> sessionsLeft,
               const QDateTime& now, QWidget* parent = nullptr);

    void setWindow(const AIUsageWindow& window, std::optional<int> sessionsLeft, const QDateTime& now);

    // The window as shown at `now`: 0 % used and no reset time once its reset time has come.
    static AIUsageWindow shownWindow(const AIUsageWindow& window, const QDateTime& now);
    // 100 minus the use, never below 0 (not capped above).
    static double left(const AIUsageWindow& shown);
    // Red at 10 % left or less, orange at 25 % or less, else the tint; by the unrounded value.
    static AdaptiveColor levelColor(double left, const AdaptiveColor& tint);
    // "25% left", halves away from zero.
    static QString leftText(double left);
    // "Started over", "Resets in 2 h 5 min", or nothing.
    static QString resetNote(const AIUsageWindow& window, const QDateTime& now);
    // The pace line, with " · 3 sessions until reset" when a count is given; none without a pace.
    static std::optional<QString> paceLine(const AIUsageWindow& window, std::optional<int> sessionsLeft,
                                           const QDateTime& now);
    // The marker's leading edge on a bar `width` wide.
    static double markerPosition(double expectedPercent, double width);

    KitText* titleText() const { return m_title; }
    KitText* leftLabel() const { return m_left; }
    KitText* resetLabel() const { return m_reset; }
    KitText* paceLabel() const { return m_pace; }

private:
    class Bar;
    AdaptiveColor m_tint;
    KitText* m_title;
    KitText* m_left;
    KitText* m_reset;
    Bar* m_bar;
    KitText* m_pace;
};

} // namespace talvorn
