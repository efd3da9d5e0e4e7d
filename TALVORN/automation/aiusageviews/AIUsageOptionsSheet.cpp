/*
 * Lays out the options of the AI usage tool in two titled cards and ties them to the controller. A
 * user's change goes straight to a setter of the controller, and refresh() then reads the
 * preferences back into the controls, so what is shown is what was accepted rather than what was
 * clicked. The same refresh() runs on preferencesChanged, which covers changes made elsewhere. The
 * value lists at the top translate between positions in the pickers and stored values, in both
 * directions. Opening the prices and closing the sheet are left to the owner through the two
 * callbacks.
 */
#include "TALVORN/automation/aiusageviews/AIUsageOptionsSheet.h"

#include "TALVORN/automation/aiusage/AIPricingCatalog.h"
#include "TALVORN/automation/aiusage/AIUsageController.h"
#include "TALVORN/automation/aiusageviews/AIUsageViewKit.h"
#include "TALVORN/kit/KitBorderedButton.h"
#include "TALVORN/kit/KitPicker.h"
#include "TALVORN/kit/KitSegmentedControl.h"
#include "TALVORN/kit/KitSystemColors.h"
#include "TALVORN/kit/KitText.h"
#include "TALVORN/kit/SymbolTile.h"
#include "TALVORN/kit/V3Card.h"
#include "TALVORN/kit/V3OptionRow.h"
#include "TALVORN/kit/V3SheetHeading.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

