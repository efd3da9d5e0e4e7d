/*
 * Draws the keep-awake state of one controller and sends the user's choices back to it. rebuild()
 * throws away the whole content and makes it anew: with sessions running it shows the time left
 * and the controls, without any it offers a grid of durations, and the screen switch and the link
 * to more options follow in both cases. It runs from the constructor, from a timer that keeps the
 * time left current, and, through scheduleRebuild(), after the controller reports a change.
 * Pointers to widgets inside the content are therefore good only until the next rebuild.
 */
#include "TALVORN/shell/panel/KeepAwakeDetail.h"

#include "TALVORN/kit/AdaptiveColor.h"
#include "TALVORN/kit/KitEnvironment.h"
#include "TALVORN/kit/KitFont.h"
#include "TALVORN/kit/KitShapes.h"
#include "TALVORN/kit/KitSwitch.h"
#include "TALVORN/kit/KitSystemColors.h"
#include "TALVORN/kit/KitText.h"
#include "TALVORN/kit/SymbolTile.h"
#include "TALVORN/kit/V3Palette.h"
#include "TALVORN/power/keepawake/KeepAwakeRemaining.h"
#include "TALVORN/shell/panel/PanelChoice.h"
#include "TALVORN/shell/panel/PanelRow.h"
#include "TALVORN/power/keepawake/KeepAwakeController.h"
#include "platform/appearance/Appearance.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>
#include <vector>

namespace talvorn {
namespace {

// Built on first use and then shared. deepOrange() differs from it in the second and fourth
// colours, where it keeps the darker tones; this one colours the moon, the other the selected
// duration.
const AdaptiveColor& warmOrange() {
    static const AdaptiveColor color{QColor(0xD4, 0x6F, 0x00), QColor(0xFF, 0x9F, 0x0A), QColor(0xB4, 0x5E, 0x00),
                                     QColor(0xFF, 0x9F, 0x0A)};
    return color;
}

const AdaptiveColor& deepOrange() {
    static const AdaptiveColor color{QColor(0xD4, 0x6F, 0x00), QColor(0xD4, 0x6F, 0x00), QColor(0xB4, 0x5E, 0x00),
                                     QColor(0xB4, 0x5E, 0x00)};
    return color;
}

// The screen row's ground: the panel's quiet fill in a rounded rectangle of radius 12.
class QuietGround final : public QWidget {
protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        // The colour is resolved at each paint, so the ground uses the appearance in force at that
        // moment.
        painter.fillPath(KitShapes::continuousRoundedRect(QRectF(rect()), 12),
                         V3Palette::hover().resolve(KitEnvironment::appearance(this)));
    }
};

// One button of the duration grid. An empty seconds means a session without an end, and selected
// affects only how the button is drawn.
struct Duration {
    const char* title;
    std::optional<QString> symbol;
    bool selected;
    std::optional<double> seconds;
};

} // namespace

// The clock is passed in, so the time left is measured against now() and not against the system
// time directly. The timer calls rebuild() straight away, as no button click is in progress then;
// changes from the controller take the queued way.
KeepAwakeDetail::KeepAwakeDetail(KeepAwakeController& awake, std::function<QDateTime()> now,
                                 std::function<void()> more, QWidget* parent)
    : QWidget(parent)
    , m_awake(&awake)
    , m_now(std::move(now))
    , m_more(std::move(more)) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    // Queued: a click that changes the controller must not see its own button go away under it.
    connect(&awake, &KeepAwakeController::changed, this, &KeepAwakeDetail::scheduleRebuild);
    m_timer.setInterval(refreshSeconds * 1000);
    connect(&m_timer, &QTimer::timeout, this, &KeepAwakeDetail::rebuild);
    m_timer.start();
    rebuild();
}

// Collects the end of each session, with an empty value for one that has no end, and leaves the
// reckoning to the keep-awake helpers. When they find no remaining time to give, the text is
// "Until you stop it".
QString KeepAwakeDetail::timeLeftText() const {
    if (!m_awake)
        return {};
    std::vector<std::optional<QDateTime>> ends;
    for (const KeepAwakeSession& session : m_awake->sessions())
        ends.push_back(session.endsAt);
    // Read once, so the check and the text below are worked out for the same moment.
    const QDateTime now = m_now();
    if (!keepAwakeRemaining(ends, now))
        return QStringLiteral("Until you stop it");
    return keepAwakeRemainingText(ends, now) + QStringLiteral(" left");
}

