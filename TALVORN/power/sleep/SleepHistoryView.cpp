#include "TALVORN/power/sleep/SleepHistoryView.h"

#include "TALVORN/kit/EqualGrid.h"
#include "TALVORN/kit/FittingText.h"
#include "TALVORN/kit/KitBorderedButton.h"
#include "TALVORN/kit/KitDivider.h"
#include "TALVORN/kit/KitFont.h"
#include "TALVORN/kit/KitPicker.h"
#include "TALVORN/kit/KitSegmentedControl.h"
#include "TALVORN/kit/KitSystemColors.h"
#include "TALVORN/kit/KitText.h"
#include "TALVORN/kit/SymbolTile.h"
#include "TALVORN/kit/V2Button.h"
#include "TALVORN/kit/V2Empty.h"
#include "TALVORN/kit/V3Card.h"
#include "TALVORN/kit/V3List.h"
#include "TALVORN/kit/V3OptionRow.h"
#include "TALVORN/kit/V3Row.h"
#include "TALVORN/kit/V3Section.h"
#include "TALVORN/power/sleep/SleepDiagnosticSummary.h"
#include "TALVORN/power/sleep/SleepDiagnosticsController.h"
#include "TALVORN/power/sleep/SleepDiaryColors.h"
#include "TALVORN/power/sleep/SleepDiaryText.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

