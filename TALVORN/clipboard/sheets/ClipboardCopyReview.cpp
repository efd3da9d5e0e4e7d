/*
 * Presents a modal sheet over the records in m_entries and sends copies of them through the
 * controller. User actions change m_entries, m_format, m_separator or m_nextIndex, after which
 * rebuildRows or refresh brings the widgets into line; controller signals lead to refresh as well.
 * The copy actions check staleness and readiness again before they act, and copy then compares the
 * controller's last copy before and after the job to decide whether it counted. The first copy
 * that counts sets m_hasCopied, which freezes the order and rules out a Paste Sequence for as long
 * as the sheet lives.
 */
#include "TALVORN/clipboard/sheets/ClipboardCopyReview.h"

#include "TALVORN/clipboard/controller/ClipboardController.h"
#include "TALVORN/clipboard/controller/ClipboardJob.h"
#include "TALVORN/clipboard/controller/ClipboardPasteSequence.h"
#include "TALVORN/clipboard/store/ClipboardKind.h"
#include "TALVORN/clipboard/store/ClipboardProcessor.h"
#include "TALVORN/clipboard/store/ClipboardText.h"

#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

namespace talvorn {

namespace {

// Plain text format makes a record title that contains markup appear literally instead of being
// rendered as rich text.
QLabel* wrapped(const QString& text, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setWordWrap(true);
    label->setTextFormat(Qt::PlainText);
    return label;
}

// QLabel paints its text with the WindowText role, so changing that role in a copy of the palette
// recolours this label alone. The colour is fixed and does not follow the theme.
QLabel* warning(const QString& text, QWidget* parent) {
    QLabel* label = wrapped(text, parent);
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, QColor(0xff, 0x95, 0x00));
    label->setPalette(palette);
    return label;
}

// Selects another palette role instead of a colour, so the dimmed text follows the palette when
// the theme changes.
QLabel* secondary(const QString& text, QWidget* parent) {
    QLabel* label = wrapped(text, parent);
    label->setForegroundRole(QPalette::PlaceholderText);
    return label;
}

} // namespace

// The list is built on the first call and lives until the program ends, so callers may hold on to
// the reference.
const QList<std::pair<QString, QString>>& ClipboardCopyReview::separators() {
    static const QList<std::pair<QString, QString>> list{
        {QStringLiteral("New Line"), QStringLiteral("\n")},
        {QStringLiteral("Blank Line"), QStringLiteral("\n\n")},
        {QStringLiteral("Comma and Space"), QStringLiteral(", ")},
        {QStringLiteral("Space"), QStringLiteral(" ")},
        {QStringLiteral("None"), QString()},
    };
    return list;
}

