/*
 * Shows a review draft in a fixed-width dialog and runs the caller's callback when the user
 * confirms. The constructor builds the layout from the draft, with the sections on the tool's
 * state added just where that state calls for them. Two parts change afterwards: the path lines,
 * which showCurrentPaths() finds through a hash filled during construction, and the warning row,
 * which confirm() shows or hides. The dialog closes as accepted when the callback reports no
 * failure, and otherwise stays open for another try.
 */
#include "TALVORN/files/shelfviews/ShelfToolReviewView.h"

#include "TALVORN/files/shelfviews/ShelfReviewPieces.h"
#include "TALVORN/files/studio/StudioLayouts.h"

#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace talvorn {
namespace {

using ShelfReviewPieces::plain;
using ShelfReviewPieces::symbolLine;

// Text comes back whole and a URL in its encoded form. What is left has to be a file reference, as
// std::get throws on a different alternative.
QString detailOf(const ShelfItem& item) {
    if (const QString* text = std::get_if<QString>(&item.payload))
        return *text;
    if (const QUrl* url = std::get_if<QUrl>(&item.payload))
        return url->toString(QUrl::FullyEncoded);
    return std::get<ShelfFileReference>(item.payload).lastKnownPath;
}

// The area takes ownership of the content and fits it to its own width, so wrapping labels wrap
// there. Past the maximum height the content scrolls instead of making the dialog taller.
QScrollArea* scroller(QWidget* content, int maximumHeight, QWidget* parent) {
    auto* area = new QScrollArea(parent);
    area->setWidgetResizable(true);
    area->setFrameShape(QFrame::NoFrame);
    area->setMaximumHeight(maximumHeight);
    area->setWidget(content);
    return area;
}

} // namespace

ShelfToolReviewView::ShelfToolReviewView(ShelfToolReviewDraft review, Confirm confirm, QWidget* parent)
    : QDialog(parent), m_review(std::move(review)), m_onConfirm(std::move(confirm)) {
    setObjectName(QStringLiteral("shelfToolReview"));
    const QString title = toolName(m_review.tool);
    // Refers into the member, as the constructor's parameter has already been moved from.
    const ShelfToolState& state = m_review.receipt.state;
    setWindowTitle(tr("Open in %1").arg(title));
    setFixedWidth(560);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 24, 24, 24);
    layout->setSpacing(16);

    auto* heading = plain(windowTitle(), this);
    QFont font = heading->font();
    font.setBold(true);
    font.setPointSizeF(font.pointSizeF() * 1.3);
    heading->setFont(font);
    layout->addWidget(heading);

    const qsizetype count = m_review.selection.items.size();
    m_count = plain(count == 1 ? tr("Load 1 selected file reference from Shelf.")
                               : tr("Load %1 selected file references from Shelf.").arg(count),
                    this);
    layout->addWidget(m_count);

    auto* items = new QWidget(this);
    auto* itemLayout = flushColumn(items, 10);
    // The heading's bold font, brought back to the size of an ordinary label.
    QFont headline = font;
    headline.setPointSizeF(QLabel().font().pointSizeF());
    for (const ShelfItem& item : m_review.selection.items) {
        auto* name = plain(item.title, items);
        name->setFont(headline);
        auto* detail = plain(detailOf(item), items);
        detail->setForegroundRole(QPalette::PlaceholderText);
        detail->setTextInteractionFlags(Qt::TextSelectableByMouse);
        // Text and URL items get no entry, so a path given for such an item's id changes nothing.
        if (std::holds_alternative<ShelfFileReference>(item.payload))
            m_paths.insert(item.id, detail);
        auto* block = new QVBoxLayout;
        block->setSpacing(2);
        block->addWidget(name);
        block->addWidget(detail);
        itemLayout->addLayout(block);
    }
    itemLayout->addStretch(1);
    layout->addWidget(scroller(items, 180, this));

    if (!state.isEnabled)
        layout->addWidget(symbolLine(QStringLiteral("system-shutdown"),
                                     plain(tr("Enable %1 to load these files.").arg(title), this), this));
    if (state.replacementDescription)
        layout->addWidget(plain(*state.replacementDescription, this));
    if (!state.currentNames.isEmpty()) {
        auto* current = plain(tr("Current selection (%1)").arg(state.currentNames.size()), this);
        current->setFont(headline);
        layout->addWidget(current);
        auto* names = plain(state.currentNames.join(QLatin1Char('\n')), this);
        names->setTextInteractionFlags(Qt::TextSelectableByMouse);
        // The scroll area stretches a short list to its own height; without the top alignment the
        // names would sit in the middle.
        names->setAlignment(Qt::AlignLeading | Qt::AlignTop);
        layout->addWidget(scroller(names, 90, this));
    }
    auto* note = plain(tr("Original files and Shelf items stay in place. Review the loading result in the tool, then "
                          "choose its next action. No output is written by this handoff."),
                       this);
    note->setForegroundRole(QPalette::PlaceholderText);
    layout->addWidget(note);

    m_error = plain(QString(), this);
    QPalette palette = m_error->palette();
    palette.setColor(QPalette::WindowText, QColor(0xc6, 0x46, 0x00));
    m_error->setPalette(palette);
    // The row is the parent of m_error, and its visibility is what tells errorText() and confirm()
    // whether an error stands.
    auto* errorLine = symbolLine(QStringLiteral("dialog-warning"), m_error, this);
    errorLine->hide();
    layout->addWidget(errorLine);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    auto* cancel = new QPushButton(tr("Cancel"), this);
    // Buttons in a dialog are auto-default, so Cancel would become the default button on getting
    // the focus. This keeps that role with the confirm button.
    cancel->setAutoDefault(false);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    m_confirm = new QPushButton(state.isEnabled ? tr("Open in Tool") : tr("Enable and Open"), this);
    m_confirm->setDefault(true);
    connect(m_confirm, &QPushButton::clicked, this, &ShelfToolReviewView::confirm);
    buttons->addWidget(cancel);
    buttons->addWidget(m_confirm);
    layout->addLayout(buttons);
}

QString ShelfToolReviewView::countText() const {
    return m_count->text();
}

QString ShelfToolReviewView::errorText() const {
    // isHidden() reads the row's own flag, so the answer is right even while the dialog itself is
    // not on screen.
    return m_error->parentWidget()->isHidden() ? QString() : m_error->text();
}

QStringList ShelfToolReviewView::shownTexts() const {
    return ShelfReviewPieces::shownTexts(this);
}

void ShelfToolReviewView::showCurrentPaths(const QHash<QUuid, QString>& paths) {
    for (auto path = paths.cbegin(); path != paths.cend(); ++path)
        if (QLabel* line = m_paths.value(path.key()))
            line->setText(path.value());
}

// A missing callback counts as a failure, so the dialog can't be accepted without one. Text and
// visibility are set on both outcomes, which clears the message of an earlier try. Whether there
// is a failure decides, not its text: an empty sentence still keeps the dialog open.
void ShelfToolReviewView::confirm() {
    const std::optional<QString> failure = m_onConfirm ? m_onConfirm() : std::optional<QString>(tr("Nothing to open."));
    m_error->setText(failure.value_or(QString()));
    m_error->parentWidget()->setVisible(failure.has_value());
    if (!failure)
        accept();
}

} // namespace talvorn
