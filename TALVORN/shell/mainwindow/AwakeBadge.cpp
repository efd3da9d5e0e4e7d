/*
 * Shows or hides one text according to the controller's sessions. A change signal and a repeating
 * timer both lead to refresh, which reads sessions and clock afresh, so no state is carried
 * between calls. The constructor calls it once more, so the first state needs no signal.
 */
#include "TALVORN/shell/mainwindow/AwakeBadge.h"

#include "TALVORN/shell/mainwindow/BadgeText.h"
#include "TALVORN/power/keepawake/KeepAwakeRemaining.h"
#include "TALVORN/power/keepawake/KeepAwakeController.h"

#include <QHBoxLayout>
#include <vector>

namespace talvorn {

AwakeBadge::AwakeBadge(KeepAwakeController& awake, std::function<QDateTime()> now, QWidget* parent)
    : QWidget(parent)
    , m_awake(&awake)
    , m_now(std::move(now))
    , m_text(new BadgeText(QString())) {
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_text);
    connect(&awake, &KeepAwakeController::changed, this, &AwakeBadge::refresh);
    m_timer.setInterval(refreshSeconds * 1000);
    connect(&m_timer, &QTimer::timeout, this, &AwakeBadge::refresh);
    m_timer.start();
    refresh();
}

QString AwakeBadge::text() const {
    return m_text->text();
}

void AwakeBadge::refresh() {
    // The guarded pointer turns null once the controller is destroyed, while the timer goes on
    // ticking.
    if (!m_awake || m_awake->sessions().isEmpty()) {
        hide();
        return;
    }
    std::vector<std::optional<QDateTime>> endTimes;
    for (const KeepAwakeSession& session : m_awake->sessions())
        endTimes.push_back(session.endsAt);
    m_text->setText(keepAwakeRemainingText(endTimes, m_now()));
    // Not yet placed in its row, it shows with the row; showing it now would open a window of its own.
    if (parentWidget())
        show();
}

} // namespace talvorn
