#pragma once

#include "TALVORN/automation/tasks/TrackedTask.h"
#include "TALVORN/kit/AdaptiveColor.h"

#include <QAbstractButton>
#include <QDateTime>

namespace talvorn {

// One row of the task list: the state as a tinted symbol, the title, the kind and who reports it, a
// state badge, how long ago it last changed and a chevron that points down while the row is selected.
// The whole row takes clicks; the list decides what a click means.
class TaskRowCard final : public QAbstractButton {
    Q_OBJECT
public:
    static constexpr int horizontalMargin = 12;
    static constexpr int verticalMargin = 8;
    static constexpr int spacing = 12;
    static constexpr qreal symbolFrame = 32;
    static constexpr qreal cornerRadius = 12;
    static constexpr int timeWidth = 90;
    static constexpr int badgeHeight = 20;

    // `now` fixes the clock the relative time is read against (tests); none reads the system's.
    TaskRowCard(const TrackedTask& task, bool selected, const AdaptiveColor& tint,
                std::optional<QDateTime> now = std::nullopt, QWidget* parent = nullptr);

    const TrackedTask& task() const { return m_task; }
    bool isSelected() const { return m_selected; }
    bool isHovering() const { return m_hovering; }

    static QString symbol(TrackedTaskState state);
    // The state's colour; a running task takes the list's tint.
    static AdaptiveColor stateColor(TrackedTaskState state, const AdaptiveColor& tint);
    // "Kind · reporter".
    static QString subtitle(const TrackedTask& task);
    // "just now", "2 minutes ago", "yesterday", "3 days ago" and so on.
    static QString relativeTime(const QDateTime& then, const QDateTime& now);
    // The fill behind the row: the tint at 10 % when selected, the hover fill while hovered, else none.
    std::optional<AdaptiveColor> background() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    bool hitButton(const QPoint& position) const override;

private:
    TrackedTask m_task;
    bool m_selected;
    AdaptiveColor m_tint;
    std::optional<QDateTime> m_now;
    bool m_hovering = false;
};

} // namespace talvorn
