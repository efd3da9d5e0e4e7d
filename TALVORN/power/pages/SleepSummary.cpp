/*
 * Reduces the sleep diary to four figure cards, or offers to start the diary while recording is
 * off. Both controller signals lead to rebuild(), which discards the old widgets and calls
 * figures() again. The last sleep and wake times are searched for in the whole journal, while the
 * two night figures come from sleepPeriods() over last night's interval. turnOn() only asks the
 * controller to record; the cards appear once it signals the change.
 */
#include "TALVORN/power/pages/SleepSummary.h"

#include "TALVORN/kit/EqualGrid.h"
#include "TALVORN/kit/FittingText.h"
#include "TALVORN/kit/KitFont.h"
#include "TALVORN/kit/KitSystemColors.h"
#include "TALVORN/kit/KitText.h"
#include "TALVORN/kit/SymbolTile.h"
#include "TALVORN/kit/V2Button.h"
#include "TALVORN/kit/V2Empty.h"
#include "TALVORN/kit/V3Card.h"
#include "TALVORN/power/pages/PowerPageColors.h"
#include "TALVORN/power/sleep/SleepDiagnosticPeriod.h"
#include "TALVORN/power/sleep/SleepDiagnosticSummary.h"
#include "TALVORN/power/sleep/SleepDiagnosticsController.h"
#include "TALVORN/power/sleep/SleepDiaryText.h"

#include <QVBoxLayout>

namespace talvorn {

SleepSummary::SleepSummary(SleepDiagnosticsController& sleep, QWidget* parent)
    : QWidget(parent)
    , m_sleep(sleep) {
    setObjectName(QStringLiteral("sleepSummary"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    connect(&m_sleep, &SleepDiagnosticsController::journalChanged, this, &SleepSummary::rebuild);
    // The Turn On button is enabled or disabled by needsRecovery(), so a change of that alone has
    // to redraw the offer too.
    connect(&m_sleep, &SleepDiagnosticsController::needsRecoveryChanged, this, &SleepSummary::rebuild);
    rebuild();
}

QList<SleepSummary::Figure> SleepSummary::figures() const {
    const SleepDiagnosticJournal& journal = m_sleep.journal();
    if (!journal.recordingEnabled)
        return {};
    // The newest of each kind by date, however old; ties keep the later recorded.
    std::optional<SleepDiagnosticEvent> lastSleep;
    std::optional<SleepDiagnosticEvent> lastWake;
    // The whole list is scanned and dates are compared, so the events needn't be in date order.
    for (const SleepDiagnosticEvent& event : journal.events) {
        if (event.kind == SleepDiagnosticEvent::Kind::sleepRequested &&
            (!lastSleep || event.date >= lastSleep->date))
            lastSleep = event;
        if (event.kind == SleepDiagnosticEvent::Kind::woke && (!lastWake || event.date >= lastWake->date))
            lastWake = event;
    }
    // Times are shown in the controller's time zone, the same one that bounds last night below. A
    // kind that was never recorded shows a dash.
    auto timeOf = [this](const std::optional<SleepDiagnosticEvent>& event) {
        return event ? SleepDiaryText::shortTime(
                           SleepDiagnosticEvent::dateTime(event->date).toTimeZone(m_sleep.timeZone()))
                     : QStringLiteral("\u2014");
    };
    // The current time comes from the controller rather than the system clock, so the night's
    // bounds follow the controller's idea of now.
    const SleepDiagnosticSummary summary = SleepDiagnosticEvent::sleepPeriods(
        journal.events,
        sleepperiod::interval(SleepDiagnosticPeriod::lastNight, m_sleep.now(), m_sleep.timeZone()));
    return {
        {QStringLiteral("Last went to sleep"), QStringLiteral("moon.fill"), timeOf(lastSleep)},
        {QStringLiteral("Last woke up"), QStringLiteral("sun.max.fill"), timeOf(lastWake)},
        {QStringLiteral("Asleep last night"), QStringLiteral("moon.zzz.fill"),
         SleepDiaryText::durationText(summary.asleep)},
        {QStringLiteral("Battery last night"), QStringLiteral("battery.50"),
         SleepDiaryText::batteryChangeText(summary.batteryChange)},
    };
}

void SleepSummary::turnOn() {
    // Repeats the condition that disables the button, because this method is public and can be
    // called without it.
    if (m_sleep.needsRecovery())
        return;
    m_sleep.setRecording(true);
}

void SleepSummary::rebuild() {
    auto* layout = static_cast<QVBoxLayout*>(this->layout());
    while (QLayoutItem* item = layout->takeAt(0)) {
        if (QWidget* widget = item->widget()) {
            // deleteLater() leaves the widget alive until the event loop runs, so it is hidden at
            // once to keep it from showing together with its replacement. Immediate deletion would
            // be wrong when the Turn On button's own click led here.
            widget->hide();
            widget->deleteLater();
        }
        delete item;
    }
    // This branch must return before the grid is built, since figures() is empty while recording
    // is off.
    if (!m_sleep.journal().recordingEnabled) {
        auto* turnOnButton = new V2Button(QStringLiteral("Turn On"), std::nullopt, V2Button::Role::primary,
                                          PowerPageColors::strong());
        turnOnButton->setObjectName(QStringLiteral("turnOnDiary"));
        turnOnButton->setEnabled(!m_sleep.needsRecovery());
        connect(turnOnButton, &QAbstractButton::clicked, this, &SleepSummary::turnOn);
        layout->addWidget(
            new V2Empty(QStringLiteral("moon.stars"),
                        QStringLiteral("Keep a sleep diary: see when your computer slept and woke, and how "
                                       "much battery it used overnight. Saved only on this computer."),
                        turnOnButton));
        return;
    }
    // The grid sits inside one plain widget, so the loop above finds a single item with a widget
    // on the next rebuild and removes all cards with it.
    auto* holder = new QWidget;
    auto* grid = new EqualGrid(170, 12, 6, holder);
    for (const Figure& figure : figures()) {
        auto* card = new V3Card(16);
        card->setObjectName(QStringLiteral("sleepSummaryFigure"));
        card->addContent(new SymbolTile(figure.symbol, 15, PowerPageColors::accent(), QSizeF(20, 20)));
        card->addContent(new FittingText(figure.value,
                                         KitFont::make(19, QFont::Bold, KitFont::Design::rounded),
                                         KitSystemColors::label(), 1, 0.7));
        card->addContent(
            new KitText(figure.label, KitFont::make(11, QFont::Normal), KitSystemColors::secondaryLabel()));
        // The card draws the value above its label; the accessible name puts the label first, so
        // the value is heard in context.
        card->setAccessibleName(figure.label + QLatin1Char(' ') + figure.value);
        grid->addWidget(card);
    }
    layout->addWidget(holder);
}

} // namespace talvorn
