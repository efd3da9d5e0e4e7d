/*
 * Shows a Paste Sequence as one of two parts: a box with the position and buttons while it runs,
 * or a row with the outcome after it ended. The button handlers change nothing in the widget; they
 * call the sequence, whose signals bring control back to refresh(), and that reads position and
 * outcome afresh. The sequence is held by reference, so it must outlive every use of this widget.
 */
#include "TALVORN/clipboard/records/ClipboardPasteSequenceStatus.h"

#include "TALVORN/clipboard/controller/ClipboardPasteSequence.h"

#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace talvorn {

namespace {

// There is no default case, so a compiler that warns about unhandled enumerators can point to an
// outcome added later. Until it has a sentence, such a value gives an empty text.
QString outcomeText(ClipboardPasteSequence::Outcome outcome) {
    using Outcome = ClipboardPasteSequence::Outcome;
    switch (outcome) {
    case Outcome::finished:
        return QObject::tr("Paste Sequence finished. The last item stays on the clipboard.");
    case Outcome::stopped:
        return QObject::tr("Paste Sequence stopped. The current item stays on the clipboard.");
    case Outcome::replaced:
        return QObject::tr("Paste Sequence ended because something else was copied. TALVORN left the new clipboard "
                           "content as it is.");
    }
    return {};
}

// Plain text matters because the position label shows a preview of copied content: left to detect
// the format, QLabel could render tags in it. Wrapping lets a long preview take more lines instead
// of forcing the widget wider.
QLabel* wrappingLabel(QWidget* parent) {
    auto* label = new QLabel(parent);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    return label;
}

} // namespace

ClipboardPasteSequenceStatus::ClipboardPasteSequenceStatus(ClipboardPasteSequence& sequence, QWidget* parent)
    : QWidget(parent)
    , m_sequence(sequence) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);

    m_running = new QGroupBox(tr("Paste Sequence"), this);
    m_running->setAccessibleName(tr("Paste Sequence"));
    auto* column = new QVBoxLayout(m_running);
    column->setSpacing(8);
    m_position = wrappingLabel(m_running);
    column->addWidget(m_position);
    auto* hint = wrappingLabel(m_running);
    hint->setText(tr("Paste in any app to insert it; the next item follows about half a second later. If an app "
                     "reads the clipboard without pasting, use Back."));
    // Scaled from the label's own font, so the hint follows the application font: 10 pt becomes
    // 8.5 pt.
    QFont small = hint->font();
    small.setPointSizeF(small.pointSizeF() * 0.85);
    hint->setFont(small);
    hint->setForegroundRole(QPalette::PlaceholderText);
    column->addWidget(hint);
    auto* buttons = new QHBoxLayout;
    m_back = new QPushButton(tr("Back"), m_running);
    m_skip = new QPushButton(tr("Skip"), m_running);
    m_stop = new QPushButton(tr("Stop Sequence"), m_running);
    buttons->addWidget(m_back);
    buttons->addWidget(m_skip);
    buttons->addStretch(1);
    buttons->addWidget(m_stop);
    column->addLayout(buttons);
    layout->addWidget(m_running);

    m_outcomeRow = new QWidget(this);
    auto* row = new QHBoxLayout(m_outcomeRow);
    row->setContentsMargins(0, 0, 0, 0);
    m_outcome = wrappingLabel(m_outcomeRow);
    m_dismiss = new QPushButton(tr("Dismiss"), m_outcomeRow);
    // The stretch gives spare width to the outcome text, so Dismiss keeps its natural size.
    row->addWidget(m_outcome, 1);
    row->addWidget(m_dismiss);
    layout->addWidget(m_outcomeRow);

    connect(m_back, &QPushButton::clicked, this, &ClipboardPasteSequenceStatus::back);
    connect(m_skip, &QPushButton::clicked, this, &ClipboardPasteSequenceStatus::skip);
    connect(m_stop, &QPushButton::clicked, this, &ClipboardPasteSequenceStatus::stop);
    connect(m_dismiss, &QPushButton::clicked, this, &ClipboardPasteSequenceStatus::dismiss);
    // Both signals use the same slot because what is visible depends on position and outcome
    // together.
    connect(&m_sequence, &ClipboardPasteSequence::positionChanged, this, &ClipboardPasteSequenceStatus::refresh);
    connect(&m_sequence, &ClipboardPasteSequence::outcomeChanged, this, &ClipboardPasteSequenceStatus::refresh);
    // Sets the first state, so a widget made in the middle of a run is right without waiting for a
    // signal.
    refresh();
}

// The preview is filled in last on purpose: each arg() replaces the lowest numbered marker left,
// so a "%1" inside copied text stays as it is.
QString ClipboardPasteSequenceStatus::positionText(int item, int total, const QString& preview) {
    return tr("Item %1 of %2 is on the clipboard: “%3”").arg(item).arg(total).arg(preview);
}

// The sequence's own steps check first that the clipboard still holds its text, and end the run as
// replaced when something else was copied meanwhile.
void ClipboardPasteSequenceStatus::back() {
    m_sequence.previous();
}

void ClipboardPasteSequenceStatus::skip() {
    m_sequence.next();
}

void ClipboardPasteSequenceStatus::stop() {
    m_sequence.stop();
}

void ClipboardPasteSequenceStatus::dismiss() {
    m_sequence.dismissOutcome();
}

void ClipboardPasteSequenceStatus::refresh() {
    const auto& position = m_sequence.position();
    const auto& outcome = m_sequence.outcome();
    m_running->setVisible(position.has_value());
    // A running position wins: if an outcome is set at the same time, its row stays hidden.
    m_outcomeRow->setVisible(!position && outcome);
    if (position) {
        m_position->setText(positionText(position->item, position->total, position->preview));
        // Items count from 1, so Back is off at item 1 of 3 and on from item 2.
        m_back->setEnabled(position->item > 1);
    }
    // Without an outcome the old text remains in the label, which is harmless because the row is
    // hidden then.
    if (outcome)
        m_outcome->setText(outcomeText(*outcome));
    // A view of its own (no parent) is shown by whoever made it.
    if (parentWidget())
        setVisible(position || outcome);
}

} // namespace talvorn
