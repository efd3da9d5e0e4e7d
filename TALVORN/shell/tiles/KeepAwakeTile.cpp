/*
 * Presents the keep-awake sessions as a badge, a large figure, a status line and a row of chips.
 * Chip clicks go to the controller, and its changed signal leads back to refresh, which derives
 * everything shown from the current sessions. A timer calls the same refresh, because the time
 * left shrinks without any change in the controller. The clock is passed in and has to be
 * callable, since the texts call it while a session runs.
 */
#include "TALVORN/shell/tiles/KeepAwakeTile.h"

#include "TALVORN/kit/DSCategory.h"
#include "TALVORN/kit/DSChip.h"
#include "TALVORN/kit/DSIconBadge.h"
#include "TALVORN/kit/FittingText.h"
#include "TALVORN/kit/KitFont.h"
#include "TALVORN/kit/KitSystemColors.h"
#include "TALVORN/kit/KitText.h"
#include "TALVORN/power/keepawake/KeepAwakeRemaining.h"
#include "TALVORN/power/keepawake/KeepAwakeController.h"

#include <QHBoxLayout>
#include <QVBoxLayout>
#include <vector>

namespace talvorn {
namespace {

// One entry per session in list order, the form in which the remaining-time helpers take the
// sessions.
std::vector<std::optional<QDateTime>> endTimes(const KeepAwakeController& awake) {
    std::vector<std::optional<QDateTime>> ends;
    for (const KeepAwakeSession& session : awake.sessions())
        ends.push_back(session.endsAt);
    return ends;
}

} // namespace

KeepAwakeTile::KeepAwakeTile(KeepAwakeController* awake, std::function<QDateTime()> now, QWidget* parent)
    : QWidget(parent)
    , m_awake(awake)
    , m_now(std::move(now)) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    // 5 rather than the chrome's 6 between the rows: a status on two lines (below) then still stands
    // in the panel's two rows at DejaVu Sans' metrics, with a point to spare.
    column->setSpacing(5);

    // Holds just a stretch for now. refresh inserts the badge at index 0, in front of the stretch,
    // which keeps it at the left edge.
    m_head = new QHBoxLayout;
    m_head->addStretch(1);
    column->addLayout(m_head);

    // Qt 6.4 cannot ask a font for digits of equal width (QFont::setFeature came in 6.7).
    m_value = new FittingText(QString(), KitFont::make(28, QFont::Bold, KitFont::Design::rounded),
                              KitSystemColors::secondaryLabel(), 1, 0.6);
    column->addWidget(m_value);

    auto* title = new QVBoxLayout;
    title->setSpacing(1);
    title->addWidget(new KitText(QStringLiteral("Keep Awake"), KitFont::make(13, QFont::DemiBold),
                                 KitSystemColors::label()));
    m_status = new KitText(QString(), KitFont::make(11, QFont::Normal), KitSystemColors::secondaryLabel());
    // "Your computer sleeps as usual" is wider than the panel's tile in DejaVu Sans: a second line.
    m_status->setMaxLines(2);
    title->addWidget(m_status);
    column->addLayout(title);

    m_chipRow = new QWidget;
    auto* chips = new QHBoxLayout(m_chipRow);
    chips->setContentsMargins(0, 0, 0, 0);
    chips->setSpacing(DSChip::itemSpacing);
    // Builds a chip, appends it to the row and returns it for the lists below. The order of the
    // calls is therefore the order on screen, with the idle chips ahead of the running ones.
    const auto chip = [this, chips](const QString& title, std::function<void()> action) {
        auto* button = new DSChip(title, std::nullopt, false);
        button->setOneShot(true);
        connect(button, &QAbstractButton::clicked, this, [action = std::move(action)] { action(); });
        chips->addWidget(button);
        return button;
    };
    // Lengths are in seconds: 900 is 15 minutes and 3600 an hour. An empty optional asks for a
    // session without an end.
    m_idleChips = {chip(QStringLiteral("15m"), [this] { startFor(900); }),
                   chip(QStringLiteral("1h"), [this] { startFor(3600); }),
                   chip(QStringLiteral("∞"), [this] { startFor(std::nullopt); })};
    // The bare sign says little when read aloud, so assistive technology gets words instead.
    m_idleChips.last()->setAccessibleName(QStringLiteral("Until you end it"));
    m_runningChips = {chip(QStringLiteral("+15m"), [this] { addQuarterHour(); }), chip(QStringLiteral("End"), [this] {
                          if (m_awake)
                              m_awake->endAllSessions();
                      })};
    chips->addStretch(1);
    column->addWidget(m_chipRow);
    column->addStretch(1);