// Builds the widgets from top to bottom and leaves rebuildRows to the end, because its closing
// refresh touches the labels, buttons and joined section created before it. The sheet holds its
// own list of entries, so the arrows reorder that list and not the library.
ClipboardCopyReview::ClipboardCopyReview(ClipboardController& controller, QList<ClipboardEntry> entries,
                                         QUuid revision, QWidget* parent)
    : ClipboardSheet(controller, parent)
    , m_entries(std::move(entries))
    , m_revision(revision) {
    setModal(true);
    setFixedWidth(620);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 24, 24, 24);
    layout->setSpacing(14);
    // The sheet follows its layout's size hint, so it grows and shrinks as refresh shows or hides
    // the joined section, the warnings and the message.
    layout->setSizeConstraint(QLayout::SetFixedSize);

    auto* heading = new QLabel(tr("Review Copy"), this);
    QFont headingFont = heading->font();
    headingFont.setPointSizeF(headingFont.pointSizeF() * 1.4);
    headingFont.setBold(true);
    heading->setFont(headingFont);
    layout->addWidget(heading);
    layout->addWidget(wrapped(tr("History is paused. Items are in the order they were copied; use the arrows to "
                                 "change it. Copy the selection together, copy each item in order, or start a "
                                 "Paste Sequence: each time you paste in another app, the next item takes its "
                                 "place."),
                              this));

    auto* scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    scroll->setMinimumHeight(80);
    scroll->setMaximumHeight(220);
    // The sheet width of 620 less the two side margins of 24 leaves 572 for the list.
    scroll->setFixedWidth(572);
    auto* list = new QWidget(scroll);
    m_rows = new QVBoxLayout(list);
    m_rows->setSpacing(8);
    scroll->setWidget(list);
    layout->addWidget(scroll);

    auto* formatRow = new QFormLayout;
    m_formatPicker = new QComboBox(this);
    // A combo box selects the first item added to it, so original has to come first to match the
    // initial value of m_format. The enum value is stored as item data, which lets setFormat find
    // the item by value and not by position.
    for (const ClipboardCopyFormat format : {ClipboardCopyFormat::original, ClipboardCopyFormat::joined})
        m_formatPicker->addItem(clipboardCopyFormatText(format), int(format));
    formatRow->addRow(tr("Copy Together"), m_formatPicker);
    layout->addLayout(formatRow);
    // The activated signal is sent only for a choice made by the user, so the setCurrentIndex call
    // in setFormat does not come back through this handler.
    connect(m_formatPicker, &QComboBox::activated, this,
            [this](int index) { setFormat(ClipboardCopyFormat(m_formatPicker->itemData(index).toInt())); });

    m_joinedSection = new QWidget(this);
    auto* joined = new QVBoxLayout(m_joinedSection);
    joined->setContentsMargins(0, 0, 0, 0);
    joined->setSpacing(14);
    auto* separatorRow = new QHBoxLayout;
    auto* separatorMenu = new QToolButton(m_joinedSection);
    separatorMenu->setText(tr("Separator"));
    separatorMenu->setPopupMode(QToolButton::InstantPopup);
    auto* menu = new QMenu(separatorMenu);
    // Each action carries its own copy of the separator and goes through setSeparator, so a menu
    // choice updates the field and the preview together.
    for (const auto& [title, text] : separators()) {
        const QString chosen = text;
        connect(menu->addAction(title), &QAction::triggered, this, [this, chosen] { setSeparator(chosen); });
    }
    separatorMenu->setMenu(menu);
    m_separatorField = new QLineEdit(m_joinedSection);
    m_separatorField->setPlaceholderText(tr("Custom separator"));
    m_separatorField->setText(m_separator);
    // Only what the user types replaces the separator; the menu's line feeds are kept exactly.
    connect(m_separatorField, &QLineEdit::textEdited, this, [this](const QString& text) {
        // Typed text is stored literally: a backslash followed by n is kept as two characters, not
        // turned into a line feed.
        m_separator = text;
        refresh();
    });
    separatorRow->addWidget(separatorMenu);
    separatorRow->addWidget(m_separatorField, 1);
    joined->addLayout(separatorRow);
    m_joinWarning = warning(tr("Use text or web links totaling at most 64 KiB, including separators."), m_joinedSection);
    joined->addWidget(m_joinWarning);
    m_joinPreview = new QPlainTextEdit(m_joinedSection);
    m_joinPreview->setReadOnly(true);
    // setReadOnly replaces the interaction flags, so these must be set after it for keyboard
    // selection to work in the preview.
    m_joinPreview->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    m_joinPreview->setFixedHeight(90);
    m_joinPreview->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    joined->addWidget(m_joinPreview);
    m_joinCount = secondary(QString(), m_joinedSection);
    joined->addWidget(m_joinCount);
    layout->addWidget(m_joinedSection);

    m_stale = warning(tr("The library changed. Close this review and select the current records."), this);
    layout->addWidget(m_stale);
    m_message = wrapped(QString(), this);
    layout->addWidget(m_message);

    auto* buttons = new QHBoxLayout;
    m_closeButton = new QPushButton(tr("Close"), this);
    // Push buttons in a dialog are auto-default unless told otherwise. Without this call, and the
    // same one on the other buttons, pressing Enter in the separator field could trigger one of
    // them.
    m_closeButton->setAutoDefault(false);
    buttons->addWidget(m_closeButton);
    buttons->addStretch(1);
    m_copyNextButton = new QPushButton(this);
    m_copyNextButton->setAutoDefault(false);
    buttons->addWidget(m_copyNextButton);
    m_allCopied = secondary(tr("All items copied"), this);
    m_allCopied->setWordWrap(false);
    buttons->addWidget(m_allCopied);
    m_sequenceButton = new QPushButton(tr("Start Paste Sequence"), this);
    m_sequenceButton->setAutoDefault(false);
    m_sequenceButton->setToolTip(tr("Put the items on the clipboard one at a time. Each paste in another app moves "
                                    "to the next item."));
    buttons->addWidget(m_sequenceButton);
    m_copyTogetherButton = new QPushButton(tr("Copy Together"), this);
    m_copyTogetherButton->setAutoDefault(false);
    buttons->addWidget(m_copyTogetherButton);
    layout->addLayout(buttons);

    connect(m_closeButton, &QPushButton::clicked, this, &ClipboardCopyReview::reject);
    connect(m_copyNextButton, &QPushButton::clicked, this, &ClipboardCopyReview::copyNext);
    connect(m_sequenceButton, &QPushButton::clicked, this, &ClipboardCopyReview::startSequence);
    connect(m_copyTogetherButton, &QPushButton::clicked, this, &ClipboardCopyReview::copyTogether);
    // The loop works because these signals share one signature; a signal with different parameters
    // needs a connect of its own.
    for (auto signal : {&ClipboardController::isBusyChanged, &ClipboardController::messageChanged,
                        &ClipboardController::revisionChanged, &ClipboardController::isEnabledChanged,
                        &ClipboardController::isMonitoringChanged, &ClipboardController::phaseChanged,
                        &ClipboardController::lastCopyChanged})
        connect(&m_controller, signal, this, &ClipboardCopyReview::refresh);
    rebuildRows();
}

