/*
 * Draws the timer's clock face and builds the page around it, with ways to start a run and the
 * focus cycle's settings. Buttons and settings change nothing on screen themselves: they call the
 * shared TimerController, whose signals lead back to the refresh methods, which read the run and
 * preferences afresh. The passing of time comes by another path, a one-second QTimer that hands
 * the current date to the face while the page is shown. The face measures against the last date it
 * was given, so its host has to keep that date current.
 */
#include "TALVORN/launcher/timer/TimerPage.h"

#include "TALVORN/kit/DSChip.h"
#include "TALVORN/kit/EqualGrid.h"
#include "TALVORN/kit/KitDivider.h"
#include "TALVORN/kit/KitEnvironment.h"
#include "TALVORN/kit/KitFont.h"
#include "TALVORN/kit/KitStepper.h"
#include "TALVORN/kit/KitSymbols.h"
#include "TALVORN/kit/KitSystemColors.h"
#include "TALVORN/kit/KitText.h"
#include "TALVORN/kit/V3Card.h"
#include "TALVORN/kit/V3OptionRow.h"
#include "TALVORN/kit/V3Page.h"
#include "TALVORN/kit/V3Section.h"
#include "TALVORN/launcher/notes/Notes.h"
#include "TALVORN/launcher/timer/Timer.h"
#include "platform/appearance/Appearance.h"

#include <QFontMetrics>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

