/*
 * Shows the rates, history chart and driver totals of one selected physical disk, or a message
 * saying why there is none. The constructor builds the widgets once, and refresh() sets their
 * texts and visibility from the controller's snapshot, selection, preferences and history. The
 * view stores no selection itself: a pick in the combo box goes to the controller, and refresh()
 * reads the selection back from there. Controller signals pass through an InSightRefresh, which
 * calls refresh() when the card can be seen.
 */
#include "TALVORN/statistics/views/DiskActivityView.h"

#include "TALVORN/kit/InSightRefresh.h"

#include "TALVORN/kit/KitFont.h"
#include "TALVORN/kit/KitPanelPieces.h"
#include "TALVORN/kit/ExportFormatting.h"
#include "TALVORN/statistics/core/StatisticsController.h"
#include "TALVORN/statistics/views/StatisticsFormat.h"
#include "TALVORN/statistics/views/StatisticsHistoryChart.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QToolButton>
#include <QVBoxLayout>

namespace talvorn {

namespace {

// The test is for presence, not size: a rate of 0 is formatted as a number, and only an absent one
// becomes the dash.
QString rateText(std::optional<double> rate, const QString& units) {
    return rate ? StatisticsFormat::dataRate(rate, units, false) : QStringLiteral("\u2014");
}

} // namespace

DiskActivityView::DiskActivityView(StatisticsController& controller, QWidget* parent)
    : QGroupBox(QStringLiteral("Disk Activity"), parent)
    , m_controller(controller) {
    setObjectName(QStringLiteral("statisticsDiskActivity"));
    auto* column = new QVBoxLayout(this);
    column->setSpacing(14);
    column->setContentsMargins(6, 6, 6, 6);
    m_picker = new QComboBox;
    m_picker->setAccessibleName(QStringLiteral("Disk"));
    m_picker->setToolTip(QStringLiteral("Show activity for one physical disk"));
    column->addWidget(m_picker);
    // Both rates sit in one container, so a single setVisible() in refresh() hides or shows them
    // together.
    m_rates = new QWidget;
    auto* rates = new QHBoxLayout(m_rates);
    rates->setContentsMargins(0, 0, 0, 0);
    rates->setSpacing(32);
    // The pairs carry the addresses of m_read and m_write, so the loop body both creates the
    // labels and stores them in the members refresh() writes to.
    for (auto [label, title] :
         {std::pair{&m_read, QStringLiteral("↓ Read")}, std::pair{&m_write, QStringLiteral("↑ Write")}}) {
        auto* box = new QVBoxLayout;
        box->setSpacing(3);
        *label = new QLabel;
        (*label)->setFont(KitFont::make(20, QFont::DemiBold));
        box->addWidget(*label);
        box->addWidget(kitCaption(title));
        rates->addLayout(box);
    }
    // The stretch takes the spare width and keeps the two rates together at the leading edge.
    rates->addStretch(1);
    column->addWidget(m_rates);
    m_chart = new StatisticsHistoryChart(StatisticsHistoryChart::Kind::disk);
    column->addWidget(m_chart);
    m_note = kitCaption();
    column->addWidget(m_note);
    m_totalsToggle = new QToolButton;
    m_totalsToggle->setText(QStringLiteral("Transferred data"));
    m_totalsToggle->setCheckable(true);
    m_totalsToggle->setArrowType(Qt::RightArrow);
    m_totalsToggle->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    m_totalsToggle->setAutoRaise(true);
    m_totals = kitCaption();
    // Starts hidden to match the unchecked toggle and its right arrow.
    m_totals->setVisible(false);
    column->addWidget(m_totalsToggle);
    column->addWidget(m_totals);
    // Opening and closing works without a refresh. refresh() reads the toggle's checked state, so
    // the fold stays as the user left it.
    connect(m_totalsToggle, &QToolButton::toggled, this, [this](bool open) {
        m_totalsToggle->setArrowType(open ? Qt::DownArrow : Qt::RightArrow);
        m_totals->setVisible(open);
    });
    m_state = new QLabel;
    m_state->setWordWrap(true);
    m_unclassified = kitCaption();
    m_truncated = kitCaption(QStringLiteral("The device limit was reached. This list is incomplete."));
    m_measured = kitCaption();
    for (QLabel* label : {m_state, m_unclassified, m_truncated, m_measured})
        column->addWidget(label);
    column->addWidget(kitCaption(QStringLiteral("Physical-device activity in bytes per second. Volumes and "
                                                "disk images are not counted separately.")));

    // The activated signal comes from the user's choice and not from setCurrentIndex(), so
    // refresh() can move the current item without selecting a disk in the controller.
    connect(m_picker, &QComboBox::activated, this, [this](int index) {
        const QString id = m_picker->itemData(index).toString();
        // The "Choose a disk" entry carries an empty id, and picking it leaves the selection
        // alone.
        if (!id.isEmpty())
            m_controller.selectDisk(id);
    });
    // The card sits below the dashboard's fold: scrolled out of sight, it waits until it is seen.
    auto* inSight = new InSightRefresh(*this, [this] { refresh(); });
    connect(&controller, &StatisticsController::snapshotChanged, inSight, &InSightRefresh::request);
    connect(&controller, &StatisticsController::historyChanged, inSight, &InSightRefresh::request);
    connect(&controller, &StatisticsController::preferencesChanged, inSight, &InSightRefresh::request);
    connect(&controller, &StatisticsController::diskSelectionChanged, inSight, &InSightRefresh::request);
    // The first fill is called directly rather than requested, so the card has its texts before it
    // is ever seen.
    refresh();
}

// Works in order: find the selected disk, bring the picker up to date, fill the disk's widgets if
// it was found, then set the messages that explain what is absent.
void DiskActivityView::refresh() {
    const auto& snapshot = m_controller.snapshot();
    const std::optional<DiskActivitySnapshot> disks = snapshot ? snapshot->diskActivity : std::nullopt;
    const auto& selection = m_controller.diskSelection();
    const StatisticsOptions options = m_controller.preferences().effectiveOptions();
    const QString units = options.units;

    // Points into the local copy of the snapshot, so it is valid for this call alone. It stays
    // null without disk data, without a selection, or when the selected disk is not among the
    // devices.
    const DiskActivityMetric* selected = nullptr;
    if (disks && selection)
        for (const DiskActivityMetric& metric : disks->devices)
            if (metric.counter.id == selection->id)
                selected = &metric;

    QList<std::pair<QString, QString>> items;
    // A selected disk that has gone keeps an entry of its own at the top, so the picker does not
    // seem to have moved to another disk. With two devices present and the selected one missing,
    // the picker lists three entries.
    if (disks && (!disks->devices.isEmpty() || selection)) {
        if (!selection)
            items.append({QStringLiteral("Choose a disk"), QString()});
        else if (!selected)
            items.append({selection->title + QStringLiteral(" (unavailable)"), selection->id});
        for (const DiskActivityMetric& metric : disks->devices)
            items.append({metric.counter.shownName() + QStringLiteral(" · ") +
                              (metric.counter.isExternal ? QStringLiteral("External") : QStringLiteral("Internal")),
                          metric.counter.id});
    }
    m_updating = true;
    // Refilling resets the picker's current item, so it is done only for a changed list; the index
    // is put right below in either case.
    if (items != m_pickerItems) {
        m_picker->clear();
        for (const auto& [title, id] : items)
            m_picker->addItem(title, id);
        m_pickerItems = items;
    }
    if (!items.isEmpty()) {
        // findData() gives -1 when nothing matches, and the lower bound turns that into entry 0.
        // Without a selection, that is the "Choose a disk" entry.
        const int current = std::max(0, m_picker->findData(selection ? selection->id : QString()));
        if (m_picker->currentIndex() != current)
            m_picker->setCurrentIndex(current);
    }
    m_updating = false;
    m_picker->setVisible(disks && (!disks->devices.isEmpty() || selection));

    m_rates->setVisible(selected != nullptr);
    // An unset history preference counts as on.
    m_chart->setVisible(selected != nullptr && options.recentHistoryEnabled.value_or(true));
    // Hidden first, then shown again below if one of its two cases applies; a note from an earlier
    // disk or sample thus does not linger.
    m_note->setVisible(false);
    m_totalsToggle->setVisible(selected != nullptr);
    // The totals need both a found disk and an open toggle; without the second test each refresh
    // would unfold them.
    m_totals->setVisible(selected != nullptr && m_totalsToggle->isChecked());
    if (selected) {
        m_read->setText(rateText(selected->read, units));
        m_write->setText(rateText(selected->write, units));
        // Each change is told to assistive technology, so only changes are made.
        const auto describe = [](QLabel* label, const QString& name, const QString& description) {
            if (label->accessibleName() != name)
                label->setAccessibleName(name);
            if (label->accessibleDescription() != description)
                label->setAccessibleDescription(description);
        };
        // The dash shown for a missing rate says little when read aloud, so the description puts
        // the reason in words.
        describe(m_read, QStringLiteral("Read"),
                 selected->read ? m_read->text() : QStringLiteral("Unavailable; waiting for valid samples"));
        describe(m_write, QStringLiteral("Write"),
                 selected->write ? m_write->text() : QStringLiteral("Unavailable; waiting for valid samples"));
        m_chart->setDisk(selected->counter.id);
        m_chart->setHistory(m_controller.history(), units, false);
        m_chart->setSummary(
            selected->counter.shownName() +
            QStringLiteral(". Read ") + formatDataRate(selected->read, ByteUnitBase::binary, false) +
            QStringLiteral(", write ") + formatDataRate(selected->write, ByteUnitBase::binary, false) +
            QStringLiteral("."));
        // A missing byte counter is checked before a missing rate, so the note about waiting for
        // samples appears only when both counters are there.
        if (!selected->counter.bytesRead || !selected->counter.bytesWritten) {
            m_note->setText(QStringLiteral("Some activity counters are unavailable for this disk."));
            m_note->setVisible(true);
        } else if (!selected->read || !selected->write) {
            m_note->setText(QStringLiteral("Waiting for two samples on this disk."));
            m_note->setVisible(true);
        }
        // Written even while folded, so the toggle can reveal current totals without a refresh.
        m_totals->setText(
            QStringLiteral("Read  ") + StatisticsFormat::byteCount(selected->counter.bytesRead, units) +
            QStringLiteral("\nWritten  ") +
            StatisticsFormat::byteCount(selected->counter.bytesWritten, units) +
            QStringLiteral("\nTotals since the storage driver started, not lifetime SSD usage."));
    }
    // When a disk is selected and found, no branch applies and the old text remains; the
    // visibility set below hides it.
    if (!disks)
        m_state->setText(QStringLiteral("Disk activity is unavailable. Try Refresh."));
    else if (!selected && selection)
        m_state->setText(
            QStringLiteral("The selected disk is unavailable. Reconnect it or choose another disk."));
    else if (!selected)
        m_state->setText(QStringLiteral("No supported physical disks are available."));
    m_state->setVisible(!disks || !selected);
    m_unclassified->setVisible(disks && disks->unclassifiedDevices > 0);
    // The text is touched only with disk data at hand; without it the label is already hidden.
    if (disks)
        m_unclassified->setText(QStringLiteral("%1 storage devices could not be identified safely.")
                                    .arg(disks->unclassifiedDevices));
    m_truncated->setVisible(disks && disks->isTruncated);
    m_measured->setVisible(disks.has_value());
    // Local time moves by whole minutes against UTC, so the shown minute changes only with UTC's.
    if (disks && m_measuredMinute != disks->capturedAt.toSecsSinceEpoch() / 60) {
        // A capture at second 125 is stored as minute 2; one at 179 is still minute 2 and skips
        // the formatting, and one at 180 rewrites the text. An unset minute equals no number, so
        // the first capture gets through.
        m_measuredMinute = disks->capturedAt.toSecsSinceEpoch() / 60;
        m_measured->setText(QStringLiteral("Last measured: ") +
                            QLocale().toString(disks->capturedAt.toLocalTime().time(), QLocale::ShortFormat));
    }
}

// Collects the label texts first, then the picker's entries. Visibility is taken relative to the
// card, so this works while the card is not on screen.
QStringList DiskActivityView::shownTexts() const {
    QStringList texts;
    for (const QLabel* label : findChildren<QLabel*>())
        if (label->isVisibleTo(this) && !label->text().isEmpty())
            texts.append(label->text());
    // Adds the picker's whole list, not just its current entry. The visibility test sits in the
    // loop condition, so a hidden picker adds nothing.
    for (int i = 0; m_picker->isVisibleTo(this) && i < m_picker->count(); ++i)
        texts.append(m_picker->itemText(i));
    return texts;
}

} // namespace talvorn
