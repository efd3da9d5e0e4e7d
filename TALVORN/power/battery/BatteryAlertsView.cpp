/*
 * Shows the battery alert settings, the notification permission and the recent alerts as three
 * cards. The view keeps no settings of its own: each control writes to the controller, whose
 * signals schedule a rebuild that discards the cards and creates them again from its current
 * state. Anything that must outlast a rebuild therefore belongs in the controller, not in a widget
 * here. Object names are set again on each new control, so widgets have to be looked up afresh
 * after a rebuild.
 */
#include "TALVORN/power/battery/BatteryAlertsView.h"

#include "TALVORN/kit/AdaptiveColor.h"
#include "TALVORN/kit/DSCard.h"
#include "TALVORN/kit/KitBorderedButton.h"
#include "TALVORN/kit/KitDivider.h"
#include "TALVORN/kit/KitFont.h"
#include "TALVORN/kit/KitStepper.h"
#include "TALVORN/kit/KitSystemColors.h"
#include "TALVORN/kit/KitText.h"
#include "TALVORN/kit/V3OptionRow.h"
#include "TALVORN/kit/TalvornSurface.h"
#include "TALVORN/power/battery/BatteryController.h"

#include <QHBoxLayout>
#include <QLocale>
#include <QRegularExpression>
#include <QTimer>
#include <QVBoxLayout>

namespace talvorn {

namespace {

// Built on the first call and shared by the three cards from then on.
const AdaptiveColor& mint() {
    static const AdaptiveColor color{QColor(0, 199, 190), QColor(99, 230, 226), QColor(12, 129, 123), QColor(102, 212, 207)};
    return color;
}

// The layout is installed on the given widget, which then owns it. Margins are zero, so only the
// spacing separates the rows.
QVBoxLayout* stack(QWidget* content, int spacing) {
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(spacing);
    return column;
}

KitText* secondary(const QString& text, qreal pixels = 12) {
    auto* label = new KitText(text, KitFont::make(pixels, QFont::Normal), KitSystemColors::secondaryLabel());
    return label;
}

} // namespace

BatteryAlertsView::BatteryAlertsView(BatteryController& controller, QWidget* parent)
    : QWidget(parent)
    , m_controller(controller)
    , m_column(stack(this, 16)) {
    // Rebuilt after the change is handled, so a control never deletes itself inside its own signal.
    const auto later = [this] { QTimer::singleShot(0, this, &BatteryAlertsView::rebuild); };
    // Each signal schedules its own rebuild, so several changes in a row cause several. The timer
    // has the view as its context, so a rebuild still pending when the view is destroyed does not
    // run.
    connect(&controller, &BatteryController::preferencesChanged, this, later);
    connect(&controller, &BatteryController::eventsChanged, this, later);
    connect(&controller, &BatteryController::notificationStateChanged, this, later);
    connect(&controller, &BatteryController::snapshotChanged, this, later);
    connect(&controller, &BatteryController::enabledChanged, this, later);
    connect(&controller, &BatteryController::sleepingChanged, this, later);
    // The first build is direct, so the cards exist when the constructor returns. It relies on
    // m_column having been created in the initialiser list.
    rebuild();
}

// Takes the permission as a plain int and casts it back to the enum; a number outside the enum
// gives an empty string.
QString BatteryAlertsView::permissionWord(int permission) {
    switch (StatisticsNotificationPermission(permission)) {
    case StatisticsNotificationPermission::unchecked:
        return QStringLiteral("Not checked");
    case StatisticsNotificationPermission::notDetermined:
        return QStringLiteral("Not requested");
    case StatisticsNotificationPermission::allowed:
        return QStringLiteral("Allowed");
    case StatisticsNotificationPermission::denied:
        return QStringLiteral("Not allowed");
    }
    return QString();
}

// Replaces the whole content, so it must not be called directly from a control's signal; the
// constructor's connections go through the timer for that reason.
void BatteryAlertsView::rebuild() {
    while (QLayoutItem* item = m_column->takeAt(0)) {
        // The stretch at the end is an item without a widget. For the cards, deleting the item
        // does not delete the widget, so that needs its own call, put off until control is back in
        // the event loop.
        if (item->widget())
            item->widget()->deleteLater();
        delete item;
    }
    m_column->addWidget(new TalvornSurface(QStringLiteral("Battery Alerts"), QStringLiteral("bell.badge"), mint(), alertsCard()));
    m_column->addWidget(new TalvornSurface(QStringLiteral("Notifications"), QStringLiteral("app.badge"), mint(), notificationsCard()));
    m_column->addWidget(new TalvornSurface(QStringLiteral("Recent Alerts"), QStringLiteral("clock"), mint(), recentCard()));
    // Takes up the spare height, so the cards keep together at the top.
    m_column->addStretch(1);
    // New cards have not been fitted yet, and a rebuild need not bring a resize event, so the
    // width is applied here as well as in resizeEvent.
    fitCards();
}

void BatteryAlertsView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    fitCards();
}