namespace talvorn {

namespace {

// Names the part that follows, for the face's "Skip to …" and "Start …" button. A missing run or
// one without a phase gives the neutral "Next", so the button still reads as a sentence.
QString partName(const std::optional<TimerRun>& next) {
    if (!next || !next->phase)
        return QStringLiteral("Next");
    switch (*next->phase) {
    case FocusPhase::shortBreak:
        return QStringLiteral("Break");
    case FocusPhase::longBreak:
        return QStringLiteral("Long Break");
    case FocusPhase::focus:
        return QStringLiteral("Focus");
    }
    return QStringLiteral("Next");
}

// Heads the page's first section from the run's mode. In focus mode only the two breaks are told
// apart, so a focus run without a phase is also headed "Focus".
QString nowSectionTitle(const std::optional<TimerRun>& run) {
    if (!run)
        return QStringLiteral("Nothing running");
    switch (run->mode) {
    case TimerMode::countdown:
        return QStringLiteral("Timer");
    case TimerMode::stopwatch:
        return QStringLiteral("Stopwatch");
    case TimerMode::focus:
        if (run->phase == FocusPhase::shortBreak)
            return QStringLiteral("Break");
        if (run->phase == FocusPhase::longBreak)
            return QStringLiteral("Long Break");
        return QStringLiteral("Focus");
    }
    return {};
}

// Builds the icon and title row at the top of each start card. The icon is a pixmap, so its accent
// colour has to be resolved here from the parent's appearance, while KitText takes the colour
// unresolved.
QWidget* cardLabel(const QString& title, const QString& symbol, QWidget* parent) {
    auto* row = new QWidget(parent);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(6);
    auto* icon = new QLabel(row);
    icon->setPixmap(KitSymbols::pixmap(symbol, KitSymbols::sideForFont(15),
                                       notesAccent().resolve(KitEnvironment::appearance(parent)), 2));
    layout->addWidget(icon);
    layout->addWidget(new KitText(title, KitFont::make(15, QFont::DemiBold), notesAccent(), row), 1);
    return row;
}

} // namespace

// Builds the widgets once for either size; later changes only set texts, colours and visibility.
// The controller is held by reference and has to outlive the face.
TimerFace::TimerFace(TimerController& timer, bool compact, QWidget* parent)
    : QWidget(parent)
    , m_timer(timer)
    , m_compact(compact)
    , m_now(timer.now()) {
    setObjectName(QStringLiteral("TimerFace"));
    // The ring's diameter, which has to equal the side used in paintEvent, since one reserves the
    // space and the other draws in it.
    const int ring = compact ? 42 : 86;
    auto* row = new QHBoxLayout(this);
    // The ring is painted rather than laid out, so the left margin keeps the texts clear of it: 86
    // + 24 = 110 pixels in the full face, 42 + 12 = 54 in the compact one.
    row->setContentsMargins(ring + (compact ? 12 : 24), 0, 0, 0);
    row->setSpacing(compact ? 12 : 24);
    auto* column = new QVBoxLayout;
    column->setSpacing(4);
    const QFont clockFont = KitFont::make(compact ? 26 : 48, QFont::DemiBold, KitFont::Design::rounded);
    m_clock = new KitText(QString(), clockFont, KitSystemColors::label(), this);
    m_clock->setMaxLines(1);
    m_clock->setKeepsWidestWidth(true);
    // In a tile's narrow cell the buttons give way before the minutes and seconds do.
    if (compact)
        m_clock->setMinimumWidth(QFontMetrics(clockFont).horizontalAdvance(QStringLiteral("00:00")) + 4);
    column->addWidget(m_clock);
    m_status = new KitText(QString(), KitFont::make(11, QFont::Normal), KitSystemColors::secondaryLabel(), this);
    column->addWidget(m_status);
    m_controls = new QWidget(this);
    auto* buttons = new QHBoxLayout(m_controls);
    buttons->setContentsMargins(0, 0, 0, 0);
    buttons->setSpacing(6);
    // The texts of this button and of Pause are left empty here, because refresh picks them from
    // the state of the run.
    m_next = new QPushButton(m_controls);
    m_next->setDefault(true);
    m_pause = new QPushButton(m_controls);
    m_stop = new QPushButton(QStringLiteral("Stop"), m_controls);
    m_stop->setObjectName(QStringLiteral("destructive"));
    for (QPushButton* button : {m_next, m_pause, m_stop}) {
        if (compact) {
            QFont small = button->font();
            small.setPointSizeF(small.pointSizeF() * 0.85);
            button->setFont(small);
        }
        buttons->addWidget(button);
    }
    buttons->addStretch();
    connect(m_next, &QPushButton::clicked, &m_timer, &TimerController::advance);
    connect(m_pause, &QPushButton::clicked, &m_timer, &TimerController::toggle);
    connect(m_stop, &QPushButton::clicked, &m_timer, &TimerController::stop);
    // A tile is low and wide, so the compact face puts the buttons beside the clock; the full face
    // stacks them under the status line.
    if (compact) {
        row->addLayout(column);
        row->addWidget(m_controls);
    } else {
        column->addWidget(m_controls);
        row->addLayout(column, 1);
    }
    // The layout knows nothing of the painted ring, so without this minimum a short column of text
    // could leave the ring cut off.
    setMinimumHeight(ring);
    // Both signals matter: the run decides nearly everything shown, but with no run the clock
    // shows the preferred countdown length, and a focus status line quotes the preferred number of
    // periods.
    connect(&m_timer, &TimerController::runChanged, this, &TimerFace::refresh);
    connect(&m_timer, &TimerController::preferencesChanged, this, &TimerFace::refresh);
    refresh();
}

void TimerFace::setNow(const QDateTime& now) {
    m_now = now;
    refresh();
}

// True once a countdown or focus part has reached zero or gone past it. A stopwatch has no end,
// and a run that gives no remaining time falls back to 1, which counts as not up.
bool TimerFace::isTimeUp() const {
    const auto& run = m_timer.run();
    return run && run->mode != TimerMode::stopwatch && run->remaining(m_now).value_or(1) <= 0;
}

QString TimerFace::symbolName() const {
    const auto& run = m_timer.run();
    if (run && run->mode == TimerMode::stopwatch)
        return QStringLiteral("stopwatch");
    if (run && run->mode == TimerMode::focus)
        return QStringLiteral("brain.head.profile");
    return QStringLiteral("timer");
}

// With no run this previews the countdown length from the preferences. Once a part is over, the
// remaining time is passed on as it is, so zero or negative values reach formatRoundedClock.
QString TimerFace::clockText() const {
    const auto& run = m_timer.run();
    if (!run)
        return formatRoundedClock(m_timer.preferences().countdownSeconds);
    if (run->mode == TimerMode::stopwatch)
        return formatMinutesSeconds(run->shownSeconds(m_now));
    return formatRoundedClock(run->remaining(m_now).value_or(0));
}

// The order of the tests sets what wins: a paused run says "Paused" whatever its mode, and only
// then do the mode and the time left count.
std::optional<QString> TimerFace::statusText() const {
    const auto& run = m_timer.run();
    if (!run)
        return m_compact ? std::nullopt : std::optional<QString>(QStringLiteral("Choose a timer below."));
    if (run->isPaused())
        return QStringLiteral("Paused");
    if (run->mode == TimerMode::stopwatch)
        return std::nullopt;
    const bool over = run->remaining(m_now).value_or(0) <= 0;
    if (run->mode == TimerMode::countdown)
        return over ? std::optional<QString>(QStringLiteral("Time's up.")) : std::nullopt;
    if (over)
        return QStringLiteral("Time's up. Start the next part when you're ready.");
    // During a focus the current period isn't in focusesDone yet, so one is added. With
    // focusesDone at 2 and a long break after 4, a focus reads "Focus period 3 of 4" and a break
    // "Focus period 2 of 4".
    const int n = run->phase == FocusPhase::focus ? run->focusesDone + 1 : run->focusesDone;
    return QStringLiteral("Focus period %1 of %2").arg(n).arg(m_timer.preferences().focusesBeforeLongBreak);
}

QStringList TimerFace::buttonTitles() const {
    QStringList titles;
    // isHidden reads a widget's own flag, not its parent's. When a run ends, refresh hides only
    // the container and leaves the buttons' flags as they were, so both have to be tested.
    for (QPushButton* button : {m_next, m_pause, m_stop})
        if (!button->isHidden() && !m_controls->isHidden())
            titles.append(button->text());
    return titles;
}

// Finds the button by its current text, under the same visibility test as buttonTitles, so each
// title listed there can be pressed here.
bool TimerFace::press(const QString& title) {
    for (QPushButton* button : {m_next, m_pause, m_stop}) {
        if (!button->isHidden() && !m_controls->isHidden() && button->text() == title) {
            button->click();
            // Leaves the loop at once, because the click can change the run and so retitle the
            // buttons; going on could match a second one.
            return true;
        }
    }
    return false;
}

// Brings all child widgets in line with the run, the preferences and m_now. It keeps nothing from
// the call before, so it can run at any time and as often as needed.
void TimerFace::refresh() {
    const auto& run = m_timer.run();
    m_clock->setText(clockText());
    m_clock->setColor(isTimeUp() ? KitSystemColors::orange() : KitSystemColors::label());
    const auto status = statusText();
    m_status->setText(status.value_or(QString()));
    // Hiding the empty line, rather than leaving it blank, lets the layout close the gap under the
    // clock.
    m_status->setVisible(status.has_value());
    m_controls->setVisible(run.has_value());
    if (run) {
        const bool focus = run->mode == TimerMode::focus;
        // A run without a remaining time falls back to 1, so it isn't taken as over and keeps its
        // Pause button.
        const double remaining = run->remaining(m_now).value_or(1);
        const bool over = run->mode != TimerMode::stopwatch && remaining <= 0;
        // Only a focus cycle has a next part. The full face always offers it then, but the compact
        // one waits until the current part is over, to save room.
        m_next->setVisible(focus && (!m_compact || over));
        // While time is left the button reads, say, "Skip to Break"; at zero or below it becomes
        // "Start Break".
        if (focus)
            m_next->setText((over ? QStringLiteral("Start ") : QStringLiteral("Skip to ")) +
                            partName(run->nextPart(m_timer.preferences(), m_now)));
        // A countdown or focus part that has run out has nothing left to pause, so the button
        // goes; a stopwatch keeps it for as long as it runs.
        m_pause->setVisible(run->mode == TimerMode::stopwatch || remaining > 0);
        m_pause->setText(run->isPaused() ? QStringLiteral("Resume") : QStringLiteral("Pause"));
    }
    // The ring and symbol belong to no child widget, so they need a repaint of their own to follow
    // the new date or run.
    update();
}

// Paints the ring in the space the constructor left free: a pale full circle, the arc of the part
// done, then the symbol inside.
void TimerFace::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const qreal side = m_compact ? 42 : 86;
    const qreal width = m_compact ? 5 : 9;
    // Centred by height at the left edge: in a face 100 pixels high, the 86-pixel ring starts 7
    // pixels down.
    const QRectF square(0, (height() - side) / 2, side, side);
    // A pen draws half its width on either side of the path, so the circle is inset by that half
    // to stay within the square. The 9-pixel pen on 86 pixels leaves a circle 77 across.
    const QRectF circle = square.adjusted(width / 2, width / 2, -width / 2, -width / 2);
    const platform::AppearanceState appearance = KitEnvironment::appearance(this);
    const QColor accent = notesAccent().resolve(appearance);
    QColor track = accent;
    track.setAlphaF(0.15);
    painter.setPen(QPen(track, width, Qt::SolidLine, Qt::FlatCap));
    painter.drawEllipse(circle);
    const auto& run = m_timer.run();
    // A stopwatch has no length to measure progress against, so it shows the pale track alone, as
    // does a face with no run.
    if (run && run->mode != TimerMode::stopwatch) {
        const double progress = run->progress(m_now);
        const QColor arc = isTimeUp() ? KitSystemColors::orange().resolve(appearance) : accent;
        painter.setPen(QPen(arc, width, Qt::SolidLine, Qt::RoundCap));
        // From the top, clockwise.
        painter.drawArc(circle, 90 * 16, -int(std::lround(progress * 360 * 16)));
    }
    KitSymbols::paint(painter, square, symbolName(), KitSymbols::sideForFont(m_compact ? 14 : 22), accent);
}