namespace talvorn {
namespace {

struct KindLook {
    QString symbol;
    AdaptiveColor tint;
};

KindLook look(SleepDiagnosticEvent::Kind kind) {
    using Kind = SleepDiagnosticEvent::Kind;
    switch (kind) {
    case Kind::recordingStarted:
        return {QStringLiteral("record.circle"), KitSystemColors::secondaryLabel()};
    case Kind::recordingStopped:
        return {QStringLiteral("pause.circle"), KitSystemColors::secondaryLabel()};
    case Kind::sleepRequested:
        return {QStringLiteral("moon.fill"), SleepDiaryColors::sleep()};
    case Kind::woke:
        return {QStringLiteral("sun.max.fill"), KitSystemColors::orange()};
    case Kind::clockChanged:
        return {QStringLiteral("clock.fill"), KitSystemColors::secondaryLabel()};
    case Kind::sessionStarted:
        return {QStringLiteral("play.fill"), SleepDiaryColors::accent()};
    case Kind::sessionEnded:
        return {QStringLiteral("stop.fill"), SleepDiaryColors::accent()};
    case Kind::sessionChanged:
        return {QStringLiteral("arrow.triangle.2.circlepath"), SleepDiaryColors::accent()};
    case Kind::battery:
        return {QStringLiteral("battery.50"), KitSystemColors::secondaryLabel()};
    }
    return {};
}

} // namespace

SleepHistoryView::SleepHistoryView(SleepDiagnosticsController& controller, QWidget* parent)
    : SleepJournalView(controller, SleepDiagnosticPeriod::lastNight, 24, parent) {
    setObjectName(QStringLiteral("sleepHistoryView"));
    rebuild();
}

SleepHistoryView::~SleepHistoryView() = default;

QList<SleepDiagnosticEvent> SleepHistoryView::listedEvents() const {
    QList<SleepDiagnosticEvent> listed = visibleEvents();
    listed.removeIf(
        [](const SleepDiagnosticEvent& event) { return event.kind == SleepDiagnosticEvent::Kind::battery; });
    return listed;
}

QList<SleepFigure> SleepHistoryView::figures() const {
    const SleepDiagnosticSummary summary = SleepDiagnosticEvent::sleepPeriods(
        m_controller.journal().events,
        sleepperiod::interval(period(), displayedNow(), m_controller.timeZone()));
    return {
        {QStringLiteral("sun.max.fill"), QString::number(summary.wakes),
         summary.wakes == 1 ? QStringLiteral("Wake") : QStringLiteral("Wakes")},
        {QStringLiteral("moon.zzz.fill"), SleepDiaryText::durationText(summary.asleep),
         QStringLiteral("Asleep")},
        {QStringLiteral("cup.and.saucer.fill"), SleepDiaryText::durationText(summary.keptAwake),
         QStringLiteral("Kept awake")},
        {QStringLiteral("battery.50"), SleepDiaryText::batteryChangeText(summary.batteryChange),
         QStringLiteral("Battery")},
    };
}

void SleepHistoryView::fillColumn(QVBoxLayout& target) {
    target.addWidget(introCard());
    if (m_controller.needsRecovery()) {
        auto* startFresh = new V2Button(QStringLiteral("Start Fresh…"), std::nullopt, V2Button::Role::primary,
                                        SleepDiaryColors::primary());
        startFresh->setObjectName(QStringLiteral("startFresh"));
        connect(startFresh, &QAbstractButton::clicked, this, &SleepHistoryView::confirmRecovery);
        target.addWidget(new V2Empty(
            QStringLiteral("exclamationmark.triangle"),
            QStringLiteral("Saved sleep history couldn't be read. The original is kept safe."), startFresh));
    }
    // Right under the introduction, where it is seen as the sheet opens: the history is not being kept.
    if (const auto& error = m_controller.error()) {
        auto* row = new QWidget;
        auto* line = new QHBoxLayout(row);
        line->setContentsMargins(0, 0, 0, 0);
        line->setSpacing(6);
        line->addWidget(new SymbolTile(QStringLiteral("exclamationmark.triangle"), 12,
                                       KitSystemColors::label(), QSizeF(16, 16)));
        auto* text = new KitText(*error, KitFont::make(12, QFont::Normal), KitSystemColors::label());
        text->setObjectName(QStringLiteral("errorText"));
        line->addWidget(text, 1);
        target.addWidget(row);
    }
    target.addWidget(periodSection());
    target.addWidget(nowSection());
    target.addWidget(buttonsRow());
    if (m_transferMessage) {
        auto* message = new KitText(*m_transferMessage, KitFont::make(11, QFont::Normal),
                                    KitSystemColors::secondaryLabel());
        message->setObjectName(QStringLiteral("transferMessage"));
        target.addWidget(message);
    }
}

QWidget* SleepHistoryView::introCard() {
    const SleepDiagnosticJournal& journal = m_controller.journal();
    auto* card = new V3Card(16);
    auto* heading = new QWidget;
    auto* headingRow = new QHBoxLayout(heading);
    headingRow->setContentsMargins(0, 0, 0, 0);
    headingRow->setSpacing(16);
    auto* tile =
        new SymbolTile(QStringLiteral("moon.stars.fill"), 22, SleepDiaryColors::accent(), QSizeF(48, 48));
    tile->setBackground(SymbolTile::Shape::roundedRect, SleepDiaryColors::accent().withOpacity(0.14), 14);
    headingRow->addWidget(tile, 0, Qt::AlignTop);
    auto* texts = column(4);
    texts->layout()->addWidget(new KitText(QStringLiteral("A diary of your computer's nights"),
                                           KitFont::make(16, QFont::DemiBold), KitSystemColors::label()));
    texts->layout()->addWidget(new KitText(
        QStringLiteral(
            "TALVORN notes when your computer goes to sleep, wakes up, and when Keep Awake held it up. Handy "
            "when the battery dropped overnight, or to check that it really slept."),
        KitFont::make(12, QFont::Normal), KitSystemColors::secondaryLabel()));
    headingRow->addWidget(texts, 1);
    card->addContent(heading);
    card->addContent(new KitDivider);

    auto* diary =
        V3OptionRow::withSwitch(QStringLiteral("Keep a sleep diary"),
                                journal.recordingEnabled ? QStringLiteral("On. Saved only on this computer")
                                                         : QStringLiteral("Off. Nothing new is written down"),
                                journal.recordingEnabled);
    diary->setObjectName(QStringLiteral("diarySwitch"));
    diary->setEnabled(!m_controller.needsRecovery());
    connect(diary, &V3OptionRow::toggled, this, [this](bool on) { m_controller.setRecording(on); });
    card->addContent(diary);
    card->addContent(new KitDivider);

    static constexpr qint64 days[] = {1, 7, 30};
    auto* picker =
        new KitPicker({QStringLiteral("1 day"), QStringLiteral("7 days"), QStringLiteral("30 days")});
    picker->setObjectName(QStringLiteral("retentionPicker"));
    picker->setAccessibleName(QStringLiteral("Keep history"));
    picker->setCurrentIndex(journal.retentionDays == 1 ? 0 : journal.retentionDays == 30 ? 2 : 1);
    connect(picker, &KitPicker::activated, this, [this](int index) {
        if (index >= 0 && index < 3)
            m_controller.setRetentionDays(days[index]);
    });
    card->addContent(new V3OptionRow(QStringLiteral("Keep it for"), std::nullopt, picker));
    return card;
}

QWidget* SleepHistoryView::periodSection() {
    auto* segments = periodControl();

    auto* body = column(12);
    auto* figureHolder = new QWidget;
    auto* grid = new EqualGrid(140, 12, 6, figureHolder);
    for (const SleepFigure& figure : figures())
        grid->addWidget(figureCard(figure));
    body->layout()->addWidget(figureHolder);

    const QList<SleepDiagnosticEvent> listed = listedEvents();
    if (listed.isEmpty()) {
        auto* empty = new V2Empty(
            QStringLiteral("moon"),
            m_controller.journal().recordingEnabled
                ? QStringLiteral("No sleeps, wakes or Keep Awake in this period yet.")
                : QStringLiteral(
                      "Turn on the sleep diary to start. It only notes what happens from now on."));
        empty->setObjectName(QStringLiteral("eventsEmpty"));
        body->layout()->addWidget(empty);
    } else {
        auto* list = new V3List;
        list->setObjectName(QStringLiteral("eventList"));
        const qsizetype first = std::max<qsizetype>(0, listed.size() - listLimit);
        for (qsizetype index = listed.size() - 1; index >= first; --index)
            list->addRow(eventRow(listed[index]));
        body->layout()->addWidget(list);
    }
    return new V3Section(QStringLiteral("period"), QStringLiteral("What happened"), body, segments);
}

QWidget* SleepHistoryView::figureCard(const SleepFigure& figure) const {
    auto* card = new V3Card(16);
    card->setObjectName(QStringLiteral("sleepFigure"));
    card->addContent(new SymbolTile(figure.symbol, 15, SleepDiaryColors::accent(), QSizeF(20, 20)));
    card->addContent(new FittingText(figure.value, KitFont::make(22, QFont::Bold, KitFont::Design::rounded),
                                     KitSystemColors::label(), 1, 0.7));
    card->addContent(
        new KitText(figure.caption, KitFont::make(12, QFont::Normal), KitSystemColors::secondaryLabel()));
    card->setAccessibleName(figure.value + QLatin1Char(' ') + figure.caption);
    return card;
}

QWidget* SleepHistoryView::eventRow(const SleepDiagnosticEvent& event) const {
    const KindLook kind = look(event.kind);
    auto* row = new QWidget;
    row->setObjectName(QStringLiteral("eventRow"));
    auto* line = new QHBoxLayout(row);
    line->setContentsMargins(12, 8, 12, 8);
    line->setSpacing(12);
    auto* symbol = new SymbolTile(kind.symbol, 13, kind.tint, QSizeF(30, 30));
    symbol->setBackground(SymbolTile::Shape::circle, kind.tint.withOpacity(0.13));
    line->addWidget(symbol, 0, Qt::AlignTop);
    auto* texts = column(2);
    const QString title = SleepDiaryText::kindTitle(event.kind);
    texts->layout()->addWidget(
        new KitText(title, KitFont::make(14, QFont::DemiBold), KitSystemColors::label()));
    auto* detail =
        new KitText(event.detail, KitFont::make(11, QFont::Normal), KitSystemColors::secondaryLabel());
    detail->setMaxLines(2);
    texts->layout()->addWidget(detail);
    QString battery;
    if (event.batteryPercentage) {
        battery =
            QStringLiteral("Battery ") + QString::number(*event.batteryPercentage) + QStringLiteral(" %");
        if (event.isExternalPower)
            battery += *event.isExternalPower ? QStringLiteral(" \u00B7 on power")
                                              : QStringLiteral(" \u00B7 on battery");
        texts->layout()->addWidget(
            new KitText(battery, KitFont::make(11, QFont::Normal), KitSystemColors::tertiaryLabel()));
    }
    line->addWidget(texts, 1);
    const QDateTime local = SleepDiagnosticEvent::dateTime(event.date).toTimeZone(m_controller.timeZone());
    const QString when =
        period() == SleepDiagnosticPeriod::today
            ? SleepDiaryText::shortTime(local)
            : SleepDiaryText::abbreviatedDate(local) + QLatin1Char(' ') + SleepDiaryText::shortTime(local);
    // The system font's digits are of equal width already.
    auto* time = new KitText(when, KitFont::make(11, QFont::Normal), KitSystemColors::secondaryLabel());
    time->setObjectName(QStringLiteral("eventTime"));
    line->addWidget(time, 0, Qt::AlignTop);
    row->setAccessibleName(
        QStringList{title, event.detail, battery, when}.join(QLatin1Char(' ')).simplified());
    return row;
}

QWidget* SleepHistoryView::nowSection() {
    const bool refreshing = m_controller.isRefreshing();
    const bool canRefresh = !refreshing && m_controller.canRefreshBlockers();
    auto* check = symbolButton(refreshing ? QStringLiteral("Checking…") : QStringLiteral("Check"),
                               QStringLiteral("arrow.clockwise"));
    check->setObjectName(QStringLiteral("checkButton"));
    check->setEnabled(canRefresh);
    connect(check, &QAbstractButton::clicked, &m_controller, &SleepDiagnosticsController::refreshBlockers);

    auto* body = column(8);
    if (!m_controller.blockersMeasuredAt()) {
        auto* checkNow = new V2Button(QStringLiteral("Check Now"), std::nullopt, V2Button::Role::primary,
                                      SleepDiaryColors::primary());
        checkNow->setObjectName(QStringLiteral("checkNow"));
        checkNow->setEnabled(canRefresh);
        connect(checkNow, &QAbstractButton::clicked, &m_controller,
                &SleepDiagnosticsController::refreshBlockers);
        body->layout()->addWidget(new V2Empty(
            QStringLiteral("bolt.shield"),
            QStringLiteral("See which apps are asking the system to stay awake right now."), checkNow));
    } else {
        if (m_controller.blockers().isEmpty()) {
            auto* empty =
                new V2Empty(QStringLiteral("checkmark.circle"),
                            QStringLiteral("Nothing is holding your computer awake. It can sleep normally."));
            empty->setObjectName(QStringLiteral("noBlockers"));
            body->layout()->addWidget(empty);
        } else {
            auto* list = new V3List;
            list->setObjectName(QStringLiteral("blockerList"));
            for (const SleepBlocker& blocker : m_controller.blockers()) {
                const QString type = blocker.type;
                list->addRow(new V3Row(
                    blocker.processName, blocker.reason.isEmpty() ? blocker.type : blocker.reason,
                    QStringLiteral("bolt.shield"), SleepDiaryColors::accent(), std::nullopt, [type](bool) {
                        return new KitText(type, KitFont::make(11, QFont::Normal),
                                           KitSystemColors::secondaryLabel());
                    }));
            }
            body->layout()->addWidget(list);
        }
        const QDateTime measured = m_controller.blockersMeasuredAt()->toTimeZone(m_controller.timeZone());
        auto* checked = new KitText(
            QStringLiteral("Checked ") + SleepDiaryText::shortTime(measured) +
                QStringLiteral(". Apps ask the system to stay awake; this shows who is asking now."),
            KitFont::make(11, QFont::Normal), KitSystemColors::secondaryLabel());
        checked->setObjectName(QStringLiteral("checkedText"));
        body->layout()->addWidget(checked);
    }
    return new V3Section(QStringLiteral("now"), QStringLiteral("Keeping it awake right now"), body, check);
}

QWidget* SleepHistoryView::buttonsRow() {
    auto* row = new QWidget;
    auto* line = new QHBoxLayout(row);
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(8);
    auto* exportButton =
        symbolButton(QStringLiteral("Export This Period…"), QStringLiteral("square.and.arrow.up"));
    exportButton->setObjectName(QStringLiteral("exportButton"));
    exportButton->setEnabled(!visibleEvents().isEmpty());
    connect(exportButton, &QAbstractButton::clicked, this, &SleepHistoryView::exportPeriod);
    line->addWidget(exportButton);
    line->addStretch();
    auto* clear = new KitBorderedButton(QStringLiteral("Clear History…"));
    clear->setObjectName(QStringLiteral("clearButton"));
    clear->setEnabled(!m_controller.journal().events.isEmpty() && !m_controller.needsRecovery());
    connect(clear, &QAbstractButton::clicked, this, &SleepHistoryView::confirmClear);
    line->addWidget(clear);
    return row;
}

void SleepHistoryView::exportPeriod() {
    exportVisible({QStringLiteral("TALVORN-sleep-history.json"),
                   QStringLiteral("The events couldn't be prepared. Try again."), QStringLiteral("Exported."),
                   QString()});
}

void SleepHistoryView::confirmClear() {
    confirm(QStringLiteral("Clear all saved sleep history?"),
            QStringLiteral("Running Keep Awake sessions keep running."), QStringLiteral("Clear History"),
            true, [this] { m_controller.clearHistory(); });
}

void SleepHistoryView::confirmRecovery() {
    confirm(QStringLiteral("Start with empty sleep history?"),
            QStringLiteral("The unreadable original is backed up on this computer. Recording stays off."),
            QStringLiteral("Back Up and Start Fresh"), false, [this] { m_controller.recoverHistory(); });
}

} // namespace talvorn