namespace talvorn {

namespace {

const QList<int> claudeMinutes{15, 30, 60, 0};
// Runs parallel to the labels of the alert picker. 0 stands for "Never", and refresh() also reads
// an unset threshold as 0.
const QList<int> alertPercents{0, 75, 90, 100};
// Seconds, parallel to the segments from "30 s" to "15 min"; index 3 is "5 min" and gives 300.
const QList<int> intervals{30, 60, 120, 300, 900};
// The null string in first place stands for "The fullest limit" and is what an unset meterWindow
// is read as.
const QStringList meterValues{QString(), QStringLiteral("session"), QStringLiteral("weekly")};

// Stacks a heading over one card that holds the rows. Dividers go between rows only, so three rows
// get two. The result has no parent yet; the layout it is added to gives it one.
QWidget* block(const QString& heading, const QList<QWidget*>& rows) {
    auto* widget = new QWidget;
    auto* column = new QVBoxLayout(widget);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    column->addWidget(V3SheetHeading::make(heading));
    auto* card = new V3Card(16);
    for (int i = 0; i < rows.size(); ++i) {
        if (i > 0)
            card->addContent(aiusageviews::divider());
        card->addContent(rows[i]);
    }
    column->addWidget(card);
    return widget;
}

} // namespace

// Used both when the row is made and in refresh(), so the two wordings cannot drift apart. A count
// of 0 selects the catalog sentence.
QString AIUsageOptionsSheet::pricesHint(qsizetype count) {
    if (count > 0)
        return QString::number(count) + QStringLiteral(" set. They win over the catalog");
    return QStringLiteral("The catalog's list prices are used.");
}

// Taken from the address itself, without scheme or path, so the note in the sheet follows when the
// catalog address changes.
QString AIUsageOptionsSheet::catalogName() {
    return AIPricingCatalog::catalogAddress.host();
}

// Makes the controls, connects them and ends with refresh(), which gives the pickers their first
// selection. The controller is held by reference and must outlive the sheet.
AIUsageOptionsSheet::AIUsageOptionsSheet(AIUsageController& usage, Actions actions, QWidget* parent)
    : QWidget(parent), m_usage(usage), m_actions(std::move(actions)) {
    setObjectName(QStringLiteral("ai-usage-options"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(24);

    m_liveCodex = V3OptionRow::withSwitch(
        QStringLiteral("Codex: live limits from OpenAI"),
        QStringLiteral("Uses the sign-in Codex keeps on this computer: only read, never renewed or changed. Off: what "
                       "Codex's log last said."),
        usage.preferences().liveCodex);
    // refresh() is called here directly because a refused change need not be announced by
    // preferencesChanged; without it the switch would stay where the user put it.
    connect(m_liveCodex, &V3OptionRow::toggled, this, [this](bool on) { m_usage.setLiveCodex(on); refresh(); });
    m_claude = new KitPicker({QStringLiteral("Every 15 min"), QStringLiteral("Every 30 min"), QStringLiteral("Every hour"),
                              QStringLiteral("When I press Refresh")});
    m_claude->setAccessibleName(QStringLiteral("Claude: refresh limits"));
    connect(m_claude, &KitPicker::activated, this, [this](int index) {
        // An index outside the list falls back to 15 minutes, not to 0, which would mean
        // refreshing by hand only.
        m_usage.setClaudeRefreshMinutes(claudeMinutes.value(index, 15));
        refresh();
    });
    auto* claudeRow = new V3OptionRow(
        QStringLiteral("Claude: refresh limits"),
        QStringLiteral("TALVORN opens Claude Code quietly in the background and asks it for /usage. It never touches "
                       "your sign-in."),
        m_claude);
    auto* note = new QWidget;
    auto* noteRow = new QHBoxLayout(note);
    noteRow->setContentsMargins(0, 0, 0, 0);
    noteRow->setSpacing(6);
    noteRow->addWidget(new SymbolTile(QStringLiteral("lock.shield"), 11, KitSystemColors::secondaryLabel(), QSizeF(14, 14)),
                       0, Qt::AlignTop);
    KitText* noteText = aiusageviews::text(QStringLiteral("Tokens always come from the tools' own logs on this computer. "
                                                          "Prices come from the public ")
                                               + catalogName() + QStringLiteral(" catalog, refreshed daily."),
                                           11, QFont::Normal, KitSystemColors::secondaryLabel());
    noteText->setMaxLines(0);
    noteRow->addWidget(noteText, 1);
    column->addWidget(block(QStringLiteral("Where the numbers come from"), {m_liveCodex, claudeRow, note}));

    m_menuBar = V3OptionRow::withSwitch(QStringLiteral("Meter in the tray"),
                                        QStringLiteral("How much is left of each tool's closest limit; click it for the details."),
                                        usage.preferences().showsInMenuBar);
    connect(m_menuBar, &V3OptionRow::toggled, this, [this](bool on) { m_usage.setShowsInMenuBar(on); refresh(); });
    m_meter = new KitPicker({QStringLiteral("The fullest limit"), QStringLiteral("Session"), QStringLiteral("Weekly")});
    m_meter->setAccessibleName(QStringLiteral("The meter shows"));
    connect(m_meter, &KitPicker::activated, this, [this](int index) {
        // The first choice, like an index out of range, passes a null string.
        m_usage.setMeterWindow(meterValues.value(index));
        refresh();
    });
    m_alert = new KitPicker({QStringLiteral("Never"), QStringLiteral("75 %"), QStringLiteral("90 %"), QStringLiteral("100 %")});
    m_alert->setAccessibleName(QStringLiteral("Tell me when a limit reaches"));
    connect(m_alert, &KitPicker::activated, this, [this](int index) {
        // "Never" passes 0; "90 %" is index 2 and passes 90.
        m_usage.setNotifyAt(alertPercents.value(index));
        refresh();
    });
    m_interval = new KitSegmentedControl({QStringLiteral("30 s"), QStringLiteral("1 min"), QStringLiteral("2 min"),
                                          QStringLiteral("5 min"), QStringLiteral("15 min")});
    m_interval->setAccessibleName(QStringLiteral("Check every"));
    // Unlike the pickers' activated, this signal reports a change of index, which is why refresh()
    // has to silence the control before it sets one.
    connect(m_interval, &KitSegmentedControl::currentIndexChanged, this, [this](int index) {
        m_usage.setRefreshSeconds(intervals.value(index, 60));
        refresh();
    });
    m_status = V3OptionRow::withSwitch(QStringLiteral("Show service status"),
                                       QStringLiteral("Whether Anthropic and OpenAI report problems, from their public status pages."),
                                       usage.preferences().serviceStatus);
    connect(m_status, &V3OptionRow::toggled, this, [this](bool on) { m_usage.setServiceStatus(on); refresh(); });
    // The callback may be left empty, and calling an empty std::function throws, so it is tested
    // first.
    m_editPrices = KitBorderedButton::acting(QStringLiteral("Edit Prices\u2026"), this, [this] {
        if (m_actions.openPrices)
            m_actions.openPrices();
    });
    m_prices = new V3OptionRow(QStringLiteral("Your own prices"), pricesHint(usage.preferences().prices.size()), m_editPrices);
    // The order matters: the sheet is closed before the tool is disabled, because the page is made
    // anew once the tool is off and expects no open sheet by then.
    m_turnOff = KitBorderedButton::acting(QStringLiteral("Turn Off"), this, [this] {
        if (m_actions.close)
            m_actions.close();
        m_usage.disable();
    });
    column->addWidget(block(QStringLiteral("Tray, alerts and pace"),
                            {m_menuBar, new V3OptionRow(QStringLiteral("The meter shows"), std::nullopt, m_meter),
                             new V3OptionRow(QStringLiteral("Tell me when a limit reaches"),
                                             QStringLiteral("A quiet notification, once per window."), m_alert),
                             new V3OptionRow(QStringLiteral("Check every"), std::nullopt, m_interval), m_status, m_prices,
                             new V3OptionRow(QStringLiteral("Stop reading usage"), std::nullopt, m_turnOff)}));
    column->addStretch(1);
    // With the sheet as receiver, Qt drops the connection when the sheet is destroyed.
    connect(&m_usage, &AIUsageController::preferencesChanged, this, &AIUsageOptionsSheet::refresh);
    refresh();
}

// Copies the published preferences into the controls. It runs after a change by the user and on
// preferencesChanged, so it must not itself cause a setting to be written.
void AIUsageOptionsSheet::refresh() {
    const AIUsagePreferences& preferences = m_usage.preferences();
    m_liveCodex->setChecked(preferences.liveCodex);
    // indexOf gives -1 for a value the picker does not offer, and the maximum turns that into 0. A
    // stored 45 minutes would thus show as "Every 15 min" while the setting itself stays 45.
    m_claude->setCurrentIndex(std::max<qsizetype>(0, claudeMinutes.indexOf(preferences.claudeRefreshMinutes)));
    m_menuBar->setChecked(preferences.showsInMenuBar);
    m_meter->setCurrentIndex(std::max<qsizetype>(0, meterValues.indexOf(preferences.meterWindow.value_or(QString()))));
    // An unset threshold becomes 0 and so finds "Never" at index 0. A result of -1 therefore means
    // that notifyAt holds a value, which the other branch relies on when it dereferences it.
    const qsizetype alert = alertPercents.indexOf(preferences.notifyAt.value_or(0));
    if (alert >= 0) {
        m_alert->setCurrentIndex(int(alert));
        // The other branch replaces the label and leaves the index alone. Going from 80 back to 75
        // therefore has to write "75 %" again, or the old "80 %" could remain.
        m_alert->setText(m_alert->currentText());
    } else {
        // A valid threshold the picker does not offer marks none of its choices.
        m_alert->setText(QString::number(*preferences.notifyAt) + QStringLiteral(" %"));
    }
    // Keeps the assignment below from reaching the currentIndexChanged handler, which would write
    // the setting back and call refresh() again. For a stored 45 seconds it would even replace the
    // value with the 30 of the first segment.
    const QSignalBlocker quiet(m_interval);
    m_interval->setCurrentIndex(std::max<qsizetype>(0, intervals.indexOf(preferences.refreshSeconds)));
    m_status->setChecked(preferences.serviceStatus);
    // The row may have no hint text. The count is read anew because prices can change while the
    // sheet exists.
    if (KitText* hint = m_prices->hintText())
        hint->setText(pricesHint(preferences.prices.size()));
}

} // namespace talvorn