// Builds the three sections into one body, hands that to the V3Page, and only then connects the
// controller's signals. The closing refresh needs all the member widgets, so it has to stay last.
// The controller is kept by reference and has to outlive the page.
TimerPage::TimerPage(const V3PageDestination& destination, TimerController& timer, platform::Defaults& defaults,
                     QWidget* parent)
    : QWidget(parent)
    , m_timer(timer) {
    setObjectName(QStringLiteral("TimerPage"));
    auto* body = new QWidget;
    auto* sections = new QVBoxLayout(body);
    sections->setContentsMargins(0, 0, 0, 0);
    sections->setSpacing(28);

    // Now: the face.
    auto* faceCard = new V3Card(24);
    m_face = new TimerFace(timer, false, faceCard);
    faceCard->addContent(m_face);
    auto* nowSection = new V3Section(QStringLiteral("now"), nowSectionTitle(timer.run()), faceCard);
    m_nowSection = nowSection;
    sections->addWidget(nowSection);

    // Start: three cards.
    auto* startBody = new QWidget;
    auto* startColumn = new QVBoxLayout(startBody);
    startColumn->setContentsMargins(0, 0, 0, 0);
    startColumn->setSpacing(12);
    auto* cards = new QWidget(startBody);
    auto* grid = new EqualGrid(200, 12, 3, cards);

    auto* timerCard = new V3Card(16);
    timerCard->addContent(cardLabel(QStringLiteral("Timer"), QStringLiteral("timer"), timerCard));
    auto* chips = new QWidget(timerCard);
    auto* chipRow = new QHBoxLayout(chips);
    chipRow->setContentsMargins(0, 0, 0, 0);
    chipRow->setSpacing(5);
    // The creation order matters: eventFilter drops the first chip when space runs out, so the
    // shortest preset has to come first. The controller takes seconds, so 5 minutes is passed as
    // 300.
    for (int minutes : {5, 10, 25}) {
        auto* chip = new DSChip(QString::number(minutes) + QStringLiteral(" min"), std::nullopt, false, chips);
        chip->setObjectName(QStringLiteral("preset%1").arg(minutes));
        connect(chip, &QAbstractButton::clicked, this, [this, minutes] { m_timer.startCountdown(minutes * 60.0); });
        chipRow->addWidget(chip);
    }
    chipRow->addStretch();
    // The container's width is known only once it is laid out and changes with the window, so
    // eventFilter watches its resizes to decide how many presets fit.
    chips->installEventFilter(this);
    m_chips = chips;
    timerCard->addContent(chips);
    auto* customRow = new QWidget(timerCard);
    auto* custom = new QHBoxLayout(customRow);
    custom->setContentsMargins(0, 0, 0, 0);
    m_custom = new QLineEdit(customRow);
    m_custom->setPlaceholderText(QStringLiteral("Minutes, or 1h 30m"));
    m_custom->setAccessibleName(QStringLiteral("Timer length"));
    m_customStart = new QPushButton(QStringLiteral("Start"), customRow);
    custom->addWidget(m_custom, 1);
    custom->addWidget(m_customStart);
    // Return and the Start button share one slot. Return works even while the button is disabled,
    // so the slot checks the text again itself.
    connect(m_custom, &QLineEdit::returnPressed, this, &TimerPage::startCustomTimer);
    connect(m_customStart, &QPushButton::clicked, this, &TimerPage::startCustomTimer);
    connect(m_custom, &QLineEdit::textChanged, this,
            [this](const QString& text) { m_customStart->setEnabled(parseTimerDuration(text).has_value()); });
    // The field has not sent textChanged yet, so the button's first state has to be set by hand.
    m_customStart->setEnabled(false);
    timerCard->addContent(customRow);
    grid->addWidget(timerCard);

    const QFont small = KitFont::make(11, QFont::Normal);
    auto* stopwatchCard = new V3Card(16);
    stopwatchCard->addContent(cardLabel(QStringLiteral("Stopwatch"), QStringLiteral("stopwatch"), stopwatchCard));
    stopwatchCard->addContent(
        new KitText(QStringLiteral("Counts up until you stop it."), small, KitSystemColors::secondaryLabel()));
    auto* stopwatch = new QPushButton(QStringLiteral("Start Stopwatch"), stopwatchCard);
    connect(stopwatch, &QPushButton::clicked, &m_timer, &TimerController::startStopwatch);
    stopwatchCard->addContent(stopwatch);
    grid->addWidget(stopwatchCard);

    auto* focusCard = new V3Card(16);
    focusCard->addContent(cardLabel(QStringLiteral("Focus"), QStringLiteral("brain.head.profile"), focusCard));
    m_focusSummary = new KitText(QString(), small, KitSystemColors::secondaryLabel());
    focusCard->addContent(m_focusSummary);
    auto* focus = new QPushButton(QStringLiteral("Start Focus"), focusCard);
    focus->setDefault(true);
    connect(focus, &QPushButton::clicked, &m_timer, &TimerController::start);
    focusCard->addContent(focus);
    grid->addWidget(focusCard);
    startColumn->addWidget(cards);
    startColumn->addWidget(
        new KitText(QStringLiteral("Also from the Launcher: type “timer 10”, “timer 1h 30m”, “stopwatch” or “focus”."),
                    small, KitSystemColors::secondaryLabel()));
    sections->addWidget(new V3Section(QStringLiteral("start"), QStringLiteral("Start"), startBody));

    // Focus cycle: the settings.
    auto* cycleCard = new V3Card(16);
    // One line of the settings table: the label, the allowed range, the unit, and a pointer to the
    // preference it edits, which lets one loop build and connect every stepper.
    struct StepperRow {
        const char* label;
        int minimum, maximum;
        const char* suffix;
        int TimerPreferences::*field;
    };
    // The order has to match the values array in refresh, which pairs values with steppers by
    // position alone.
    const StepperRow rows[] = {
        {"Focus", 1, 240, " min", &TimerPreferences::focusMinutes},
        {"Break", 1, 120, " min", &TimerPreferences::shortBreakMinutes},
        {"Long break", 1, 240, " min", &TimerPreferences::longBreakMinutes},
        {"Long break after", 1, 12, " focus periods", &TimerPreferences::focusesBeforeLongBreak},
    };
    for (const StepperRow& row : rows) {
        auto* line = new QWidget(cycleCard);
        auto* layout = new QHBoxLayout(line);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(new KitText(QString::fromUtf8(row.label), KitFont::make(13, QFont::Normal),
                                      KitSystemColors::label(), line),
                          1, Qt::AlignVCenter);
        // The stepper gets its current value before valueChanged is connected, so building the
        // page writes nothing back to the preferences.
        auto* stepper = new KitStepper(row.minimum, row.maximum, 1, timer.preferences().*row.field, line);
        stepper->setSuffix(QString::fromUtf8(row.suffix));
        stepper->setAccessibleName(QString::fromUtf8(row.label));
        // Copied out so the lambda can hold it by value; row refers to an array that is gone once
        // the constructor returns.
        const auto field = row.field;
        connect(stepper, &KitStepper::valueChanged, this, [this, field](int value) {
            // Works on a fresh copy of the current preferences and changes one field, so settings
            // altered elsewhere since the page was built are kept.
            TimerPreferences changed = m_timer.preferences();
            changed.*field = value;
            m_timer.updatePreferences(changed);
        });
        layout->addWidget(stepper);
        m_steppers.append(stepper);
        cycleCard->addContent(line);
        // The divider after the last stepper also parts the steppers from the switches below.
        cycleCard->addContent(new KitDivider(cycleCard));
    }
    m_autoNext = V3OptionRow::withSwitch(
        QStringLiteral("Start the next part by itself"),
        QStringLiteral("Otherwise the timer counts the extra time until you start the break or the next focus."),
        timer.preferences().startsNextPartAutomatically, cycleCard);
    connect(m_autoNext, &V3OptionRow::toggled, this, [this](bool on) {
        TimerPreferences changed = m_timer.preferences();
        changed.startsNextPartAutomatically = on;
        m_timer.updatePreferences(changed);
    });
    cycleCard->addContent(m_autoNext);
    cycleCard->addContent(new KitDivider(cycleCard));
    m_sound = V3OptionRow::withSwitch(QStringLiteral("Sound when time's up"),
                                      QStringLiteral("A notification tells you, even when TALVORN isn't in front."),
                                      timer.preferences().playsSound, cycleCard);
    connect(m_sound, &V3OptionRow::toggled, this, [this](bool on) {
        TimerPreferences changed = m_timer.preferences();
        changed.playsSound = on;
        m_timer.updatePreferences(changed);
    });
    cycleCard->addContent(m_sound);
    m_focusCount = new KitText(QString(), small, KitSystemColors::secondaryLabel(), cycleCard);
    cycleCard->addContent(m_focusCount);
    sections->addWidget(new V3Section(QStringLiteral("focus"), QStringLiteral("Focus cycle"), cycleCard));
    sections->addStretch();

    V3Page::Inputs inputs;
    inputs.destination = destination;
    // The ids are the same as those given to the V3Section widgets above; change them together.
    inputs.sections = {{QStringLiteral("now"), QStringLiteral("Now"), QStringLiteral("timer"), true},
                       {QStringLiteral("start"), QStringLiteral("Start"), QStringLiteral("play.circle"), true},
                       {QStringLiteral("focus"), QStringLiteral("Focus cycle"), QStringLiteral("brain.head.profile"), true}};
    inputs.content = body;
    m_page = new V3Page(std::move(inputs), defaults, this);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_page);

    // Only set up here: showEvent starts it and hideEvent stops it, so a hidden page costs no
    // redraws.
    m_redraw = new QTimer(this);
    m_redraw->setInterval(1000);
    connect(m_redraw, &QTimer::timeout, this, [this] { tick(m_timer.now()); });
    connect(&m_timer, &TimerController::runChanged, this, &TimerPage::refresh);
    connect(&m_timer, &TimerController::preferencesChanged, this, &TimerPage::refresh);
    connect(&m_timer, &TimerController::focusesTodayChanged, this, &TimerPage::refresh);
    refresh();
}

