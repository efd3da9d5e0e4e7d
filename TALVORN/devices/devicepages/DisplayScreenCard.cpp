/*
 * Draws one screen's card and turns clicks on its chips into calls on the mode switcher and the
 * dimming controller. update() stores the record, has rebuild() make the chips again when it
 * differs from the last one, then lets refreshStates() decide which chips are enabled and marked.
 * Until the first update() there is no record and the rows hold no chips. The controllers keep the
 * pending mode and the preview; the card itself keeps just the record, the staleness flag and the
 * last refusal.
 */
#include "TALVORN/devices/devicepages/DisplayScreenCard.h"

#include "TALVORN/devices/devicepages/DisplaysPage.h"
#include "TALVORN/devices/displays/DisplayModeSwitcher.h"
#include "TALVORN/devices/displays/SoftwareDimmingController.h"
#include "TALVORN/kit/KitBorderedButton.h"
#include "TALVORN/kit/KitFont.h"
#include "TALVORN/kit/KitSystemColors.h"
#include "TALVORN/kit/KitText.h"
#include "TALVORN/kit/V3Card.h"

#include <QHBoxLayout>
#include <QVBoxLayout>
#include <cmath>

namespace talvorn {

namespace {

// Adds a caption with an empty line of buttons under it to `column` and returns that line for the
// caller to fill. `box` receives the widget around both, so hiding it takes the caption away with
// the buttons; null means the caller never hides the row.
QHBoxLayout* row(QVBoxLayout* column, const QString& caption, QWidget** box) {
    auto* holder = new QWidget;
    auto* layout = new QVBoxLayout(holder);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(6);
    layout->addWidget(
        new KitText(caption, KitFont::make(11, QFont::DemiBold), KitSystemColors::secondaryLabel()));
    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(8);
    layout->addLayout(buttons);
    column->addWidget(holder);
    if (box)
        *box = holder;
    return buttons;
}

// Deleting a button also takes its item out of the layout, so the second loop mostly meets the
// trailing stretch. That has to go too: rebuild() adds a new one each time, and old ones would
// pile up between the chips. takeAt() hands the item over, hence the delete.
void clearRow(QHBoxLayout* layout, QList<QPointer<KitBorderedButton>>& buttons) {
    for (const QPointer<KitBorderedButton>& button : std::as_const(buttons))
        delete button.data();
    buttons.clear();
    while (QLayoutItem* item = layout->takeAt(0))
        delete item;
}

// Rounds to whole hertz for display, so 59.94 reads "60 Hz". Two different modes can share a text;
// compare modes by id, not by this.
QString rateText(const DisplayModeRecord& mode) {
    return mode.refreshRate ? QStringLiteral("%1 Hz").arg(std::lround(*mode.refreshRate))
                            : QStringLiteral("—");
}

} // namespace

DisplayScreenCard::DisplayScreenCard(DisplayModeSwitcher& modes, SoftwareDimmingController& dimming,
                                     std::function<void(const DisplayInventoryRecord&)> copyDetails,
                                     QWidget* parent)
    : QWidget(parent)
    , m_modes(modes)
    , m_copyDetails(std::move(copyDetails))
    , m_dimming(dimming) {
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* card = new V3Card(16);
    outer->addWidget(card);
    QVBoxLayout* column = card->contentLayout();
    column->setSpacing(12);
    m_title = new KitText({}, KitFont::make(15, QFont::DemiBold), KitSystemColors::label());
    m_detail = new KitText({}, KitFont::make(12, QFont::Normal), KitSystemColors::secondaryLabel());
    auto* heading = new QHBoxLayout;
    heading->addWidget(m_title);
    heading->addStretch();
    auto* copy = new KitBorderedButton(QStringLiteral("Copy Details"), KitBorderedButton::Size::small);
    copy->setObjectName(QStringLiteral("copyDetails"));
    connect(copy, &QAbstractButton::clicked, this, [this] {
        if (m_record && m_copyDetails)
            m_copyDetails(*m_record);
    });
    heading->addWidget(copy);
    column->addLayout(heading);
    column->addWidget(m_detail);
    m_sizeRow = row(column, QStringLiteral("Size"), &m_sizeBox);
    m_rateRow = row(column, QStringLiteral("Refresh rate"), &m_rateBox);
    m_levelRow = row(column, QStringLiteral("Software dimming"), nullptr);
    m_dimNote = new KitText({}, KitFont::make(12, QFont::Normal), KitSystemColors::secondaryLabel());
    m_dimNote->setObjectName(QStringLiteral("dimmingNote"));
    m_dimNote->hide();
    column->addWidget(m_dimNote);
}

// A refusal outranks the general reason. While a preview runs on any screen, the general reason is
// left out, since the chips are then off because of the preview.
std::optional<QString> DisplayScreenCard::dimmingNote() const {
    if (m_refusal)
        return m_refusal;
    // The chips other than "Normal" are off: the reason stands beside them, not only in their hover help.
    if (m_record && !m_dimming.preview())
        return m_dimming.availabilityIssue(*m_record, m_stale);
    return std::nullopt;
}

void DisplayScreenCard::update(const DisplayInventoryRecord& record, bool stale) {
    if (!m_record || *m_record != record) {
        m_record = record;
        rebuild();
    }
    // Runs even for an unchanged record, because a pending mode, a preview or staleness can change
    // without it.
    refreshStates(stale);
}

// Needs m_record to be set. Makes the chips without their enabled state, which refreshStates()
// sets right after in update().
void DisplayScreenCard::rebuild() {
    const DisplayInventoryRecord& record = *m_record;
    setObjectName(QStringLiteral("displayCard-%1").arg(record.displayID));
    m_title->setText(record.name);
    const QString size =
        record.currentMode
            ? QStringLiteral("%1 × %2").arg(record.currentMode->width).arg(record.currentMode->height)
            : QStringLiteral("—");
    const QString rate = record.currentMode ? rateText(*record.currentMode) : QStringLiteral("—");
    m_detail->setText(size + QStringLiteral(" · ") + rate +
                      (record.builtIn ? QStringLiteral(" · Built-in") : QString()) +
                      (record.main ? QStringLiteral(" · Main display") : QString()));

    clearRow(m_sizeRow, m_sizes);
    clearRow(m_rateRow, m_rates);
    clearRow(m_levelRow, m_levels);
    const QList<DisplayModeRecord> sizes = DisplayModeSwitcher::sizeChoices(record);
    for (const DisplayModeRecord& mode : sizes) {
        auto* button = new KitBorderedButton(QStringLiteral("%1 × %2").arg(mode.width).arg(mode.height),
                                             KitBorderedButton::Size::small);
        // Compares width and height only: at 2560 × 1440 and 60 Hz, the 2560 × 1440 chip is marked
        // even if its mode has another rate.
        button->setProminent(record.currentMode && mode.width == record.currentMode->width &&
                             mode.height == record.currentMode->height);
        // The mode is captured by value because `sizes` ends with this method; the record is read
        // at the click, so the switcher gets the current one.
        connect(button, &QAbstractButton::clicked, this, [this, mode] {
            if (m_record)
                m_modes.apply(mode, *m_record);
        });
        m_sizeRow->addWidget(button);
        m_sizes.append(button);
    }
    m_sizeRow->addStretch();
    // One size is no choice.
    m_sizeBox->setVisible(sizes.size() > 1);
    const QList<DisplayModeRecord> rates = DisplayModeSwitcher::refreshChoices(record);
    for (const DisplayModeRecord& mode : rates) {
        auto* button = new KitBorderedButton(rateText(mode), KitBorderedButton::Size::small);
        // Matches the whole mode by id, as rounded rates could mark two chips at once.
        button->setProminent(record.currentMode && mode.id() == record.currentMode->id());
        connect(button, &QAbstractButton::clicked, this, [this, mode] {
            if (m_record)
                m_modes.apply(mode, *m_record);
        });
        m_rateRow->addWidget(button);
        m_rates.append(button);
    }
    m_rateRow->addStretch();
    m_rateBox->setVisible(rates.size() > 1);
    // Chips are appended in the order of DisplaysPage::levels; refreshStates() pairs them with the
    // amounts by index.
    for (const int percent : DisplaysPage::levels) {
        auto* button = new KitBorderedButton(percent == 0 ? QStringLiteral("Normal")
                                                          : QStringLiteral("%1%").arg(percent),
                                             KitBorderedButton::Size::small);
        button->setObjectName(QStringLiteral("dimLevel-%1").arg(percent));
        connect(button, &QAbstractButton::clicked, this, [this, percent] {
            if (!m_record)
                return;
            // "Normal" on a screen without dimming has nothing to undo.
            if (percent == 0 && !m_dimming.levels().contains(m_record->displayID) &&
                !(m_dimming.preview() && m_dimming.preview()->target.id == m_record->displayID))
                return;
            m_dimming.startPreview(*m_record, percent, m_stale);
            // Refused (an invalid amount, a screen that changed, a renderer that failed): the sentence
            // goes under the chip that was clicked.
            const bool started = m_dimming.preview() && m_dimming.preview()->target.id == m_record->displayID;
            // "Normal" leaves no refusal behind, and a started preview clears an earlier one.
            m_refusal = started || percent == 0 ? std::nullopt : m_dimming.message();
            // The card is brought up to date before the signal, so the page compares its own
            // message with the new note.
            refreshStates(m_stale);
            emit dimmingNoteChanged();
        });
        m_levelRow->addWidget(button);
        m_levels.append(button);
    }
    m_levelRow->addStretch();
}

// Takes all states from the controllers instead of tracking clicks, so changes made through
// another card or the page show here as well.
void DisplayScreenCard::refreshStates(bool stale) {
    m_stale = stale;
    const bool modePending = m_modes.pending().has_value();
    // One pending mode locks the size and rate chips whichever screen it belongs to.
    for (const QPointer<KitBorderedButton>& button : std::as_const(m_sizes))
        button->setEnabled(!modePending);
    for (const QPointer<KitBorderedButton>& button : std::as_const(m_rates))
        button->setEnabled(!modePending);
    const bool previewing = m_dimming.preview().has_value();
    const std::optional<QString> issue =
        m_record ? m_dimming.availabilityIssue(*m_record, stale) : std::nullopt;
    // A preview on this screen wins over the kept amount: with 20 kept and 40 previewed, 40 is
    // marked. A screen without an entry in levels() gets the default value's percent.
    const int shown = m_record && m_dimming.preview() && m_dimming.preview()->target.id == m_record->displayID
                          ? m_dimming.preview()->percent
                          : (m_record ? m_dimming.levels().value(m_record->displayID).percent : 0);
    for (qsizetype i = 0; i < m_levels.size(); ++i) {
        const int percent = DisplaysPage::levels[size_t(i)];
        // "Normal" stays usable while the screens changed, so dimming can always be taken away.
        m_levels[i]->setEnabled(!previewing && (percent == 0 || !issue));
        m_levels[i]->setProminent(percent == shown);
        m_levels[i]->setToolTip(issue && percent != 0 ? *issue : QString());
    }
    // A refusal holds until a preview starts (here or on another screen) or a click is taken.
    if (previewing)
        m_refusal.reset();
    // Read after the reset above, so a preview that has started takes the note away in the same
    // pass.
    const std::optional<QString> note = dimmingNote();
    m_dimNote->setText(note.value_or(QString()));
    m_dimNote->setVisible(note.has_value());
}

} // namespace talvorn