    if (awake)
        connect(awake, &KeepAwakeController::changed, this, &KeepAwakeTile::refresh);
    // The interval is in milliseconds: 30 seconds become 30000.
    m_timer.setInterval(refreshSeconds * 1000);
    connect(&m_timer, &QTimer::timeout, this, &KeepAwakeTile::refresh);
    m_timer.start();
    refresh();
}

// Looks at the session list alone, not at whether the controller is enabled, so callers that care
// about that test it themselves.
bool KeepAwakeTile::isRunning() const {
    return m_awake && !m_awake->sessions().isEmpty();
}

// The order of the tests decides the text. A missing or disabled controller comes first, a failure
// counts only while no session runs, and the remaining time is worked out last, when at least one
// session is known to exist.
QString KeepAwakeTile::statusText() const {
    if (!m_awake || !m_awake->isEnabled())
        return QStringLiteral("Unavailable in Safe Mode");
    // A session that could not start is not the computer sleeping as usual by choice.
    if (!isRunning() && m_awake->hasFailure())
        return QStringLiteral("Couldn't keep your computer awake");
    if (!isRunning())
        return QStringLiteral("Your computer sleeps as usual");
    const auto ends = endTimes(*m_awake);
    // Read once, so that the test and the text below refer to the same instant.
    const QDateTime now = m_now();
    if (!keepAwakeRemaining(ends, now))
        return QStringLiteral("On · until you end it");
    return QStringLiteral("On · ") + keepAwakeRemainingText(ends, now) + QStringLiteral(" left");
}

QString KeepAwakeTile::valueText() const {
    if (!m_awake || !m_awake->isEnabled() || !isRunning())
        return QStringLiteral("Off");
    const auto ends = endTimes(*m_awake);
    const QDateTime now = m_now();
    return keepAwakeRemaining(ends, now) ? keepAwakeRemainingText(ends, now) : QStringLiteral("∞");
}

QList<QAbstractButton*> KeepAwakeTile::chips() const {
    QList<QAbstractButton*> shown;
    for (DSChip* chip : isRunning() ? m_runningChips : m_idleChips)
        shown.append(chip);
    return shown;
}

void KeepAwakeTile::refresh() {
    const bool running = isRunning();
    // The badge draws its state once: a new state is a new badge.
    if (!m_badge || m_badge->isActive() != running) {
        // On the first call the pointer is null and delete does nothing. Later the old badge goes
        // at once, which also takes it out of the layout before the new one is inserted.
        delete m_badge;
        m_badge = new DSIconBadge(running ? QStringLiteral("moon.fill") : QStringLiteral("moon"), DSCategory::power,
                                  running, 32);
        m_head->insertWidget(0, m_badge, 0, Qt::AlignTop);
        // A child added to a parent that is already on screen starts hidden.
        m_badge->show();
    }

    m_value->setText(valueText());
    m_value->setColor(running && m_awake && m_awake->isEnabled() ? DSCategory(DSCategory::power).tint()
                                                      : KitSystemColors::secondaryLabel());
    const QString status = statusText();
    m_status->setText(status);
    setAccessibleName(QStringLiteral("Keep Awake, ") + status);
    for (DSChip* chip : m_idleChips)
        chip->setVisible(!running);
    for (DSChip* chip : m_runningChips)
        chip->setVisible(running);
    // While sessions run the chips stay usable even if no further session could start, because
    // "End" and "+15m" act on existing ones. When idle, canStartSession decides.
    const bool enabled = m_awake && m_awake->isEnabled() && (running || m_awake->canStartSession());
    m_chipRow->setEnabled(enabled);
}

void KeepAwakeTile::startFor(std::optional<double> seconds) {
    if (!m_awake)
        return;
    m_awake->startSession(seconds ? KeepAwakeLength::duration(*seconds) : KeepAwakeLength::indefinitely());
}

void KeepAwakeTile::addQuarterHour() {
    if (!m_awake)
        return;
    // Ids first: each change publishes a new list.
    QList<QUuid> changeable;
    for (const KeepAwakeSession& session : m_awake->sessions()) {
        if (session.canChangeTime())
            changeable.append(session.id);
    }
    // Sessions that cannot change their time were left out above; the others each get 900 seconds
    // more. The pointer is tested on every round because a change runs the slots connected to the
    // controller before the next round begins.
    for (const QUuid& id : changeable) {
        if (m_awake)
            m_awake->changeSessionTime(id, 900);
    }
}

} // namespace talvorn