void BatteryAlertsView::fitCards() {
    TalvornSurface::fitCards(*this, contentsRect().width());
}

// Builds the switches and limits. A limit's stepper exists only while its alert is on, so turning
// a switch shows or hides it at the next rebuild. The returned widget has no parent yet; rebuild
// hands it to a surface.
QWidget* BatteryAlertsView::alertsCard() {
    auto* content = new QWidget;
    auto* column = stack(content, 4);
    // A copy for drawing only. The controls' handlers do not write it back, as it may be out of
    // date by the time one of them is used.
    const BatteryPreferences p = m_controller.preferences();
    // Works in two steps: given an edit of one field, it returns a handler that fetches the
    // current preferences, applies the edit and stores the whole set. Fetching at that moment
    // keeps a change made since the card was built; storing the copy above would undo it.
    const auto change = [this](auto edit) {
        return [this, edit](auto value) {
            BatteryPreferences changed = m_controller.preferences();
            edit(changed, value);
            m_controller.setPreferences(changed);
        };
    };
    // This helper and the next capture locals by reference and are used only while the card is
    // being built. The handlers they connect hold the view pointer and the edit by value, so they
    // go on working after this function returns.
    const auto toggle = [&](const QString& title, bool on, auto edit, const QString& name) {
        auto* row = V3OptionRow::withSwitch(title, std::nullopt, on);
        row->setObjectName(name);
        connect(row, &V3OptionRow::toggled, this, change(edit));
        column->addWidget(row);
        return row;
    };
    // Bounds and step come from the caller. The row is returned, not the stepper, so that a caller
    // can disable the label and the control together.
    const auto stepper = [&](int low, int high, int step, int value, const QString& label, auto edit, const QString& name) {
        auto* control = new KitStepper(low, high, step, value);
        control->setObjectName(name);
        connect(control, &KitStepper::valueChanged, this, change(edit));
        auto* row = new V3OptionRow(label, std::nullopt, control);
        column->addWidget(row);
        return row;
    };

    toggle(QStringLiteral("Low battery on battery power"), p.lowAlert,
           [](BatteryPreferences& r, bool v) { r.lowAlert = v; }, QStringLiteral("lowAlert"));
    // The label holds the value as it was at build time, so a new limit shows in the text only
    // after the next rebuild.
    if (p.lowAlert)
        stepper(5, 50, 5, p.lowPercentage, QStringLiteral("Alert at %1% or below").arg(p.lowPercentage),
                [](BatteryPreferences& r, int v) { r.lowPercentage = v; }, QStringLiteral("lowPercentage"));
    column->addWidget(new KitDivider);
    toggle(QStringLiteral("Charge target reached"), p.chargedAlert,
           [](BatteryPreferences& r, bool v) { r.chargedAlert = v; }, QStringLiteral("chargedAlert"));
    if (p.chargedAlert)
        stepper(50, 100, 5, p.chargedPercentage, QStringLiteral("Alert at %1% or above").arg(p.chargedPercentage),
                [](BatteryPreferences& r, int v) { r.chargedPercentage = v; }, QStringLiteral("chargedPercentage"));
    column->addWidget(new KitDivider);
    // Says whether a temperature can be read now, which is separate from whether the alert is
    // switched on; the rows below depend on both.
    const bool current = m_controller.hasCurrentTemperature();
    auto* temperature = toggle(QStringLiteral("Battery temperature"), p.temperatureAlert,
                               [](BatteryPreferences& r, bool v) { r.temperatureAlert = v; },
                               QStringLiteral("temperatureAlert"));
    // An alert that is on can always be switched off.
    temperature->setEnabled(current || p.temperatureAlert);
    if (!current) {
        auto* note = secondary(QStringLiteral("Temperature alerts need a current battery temperature. This reading is unavailable."), 13);
        note->setObjectName(QStringLiteral("temperatureNote"));
        column->addWidget(note);
    }
    // Without a current temperature the limit stays visible but cannot be changed, while the
    // switch above still can be turned off. Once off, it stays disabled until a temperature is
    // available.
    if (p.temperatureAlert)
        stepper(30, 60, 1, p.temperatureCelsius, QStringLiteral("Alert at %1 °C or above").arg(p.temperatureCelsius),
                [](BatteryPreferences& r, int v) { r.temperatureCelsius = v; }, QStringLiteral("temperatureCelsius"))
            ->setEnabled(current);
    column->addSpacing(6);
    column->addWidget(secondary(QStringLiteral(
        "Alerts run while Battery is enabled. One alert per incident, with at least 15 minutes between repeats. "
        "Readings must return to the recovery range before another alert. Alerts do not stop charging.")));
    return content;
}