// Searches the current content by visible text or accessible name; the screen switch, for example,
// is found by its accessible name. The first match wins, and null means there is no match. Don't
// keep the pointer, as the next rebuild deletes the button.
QAbstractButton* KeepAwakeDetail::button(const QString& title) const {
    if (!m_content)
        return nullptr;
    for (QAbstractButton* candidate : m_content->findChildren<QAbstractButton*>()) {
        if (candidate->text() == title || candidate->accessibleName() == title)
            return candidate;
    }
    return nullptr;
}

// Several changes before the event loop comes round again lead to one rebuild: the first sets the
// flag and queues the call, the others return early.
void KeepAwakeDetail::scheduleRebuild() {
    if (m_rebuildPending)
        return;
    m_rebuildPending = true;
    QMetaObject::invokeMethod(this, [this] { rebuild(); }, Qt::QueuedConnection);
}

void KeepAwakeDetail::rebuild() {
    // Cleared first, so a change reported while the content is being built queues another rebuild
    // and is not lost.
    m_rebuildPending = false;
    // Deleting the content deletes every widget in it, so the grid and message pointers are reset
    // below; each is set again only if its part is built this time.
    delete m_content;
    m_content = new QWidget;
    m_grid = nullptr;
    m_message = nullptr;
    layout()->addWidget(m_content);
    auto* column = new QVBoxLayout(m_content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(10);
    if (!m_awake)
        return;
    KeepAwakeController& awake = *m_awake;

    if (!awake.sessions().isEmpty()) {
        auto* header = new QHBoxLayout;
        header->setSpacing(12);
        auto* moon = new SymbolTile(QStringLiteral("moon.fill"), 20, warmOrange(), QSizeF(44, 44));
        moon->setBackground(SymbolTile::Shape::circle, warmOrange().withOpacity(0.15));
        header->addWidget(moon);
        auto* lines = new QVBoxLayout;
        lines->setSpacing(1);
        lines->addWidget(new KitText(timeLeftText(), KitFont::make(20, QFont::Bold, KitFont::Design::rounded),
                                     KitSystemColors::label()));
        lines->addWidget(new KitText(QStringLiteral("Your computer stays awake"), KitFont::make(11, QFont::Normal),
                                     KitSystemColors::secondaryLabel()));
        header->addLayout(lines, 1);
        column->addLayout(header);

        auto* controls = new QHBoxLayout;
        controls->setSpacing(8);
        const bool changeable = std::any_of(awake.sessions().begin(), awake.sessions().end(),
                                            [](const KeepAwakeSession& session) { return session.canChangeTime(); });
        // The time buttons appear when at least one session can be changed; addTime() then skips
        // those that can't. Stop is offered either way and ends all sessions.
        if (changeable) {
            controls->addWidget(new PanelChoice(QStringLiteral("+15 min"), std::nullopt, false, KitSystemColors::accent(),
                                                [this] { addTime(900); }));
            controls->addWidget(new PanelChoice(QStringLiteral("+1 hour"), std::nullopt, false,
                                                KitSystemColors::accent(), [this] { addTime(3600); }));
        }
        controls->addWidget(new PanelChoice(QStringLiteral("Stop"), QStringLiteral("stop.fill"), true,
                                            KitSystemColors::red(), [this] {
                                                if (m_awake)
                                                    m_awake->endAllSessions();
                                            }));
        column->addLayout(controls);
    } else {
        column->addWidget(new KitText(QStringLiteral("Stay awake for"), KitFont::make(13, QFont::DemiBold),
                                      KitSystemColors::label()));
        const Duration durations[] = {
            {"15 min", std::nullopt, false, 900},          {"30 min", std::nullopt, false, 1800},
            {"1 hour", std::nullopt, true, 3600},          {"2 hours", std::nullopt, false, 7200},
            {"4 hours", std::nullopt, false, 14'400},      {"Until I stop", QStringLiteral("infinity"), false, {}},
        };
        m_grid = new QWidget;
        auto* grid = new QGridLayout(m_grid);
        grid->setContentsMargins(0, 0, 0, 0);
        grid->setSpacing(8);
        int index = 0;
        for (const Duration& duration : durations) {
            // "1 hour" is always drawn selected: the suggested choice, not a running session.
            auto* choice = new PanelChoice(QString::fromUtf8(duration.title), duration.symbol, duration.selected,
                                           duration.selected ? deepOrange() : KitSystemColors::accent(),
                                           [this, seconds = duration.seconds] { start(seconds); });
            // Three to a row: "4 hours" has index 4, so it goes to row 1, column 1, counted from
            // zero.
            grid->addWidget(choice, index / 3, index % 3);
            ++index;
        }
        // Equal stretch shares spare width evenly among the three columns.
        for (int c = 0; c < 3; ++c)
            grid->setColumnStretch(c, 1);
        // Disabling the parent disables all six choices at once.
        m_grid->setEnabled(awake.canStartSession());
        column->addWidget(m_grid);
    }

    auto* ground = new QuietGround;
    auto* screen = new QHBoxLayout(ground);
    screen->setContentsMargins(10, 8, 10, 8);
    screen->addWidget(new KitText(QStringLiteral("Let the screen turn off"), KitFont::make(13, QFont::Normal),
                                  KitSystemColors::label()));
    screen->addStretch(1);
    m_screen = new KitSwitch(KitSwitch::Size::small);
    m_screen->setAccessibleName(QStringLiteral("Let the screen turn off"));
    // The switch says the opposite of the preference: it is on when the display is not kept awake.
    // It is set before the signal is connected, otherwise each rebuild would run
    // setScreenMayTurnOff() and write to the controller.
    m_screen->setChecked(!awake.preferences().keepDisplayAwake);
    connect(m_screen, &QAbstractButton::toggled, this, &KeepAwakeDetail::setScreenMayTurnOff);
    screen->addWidget(m_screen);
    column->addWidget(ground);

    column->addWidget(new PanelRow(QStringLiteral("clock"), QStringLiteral("Until a time, an app or a download…"),
                                   std::nullopt, false, KitSystemColors::accent(), [this] {
                                       // The callback may be empty, and calling an empty
                                       // std::function throws.
                                       if (m_more)
                                           m_more();
                                   }));

    if (const auto& message = awake.message()) {
        m_message = new KitText(*message, KitFont::make(11, QFont::Normal), KitSystemColors::secondaryLabel());
        column->addWidget(m_message);
    }
    column->addStretch(1);
}

// An empty value starts a session without an end; otherwise the number is a length in seconds,
// such as 3600 for "1 hour".
void KeepAwakeDetail::start(std::optional<double> seconds) {
    if (m_awake)
        m_awake->startSession(seconds ? KeepAwakeLength::duration(*seconds) : KeepAwakeLength::indefinitely());
}

// Adds the time to every session that allows it, not just to one: with two such sessions, "+15
// min" passes 900 for each. The controller is checked again before each call, since the earlier
// call may have had effects beyond this method.
void KeepAwakeDetail::addTime(double seconds) {
    if (!m_awake)
        return;
    // Ids first: each change publishes a new list.
    QList<QUuid> changeable;
    for (const KeepAwakeSession& session : m_awake->sessions()) {
        if (session.canChangeTime())
            changeable.append(session.id);
    }
    for (const QUuid& id : changeable) {
        if (m_awake)
            m_awake->changeSessionTime(id, seconds);
    }
}

// Writes the choice to the general setting first and then to each running session, so it also
// reaches sessions already under way. The sense flips on the second call: switching on passes true
// to setAllowsDisplaySleep() and false to setKeepsDisplayAwake().
void KeepAwakeDetail::setScreenMayTurnOff(bool mayTurnOff) {
    if (!m_awake)
        return;
    m_awake->setAllowsDisplaySleep(mayTurnOff);
    // The ids are copied before any session is changed, so the loop below does not walk a list
    // that its own calls may replace.
    QList<QUuid> ids;
    for (const KeepAwakeSession& session : m_awake->sessions())
        ids.append(session.id);
    for (const QUuid& id : ids) {
        if (m_awake)
            m_awake->setKeepsDisplayAwake(!mayTurnOff, id);
    }
}

} // namespace talvorn