TimerPage::~TimerPage() = default;

// The face's date stood still while the page was hidden, so it is brought up to date first instead
// of showing an old time until the first timeout a second later.
void TimerPage::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    tick(m_timer.now());
    m_redraw->start();
}

void TimerPage::hideEvent(QHideEvent* event) {
    m_redraw->stop();
    QWidget::hideEvent(event);
}

// Watches the preset row only, and passes the event on to the base class, so the row still handles
// its own resize.
bool TimerPage::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_chips && event->type() == QEvent::Resize) {
        // Too narrow for the three presets: the 5-minute one goes before any is cut.
        const auto chips = m_chips->findChildren<DSChip*>(QString(), Qt::FindDirectChildrenOnly);
        int needed = 0;
        for (DSChip* chip : chips)
            needed += chip->sizeHint().width();
        // Three chips have two gaps between them.
        needed += DSChip::itemSpacing * int(chips.size() - 1);
        if (!chips.isEmpty())
            chips.first()->setVisible(needed <= m_chips->width());
    }
    return QWidget::eventFilter(watched, event);
}

// Only the face depends on the passing date; the rest of the page changes on the controller's
// signals.
void TimerPage::tick(const QDateTime& now) {
    m_face->setNow(now);
}

void TimerPage::startCustomTimer() {
    const auto seconds = parseTimerDuration(m_custom->text());
    // Text that doesn't read as a length starts nothing and stays in the field, where it can be
    // corrected.
    if (!seconds)
        return;
    m_timer.startCountdown(*seconds);
    m_custom->clear();
}