// Builds the notification switch, the permission line with its buttons, and the last error if
// there is one. The switch stores a preference and does not itself ask for permission.
QWidget* BatteryAlertsView::notificationsCard() {
    auto* content = new QWidget;
    auto* column = stack(content, 8);
    auto* send = V3OptionRow::withSwitch(QStringLiteral("Also send system notifications"), std::nullopt,
                                         m_controller.preferences().notifications);
    send->setObjectName(QStringLiteral("notifications"));
    // Fetches the preferences afresh when toggled, for the same reason as the change helper in
    // alertsCard.
    connect(send, &V3OptionRow::toggled, this, [this](bool on) {
        BatteryPreferences changed = m_controller.preferences();
        changed.notifications = on;
        m_controller.setPreferences(changed);
    });
    column->addWidget(send);
    column->addWidget(secondary(QStringLiteral(
        "Recent Alerts works without notification access. System notifications require your permission.")));

    auto* row = new QHBoxLayout;
    auto* permission = new KitText(QStringLiteral("Permission: ") +
                                       permissionWord(int(m_controller.notificationPermission())),
                                   KitFont::make(13, QFont::Normal), KitSystemColors::label());
    permission->setObjectName(QStringLiteral("permission"));
    row->addWidget(permission);
    row->addStretch(1);
    auto* check = new KitBorderedButton(QStringLiteral("Check"));
    check->setObjectName(QStringLiteral("check"));
    // Both buttons are disabled while the controller reports a check under way. The state is read
    // once here, so they become usable again only through a rebuild.
    check->setEnabled(!m_controller.isCheckingPermission());
    row->addWidget(check);
    // The same controller call as the Allow button below, which passes true instead of false.
    connect(check, &KitBorderedButton::clicked, this, [this] { m_controller.checkPermission(false); });
    // Once the notification service has answered that it shows ours, there is nothing left to allow.
    if (m_controller.notificationPermission() != StatisticsNotificationPermission::allowed) {
        auto* allow = new KitBorderedButton(QStringLiteral("Allow Notifications…"));
        allow->setObjectName(QStringLiteral("allow"));
        allow->setEnabled(!m_controller.isCheckingPermission());
        row->addWidget(allow);
        connect(allow, &KitBorderedButton::clicked, this, [this] { m_controller.checkPermission(true); });
    }
    column->addLayout(row);
    if (const auto& error = m_controller.notificationError()) {
        auto* text = new KitText(*error, KitFont::make(12, QFont::Normal), KitSystemColors::orange());
        text->setObjectName(QStringLiteral("notificationError"));
        column->addWidget(text);
    }
    return content;
}

// Lists the first shownEvents events in the order the controller holds them, each with its title,
// time and message.
QWidget* BatteryAlertsView::recentCard() {
    auto* content = new QWidget;
    auto* column = stack(content, 10);
    const QList<StatisticsAlertEvent>& events = m_controller.events();
    if (events.isEmpty())
        column->addWidget(secondary(QStringLiteral("No battery alerts in this session."), 13));
    // The hour (with the locale's AM/PM marker where it has one) and the minutes, no seconds.
    const QLocale locale;
    // Starts from the locale's own pattern, so the order of the parts and the 12 or 24 hour style
    // follow the user's settings.
    QString timeFormat = locale.timeFormat(QLocale::ShortFormat);
    // Removes the seconds together with the separator in front of them: "h:mm:ss AP" becomes "h:mm
    // AP" and "HH.mm.ss" becomes "HH.mm". A pattern without seconds is left unchanged.
    timeFormat.remove(QRegularExpression(QStringLiteral("[.:]ss?")));
    // With fewer events than the limit, mid returns them all, so no size check is needed.
    for (const StatisticsAlertEvent& event : events.mid(0, shownEvents)) {
        auto* entry = new QWidget;
        entry->setObjectName(QStringLiteral("event"));
        auto* lines = stack(entry, 2);
        auto* top = new QHBoxLayout;
        top->addWidget(new KitText(event.title, KitFont::make(13, QFont::DemiBold), KitSystemColors::label()));
        top->addStretch(1);
        // Converted first, so an event dated in UTC appears at the hour of the user's clock. Only
        // the time is shown, not the day.
        top->addWidget(secondary(locale.toString(event.date.toLocalTime().time(), timeFormat), 13));
        lines->addLayout(top);
        lines->addWidget(secondary(event.message, 13));
        column->addWidget(entry);
    }
    return content;
}

} // namespace talvorn
