/*
 * Shows a module's monitoring state as a card with a symbol, a heading, a line of detail and a
 * refresh button. The owner passes in new values through `setStatus`, which stores them and has
 * `refreshContent` rewrite the widgets from the stored fields. A click only calls the owner's
 * callback; the view does not read data or change its own state. Colour and button size depend on
 * the surroundings instead, so `event` renews them when the environment, parent, font or style
 * changes.
 */
#include "TALVORN/vocabulary/MonitoringStatusView.h"

#include "TALVORN/kit/DSCard.h"
#include "TALVORN/kit/KitEnvironment.h"
#include "TALVORN/kit/KitFont.h"
#include "TALVORN/kit/KitSystemColors.h"
#include "TALVORN/kit/KitText.h"
#include "TALVORN/kit/SymbolTile.h"
#include "TALVORN/kit/V2Button.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLocale>
#include <QVBoxLayout>
#include <optional>

namespace talvorn {

namespace {

// The time of day in the user's locale, with seconds and without the time zone that the long format
// carries.
QString timeOfDay(const QDateTime& measuredAt) {
    // Shown anew after every sample; the format is worked out again only when the locale changes.
    static std::optional<QLocale> formatLocale;
    // Plain shared statics without a lock, so this belongs on the thread that runs the widgets.
    static QString format;
    const QLocale locale;
    // The optional starts empty and so differs from any locale, which makes the first call fill
    // the format.
    if (formatLocale != locale) {
        // Dropping the zone letter can leave a space at the end, hence the trim: "HH:mm:ss t"
        // becomes "HH:mm:ss".
        format = locale.timeFormat(QLocale::LongFormat).remove(QLatin1Char('t')).trimmed();
        formatLocale = locale;
    }
    return locale.toString(measuredAt.toLocalTime().time(), format);
}

QString refreshLabel() { return QStringLiteral("Refresh"); }
QString refreshingLabel() { return QStringLiteral("Refreshing…"); }

} // namespace

MonitoringStatusView::MonitoringStatusView(TalvornModule module, MonitoringState state, bool refreshing,
                                           std::optional<QDateTime> measuredAt, std::function<void()> refresh,
                                           QWidget* parent)
    : QWidget(parent)
    , m_module(module)
    , m_state(state)
    , m_refreshing(refreshing)
    , m_measuredAt(std::move(measuredAt))
    , m_refresh(std::move(refresh)) {
    auto* content = new QWidget;
    auto* row = new QHBoxLayout(content);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(12);

    m_icon = new SymbolTile(symbol(state), 13, KitSystemColors::accent(), QSizeF(26, 26));
    row->addWidget(m_icon, 0, Qt::AlignVCenter);

    auto* texts = new QVBoxLayout;
    texts->setContentsMargins(0, 0, 0, 0);
    texts->setSpacing(2);
    // Heading and detail start empty, and `refreshContent` fills them at the end of the
    // constructor.
    m_heading = new KitText(QString(), KitFont::make(13, QFont::DemiBold), KitSystemColors::label());
    // The module's code keeps the object name distinct between the views of different modules.
    m_heading->setObjectName(moduleCode(module) + QStringLiteral(".monitoringState"));
    m_detail = new KitText(QString(), KitFont::make(11, QFont::Normal), KitSystemColors::secondaryLabel());
    texts->addWidget(m_heading);
    texts->addWidget(m_detail);
    row->addLayout(texts, 1);
    row->addSpacing(12);

    m_refreshButton = new V2Button(refreshLabel(), QStringLiteral("arrow.clockwise"),
                                   V2Button::Role::normal, KitSystemColors::accent());
    m_refreshButton->setAccessibleName(QStringLiteral("Refresh ") + moduleTitle(module) +
                                       QStringLiteral(" Measurements"));
    // The callback may be empty, and calling an empty `std::function` would throw, hence the test.
    connect(m_refreshButton, &QAbstractButton::clicked, this, [this] {
        if (m_refresh)
            m_refresh();
    });
    row->addWidget(m_refreshButton, 0, Qt::AlignVCenter);

    m_card = new DSCard(content, 12);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(m_card);

    // These three use the icon, texts and button, so they come after all of them exist.
    refreshContent();
    refreshTint();
    fitRefreshButton();
}

// Replaces the state, refresh flag and time together; the module and the callback stay as
// constructed. The button is not measured again, because its fixed size already covers both
// labels.
void MonitoringStatusView::setStatus(MonitoringState state, bool refreshing,
                                     std::optional<QDateTime> measuredAt) {
    // The dashboards pass every publication on, most of which change nothing here.
    if (state == m_state && refreshing == m_refreshing && measuredAt == m_measuredAt)
        return;
    m_state = state;
    m_refreshing = refreshing;
    m_measuredAt = std::move(measuredAt);
    refreshContent();
}

QString MonitoringStatusView::heading(MonitoringState state) {
    return monitoringStateTitle(state);
}

QString MonitoringStatusView::symbol(MonitoringState state) {
    return monitoringStateSymbol(state);
}

QString MonitoringStatusView::detailText(TalvornModule module, MonitoringState state) {
    // The wording knows two kinds of module: Battery, and every other one, which gets the text
    // about rates and sources.
    const bool battery = module == TalvornModule::battery;
    switch (state) {
    case MonitoringState::off:
        return QStringLiteral("Enable ") + moduleTitle(module) +
               QStringLiteral(" to resume monitoring. Saved history and settings remain available.");
    case MonitoringState::waiting:
        return battery ? QStringLiteral("Waiting for the first battery reading.")
                       : QStringLiteral("Waiting for the first reading. Rates need two samples before they "
                                        "can be shown.");
    case MonitoringState::sleeping:
        return QStringLiteral("Monitoring resumes after your computer wakes. Readings across sleep are not "
                              "joined.");
    case MonitoringState::unavailable:
        return QStringLiteral("The latest read did not provide usable measurements. Try Refresh. Missing "
                              "values are not zero.");
    case MonitoringState::noBattery:
        return QStringLiteral("Linux did not report an internal battery. Battery measurements require an "
                              "available internal battery.");
    case MonitoringState::monitoring:
        return battery ? QStringLiteral("Charge and power readings describe your battery. Charging control "
                                        "has its own status.")
                       : QStringLiteral("Available sources are updating. Individual unavailable readings "
                                        "are explained in their sections.");
    }
    return {};
}

// Adds the time of the last sample to the detail text, as in " Last measured 14:05:09." for a
// locale with a 24-hour clock.
QString MonitoringStatusView::detailLine(TalvornModule module, MonitoringState state,
                                         const std::optional<QDateTime>& measuredAt) {
    QString line = detailText(module, state);
    // A missing or invalid time adds nothing. Off and sleeping leave it out even when a time is
    // known, while `unavailable` still shows it.
    if (measuredAt && measuredAt->isValid() && state != MonitoringState::off &&
        state != MonitoringState::sleeping)
        line += QStringLiteral(" Last measured ") + timeOfDay(*measuredAt) + QLatin1Char('.');
    return line;
}

// Off and sleeping modules cannot be refreshed, nor can one whose refresh is still running.
// Waiting, `unavailable` and `noBattery` allow it, so the user can try again.
bool MonitoringStatusView::canRefresh(MonitoringState state, bool refreshing) {
    if (state == MonitoringState::off || state == MonitoringState::sleeping)
        return false;
    return !refreshing;
}

bool MonitoringStatusView::event(QEvent* event) {
    // The page category is looked up from this widget, so the colour is worked out again once it
    // has a new parent or is shown.
    if (event->type() == KitEnvironment::changeEventType() || event->type() == QEvent::ParentChange ||
        event->type() == QEvent::Show)
        refreshTint();
    // A new font or style can change the label widths, and a size fixed earlier would no longer
    // fit. An environment change runs both this and the tint above.
    if (event->type() == KitEnvironment::changeEventType() || event->type() == QEvent::FontChange ||
        event->type() == QEvent::StyleChange)
        fitRefreshButton();
    // The event is only observed here, so it still goes on to the normal handling.
    return QWidget::event(event);
}

void MonitoringStatusView::refreshContent() {
    m_icon->setSymbol(symbol(m_state));
    m_heading->setText(heading(m_state));
    m_heading->setAccessibleName(heading(m_state));
    m_detail->setText(detailLine(m_module, m_state, m_measuredAt));
    const QString label = m_refreshing ? refreshingLabel() : refreshLabel();
    // Skips setting the same text again, which spares the button needless work on updates that
    // leave the label alone.
    if (m_refreshButton->text() != label)
        m_refreshButton->setText(label);
    // An empty description clears the earlier one once the refresh is over.
    m_refreshButton->setAccessibleDescription(m_refreshing ? QStringLiteral("Refreshing") : QString());
    m_refreshButton->setEnabled(canRefresh(m_state, m_refreshing));
}

void MonitoringStatusView::fitRefreshButton() {
    // As wide as its wider label, whichever it shows: every read turns the label over twice, and a
    // button of fixed size changes nothing around it, where one that grew and shrank laid the whole
    // dashboard out again each time.
    const QString shown = m_refreshButton->text();
    // A default `QSize` is -1 by -1, so the first hint replaces it. Hints of 90 by 28 and 110 by
    // 28 would end as 110 by 28.
    QSize widest;
    for (const QString& label : {refreshLabel(), refreshingLabel()}) {
        // The real button is measured with each label in turn, so its own font, icon and style
        // count.
        m_refreshButton->setText(label);
        widest = widest.expandedTo(m_refreshButton->sizeHint());
    }
    // Puts back the label it had before measuring; otherwise the button would be left reading
    // "Refreshing…".
    m_refreshButton->setText(shown);
    m_refreshButton->setFixedSize(widest);
}

void MonitoringStatusView::refreshTint() {
    const std::optional<DSCategory> category = KitEnvironment::pageCategory(this);
    // Without a page category the icon falls back to the accent colour it was built with.
    m_icon->setColor(category ? category->tint() : KitSystemColors::accent());
}

} // namespace talvorn