// A disabled controller makes the sheet stale even when the revision still matches. m_revision is
// fixed at construction and refresh does not adopt a newer one, because the entries held here
// belong to the old one.
bool ClipboardCopyReview::isStale() const {
    return m_controller.revision() != m_revision || !m_controller.isEnabled();
}

// In joined format this asks for the same text that refresh previews, so the button and the
// warning agree. In original format several records can go together only if all of them are files:
// three file records pass, two files and a text do not. A list of one record or none passes
// whatever the kind.
bool ClipboardCopyReview::canCopyTogether() const {
    if (m_format == ClipboardCopyFormat::joined)
        return ClipboardProcessor::joinedText(m_entries, m_separator).has_value();
    return m_entries.size() <= 1 || std::all_of(m_entries.cbegin(), m_entries.cend(), [](const ClipboardEntry& entry) {
               return entry.payload.kind() == ClipboardKind::files;
           });
}

// Collects one text per record in row order, with links turned into their text form, and gives up
// at the first record that is neither. ClipboardPasteSequence::accepts then judges the list as a
// whole.
bool ClipboardCopyReview::canStartSequence() const {
    QStringList texts;
    for (const ClipboardEntry& entry : m_entries) {
        if (const QString* text = entry.payload.asText())
            texts.append(*text);
        else if (const QUrl* url = entry.payload.asLink())
            texts.append(ClipboardPayload::linkText(*url));
        else
            return false;
    }
    return ClipboardPasteSequence::accepts(texts);
}

// Swaps a row with the one above it: row 2 of A, B, C gives A, C, B, while row 0 and rows out of
// range do nothing. The order is frozen after a copy has counted, since m_nextIndex marks a place
// in it and a swap could then repeat or skip a record.
void ClipboardCopyReview::moveUp(int row) {
    if (m_hasCopied || row <= 0 || row >= m_entries.size())
        return;
    m_entries.swapItemsAt(row, row - 1);
    m_nextIndex = 0;
    rebuildRows();
}

// Mirrors moveUp. The test on row + 1 stops the last row: with three records row 1 can move down
// and row 2 cannot.
void ClipboardCopyReview::moveDown(int row) {
    if (m_hasCopied || row < 0 || row + 1 >= m_entries.size())
        return;
    m_entries.swapItemsAt(row, row + 1);
    m_nextIndex = 0;
    rebuildRows();
}