// Copies the controller's state into the page, for changes made here as well as elsewhere.
void TimerPage::refresh() {
    const TimerPreferences& p = m_timer.preferences();
    m_nowSection->setTitle(nowSectionTitle(m_timer.run()));
    m_focusSummary->setText(QStringLiteral("%1 min focus, %2 min break.").arg(p.focusMinutes).arg(p.shortBreakMinutes));
    const int values[] = {p.focusMinutes, p.shortBreakMinutes, p.longBreakMinutes, p.focusesBeforeLongBreak};
    // A stepper that already shows its value is left alone, so a change that began in it isn't set
    // on it a second time.
    for (int i = 0; i < m_steppers.size(); ++i)
        if (m_steppers[i]->value() != values[i])
            m_steppers[i]->setValue(values[i]);
    m_autoNext->setChecked(p.startsNextPartAutomatically);
    m_sound->setChecked(p.playsSound);
    const int today = m_timer.focusesToday();
    m_focusCount->setText(today == 1 ? QStringLiteral("1 focus period done today.")
                                     : QString::number(today) + QStringLiteral(" focus periods done today."));
    // The line is left out altogether until the first focus period of the day is done.
    m_focusCount->setVisible(today >= 1);
    // The face has its own connection to the run and preference signals, made earlier and so
    // served first, but it refreshes with its old date. Passing the current one corrects a run
    // that has just started without waiting for the next tick.
    m_face->setNow(m_timer.now());
}

} // namespace talvorn