// Sets the picker as well, so a caller other than the picker's own handler leaves both in
// agreement.
void ClipboardCopyReview::setFormat(ClipboardCopyFormat format) {
    m_format = format;
    m_formatPicker->setCurrentIndex(m_formatPicker->findData(int(format)));
    refresh();
}

// QLineEdit::setText does not emit textEdited, so the handler for typed text stays silent and
// m_separator keeps exactly the string given here.
void ClipboardCopyReview::setSeparator(const QString& separator) {
    m_separator = separator;
    m_separatorField->setText(separator);
    refresh();
}

// The ids come out in the current row order, which is how moves made with the arrows reach the
// controller.
QList<QUuid> ClipboardCopyReview::ids() const {
    QList<QUuid> list;
    for (const ClipboardEntry& entry : m_entries)
        list.append(entry.id);
    return list;
}

// Repeats the conditions that enable the button, because the method is public and can be called
// without it. A copy made this way leaves m_nextIndex alone, so Copy Next carries on from where it
// was.
void ClipboardCopyReview::copyTogether() {
    if (isStale() || !m_controller.isReady() || !canCopyTogether())
        return;
    copy(ids(), m_format, false);
}

// With three records, successful calls take m_nextIndex from 0 to 3; from then on the bounds check
// returns at once.
void ClipboardCopyReview::copyNext() {
    if (isStale() || !m_controller.isReady() || m_nextIndex >= m_entries.size())
        return;
    // One record keeps its own kind, whatever the picker shows.
    copy({m_entries.at(m_nextIndex).id}, ClipboardCopyFormat::original, true);
}

// The sheet closes only if the controller reports that the sequence started; otherwise it stays
// open with the order unchanged.
void ClipboardCopyReview::startSequence() {
    if (isStale() || !m_controller.isReady() || !canStartSequence() || m_hasCopied)
        return;
    if (m_controller.startPasteSequence(ids(), m_revision))
        accept();
}

void ClipboardCopyReview::copy(const QList<QUuid>& ids, ClipboardCopyFormat format, bool advance) {
    // Read before copyEntries, because the job may already be finished when that call returns.
    // Read afterwards, it could hold the new value, and a successful copy would look like a failed
    // one.
    const QUuid before = m_controller.lastCopy();
    const ClipboardController::Job job = m_controller.copyEntries(ids, format, m_separator, m_revision, false);
    if (!job)
        return;
    // The job may end after the sheet or the controller is gone. These pointers become null when
    // their objects are destroyed, which settle tests before it touches either.
    QPointer<ClipboardCopyReview> self(this);
    QPointer<ClipboardController> controller(&m_controller);
    const auto settle = [self, controller, before, advance] {
        // Only a copy that reached the clipboard counts; a failed one leaves the next record in place.
        if (!self || !controller || controller->lastCopy() == before)
            return;
        self->m_hasCopied = true;
        if (advance)
            ++self->m_nextIndex;
        self->refresh();
    };
    // A connection made after the job has finished would miss its signal, so settle is called
    // directly in that case.
    if (job->isFinished()) {
        settle();
        return;
    }
    connect(job.get(), &ClipboardJob::finished, this, settle);
}

// Makes the rows anew from m_entries after a change of order, since titles carry their position
// and the arrow handlers carry a row number.
void ClipboardCopyReview::rebuildRows() {
    // takeAt hands over the layout item, which is deleted here, while the widget inside needs its
    // own deletion. It has to be deleteLater, because the arrow whose click led here sits in one
    // of these rows and is still sending its signal. The trailing stretch has no widget.
    while (QLayoutItem* item = m_rows->takeAt(0)) {
        if (QWidget* widget = item->widget())
            widget->deleteLater();
        delete item;
    }
    // The old buttons are about to go, and refresh, upButton and downButton all reach them through
    // this list, so it must match the rows one for one.
    m_rowButtons.clear();
    QWidget* list = m_rows->parentWidget();
    for (qsizetype index = 0; index < m_entries.size(); ++index) {
        const ClipboardEntry& entry = m_entries.at(index);
        auto* row = new QWidget(list);
        auto* line = new QHBoxLayout(row);
        line->setContentsMargins(0, 0, 0, 0);
        // The number is filled in before the title, so a title that itself contains %1 or %2 is
        // not taken for a placeholder.
        QLabel* title = wrapped(QStringLiteral("%1. %2").arg(index + 1).arg(entry.displayTitle()), row);
        // Room for two lines of text and 2 pixels more: a line spacing of 17 gives a limit of 36.
        title->setMaximumHeight(title->fontMetrics().lineSpacing() * 2 + 2);
        line->addWidget(title, 1);
        line->addWidget(secondary(ClipboardKinds::text(entry.payload.kind()), row));
        auto* up = new QToolButton(row);
        up->setIcon(QIcon::fromTheme(QStringLiteral("go-up")));
        up->setArrowType(Qt::UpArrow);
        up->setToolTip(tr("Move Up"));
        up->setAccessibleName(tr("Move Up"));
        auto* down = new QToolButton(row);
        down->setIcon(QIcon::fromTheme(QStringLiteral("go-down")));
        down->setArrowType(Qt::DownArrow);
        down->setToolTip(tr("Move Down"));
        down->setAccessibleName(tr("Move Down"));
        // Captured by value, so each handler keeps its own row number after the loop moves on.
        const int position = int(index);
        connect(up, &QToolButton::clicked, this, [this, position] { moveUp(position); });
        connect(down, &QToolButton::clicked, this, [this, position] { moveDown(position); });
        line->addWidget(up);
        line->addWidget(down);
        m_rows->addWidget(row);
        m_rowButtons.append(std::pair(up, down));
    }
    // Takes up the spare height, so a short list stays at the top of the scroll area.
    m_rows->addStretch(1);
    refresh();
}

// Derives the state of the widgets from the members and the controller without changing either, so
// it can run after any change and as often as needed.
void ClipboardCopyReview::refresh() {
    const qsizetype count = m_entries.size();
    for (qsizetype index = 0; index < m_rowButtons.size(); ++index) {
        m_rowButtons[index].first->setEnabled(index > 0 && !m_hasCopied);
        m_rowButtons[index].second->setEnabled(index + 1 < count && !m_hasCopied);
    }

    const bool joined = m_format == ClipboardCopyFormat::joined;
    m_joinedSection->setVisible(joined);
    if (joined) {
        const auto text = ClipboardProcessor::joinedText(m_entries, m_separator);
        m_joinWarning->setVisible(!text);
        m_joinPreview->setVisible(text.has_value());
        m_joinCount->setVisible(text.has_value());
        if (text) {
            // setPlainText resets the cursor and selection. Controller signals also lead here with
            // the text unchanged, and skipping the call then keeps what the user has selected in
            // the preview.
            if (m_joinPreview->toPlainText() != *text)
                m_joinPreview->setPlainText(*text);
            // The count is in encoded bytes and not characters, to match the limit named in the
            // warning; an accented é in its single-character form counts as two.
            m_joinCount->setText(QLocale().toString(qint64(ClipboardText::utf8Length(*text))) + tr(" UTF-8 bytes"));
        }
    }

    const bool stale = isStale();
    const bool ready = m_controller.isReady();
    m_stale->setVisible(stale);
    const auto& message = m_controller.message();
    m_message->setText(message.value_or(QString()));
    m_message->setVisible(message.has_value());

    m_closeButton->setEnabled(!m_controller.isBusy());
    const bool more = m_nextIndex < count;
    m_copyNextButton->setVisible(more);
    m_allCopied->setVisible(!more);
    // m_nextIndex counts from zero: with one of three records copied it is 1 and the button reads
    // 2/3. Once it reaches the count the button is hidden, so a number past the end is not seen.
    m_copyNextButton->setText(tr("Copy Next (%1/%2)").arg(m_nextIndex + 1).arg(count));
    m_copyNextButton->setEnabled(!stale && ready);
    m_sequenceButton->setEnabled(!stale && ready && canStartSequence() && !m_hasCopied);
    m_copyTogetherButton->setEnabled(!stale && ready && canCopyTogether());
}

} // namespace talvorn
