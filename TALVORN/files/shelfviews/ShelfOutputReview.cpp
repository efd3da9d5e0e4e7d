/*
 * Offers a tool's finished output to the Shelf: a button collects what is to be reviewed, and a
 * dialog lets the user pick a collection and confirm. A press looks up the tool's source, takes
 * its receipt and then the Shelf's, and stops with a message at the first that fails. The dialog
 * hands all three to addOutput() on confirmation. The answer comes through a callback, possibly
 * before addOutput() has returned, and counts while m_transfer still names that operation.
 * refresh() derives the widgets from m_transfer, m_error and the picker, so it follows a change of
 * these while the sheet stays open.
 */
#include "TALVORN/files/shelfviews/ShelfOutputReview.h"

#include "TALVORN/files/shelf/ShelfController.h"
#include "TALVORN/files/shelfviews/ShelfReviewPieces.h"
#include "TALVORN/files/studio/StudioLayouts.h"
#include "TALVORN/kit/KitPanelPieces.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QLocale>
#include <QMessageBox>
#include <QProgressBar>
#include <QVBoxLayout>

namespace talvorn {
namespace {

using ShelfReviewPieces::plain;

// A line with a theme icon at the top in front of its text.
QWidget* symbolLine(const QString& icon, QWidget* content, QWidget* parent) {
    return ShelfReviewPieces::symbolLine(icon, content, parent, Qt::AlignTop);
}

// The font comes by value, so the caller's own stays as it was. The factor multiplies the point
// size: 1.4 makes 14 points out of 10.
QFont scaled(QFont font, qreal factor, bool bold) {
    font.setPointSizeF(font.pointSizeF() * factor);
    font.setBold(bold);
    return font;
}

} // namespace

ShelfOutputReviewView::ShelfOutputReviewView(ShelfOutputReview review, ShelfController& shelf,
                                             std::function<void()> enable, std::function<void()> succeeded,
                                             QWidget* parent)
    : QDialog(parent), m_review(std::move(review)), m_shelf(&shelf), m_enable(std::move(enable)),
      m_succeeded(std::move(succeeded)) {
    setObjectName(QStringLiteral("shelfOutputReview"));
    setWindowTitle(tr("Add Output to Shelf"));
    setFixedWidth(560);
    // Taken from m_review and not from the parameter, which was moved from above.
    const ArchiveOutput& output = m_review.receipt.output;
    const QString path = output.url.toLocalFile();
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 24, 24, 24);
    layout->setSpacing(16);

    auto* heading = plain(windowTitle(), this);
    heading->setFont(scaled(heading->font(), 1.4, true));
    layout->addWidget(heading);

    auto* name = plain(output.url.fileName(), this);
    name->setFont(scaled(name->font(), 1.1, true));
    layout->addWidget(symbolLine(output.directory ? QStringLiteral("folder") : QStringLiteral("text-x-generic"), name, this));
    auto* full = plain(path, this);
    full->setTextInteractionFlags(Qt::TextSelectableByMouse);
    layout->addWidget(full);
    const QDateTime completed = output.completedAt.toLocalTime();
    // A review without a source is labelled with the zip tool's name. The date has a fixed order
    // with the locale's month name, while the time follows the locale's short format.
    auto* when = plain(tr("Completed in %1 · %2 %3")
                           .arg(toolName(m_review.source ? m_review.source->tool() : ShelfFileTool::zip),
                                QLocale().toString(completed.date(), QStringLiteral("d MMM yyyy")),
                                QLocale().toString(completed.time(), QLocale::ShortFormat)),
                       this);
    when->setFont(scaled(when->font(), 0.9, false));
    when->setForegroundRole(QPalette::PlaceholderText);
    layout->addWidget(when);

    auto* pickerRow = new QHBoxLayout;
    pickerRow->addWidget(new QLabel(tr("Collection"), this));
    m_picker = new QComboBox(this);
    m_picker->setAccessibleName(tr("Collection"));
    // Row 0 carries a null id, which chosenCollection() reads as no choice, and that keeps the
    // confirm button disabled. The collections therefore start at row 1.
    m_picker->addItem(tr("Choose a Collection"), QUuid());
    for (const ShelfCollection& collection : m_review.destination.collections)
        m_picker->addItem(collection.name, collection.id);
    // The first collection is chosen when the sheet opens.
    m_picker->setCurrentIndex(m_review.destination.collections.isEmpty() ? 0 : 1);
    pickerRow->addWidget(m_picker, 1);
    layout->addLayout(pickerRow);

    m_retention = plain(QString(), this);
    layout->addWidget(m_retention);
    // This notice and the confirm button's label both go by the destination receipt, so they agree
    // with each other. Neither changes if the Shelf is switched on or off while the sheet is open.
    if (!m_review.destination.isEnabled)
        layout->addWidget(symbolLine(QStringLiteral("system-shutdown"),
                                     plain(tr("Shelf will be enabled when the reference is added."), this), this));
    auto* explanation =
        plain(output.directory ? tr("Add one reference to this output folder. Its files stay in place and are not added "
                                    "individually. A reference is not a backup; moving or removing the folder can make "
                                    "it unavailable.")
                               : tr("Add one reference to the file at this location. Its contents stay in place. A "
                                    "reference is not a backup; moving or removing the file can make it unavailable."),
              this);
    explanation->setForegroundRole(QPalette::PlaceholderText);
    layout->addWidget(explanation);

    m_progress = new QWidget(this);
    auto* progress = flushRow(m_progress);
    QProgressBar* spinner = kitBusySpinner();
    spinner->setFixedWidth(80);
    progress->addWidget(spinner);
    progress->addWidget(plain(tr("Checking the output and adding its reference…"), m_progress), 1);
    layout->addWidget(m_progress);

    m_errorText = plain(QString(), this);
    // The label's palette can't be changed in place: a copy is altered and set back. WindowText is
    // the role a label draws its text with.
    QPalette palette = m_errorText->palette();
    palette.setColor(QPalette::WindowText, QColor(0xc6, 0x46, 0x00));
    m_errorText->setPalette(palette);
    m_errorLine = symbolLine(QStringLiteral("dialog-warning"), m_errorText, this);
    layout->addWidget(m_errorLine);

    auto* buttons = new QHBoxLayout;
    m_cancel = new QPushButton(tr("Cancel"), this);
    // Push buttons in a dialog are auto-default unless told otherwise. With that off, Enter goes
    // to the default confirm button even while Cancel has the focus.
    m_cancel->setAutoDefault(false);
    buttons->addWidget(m_cancel);
    buttons->addStretch(1);
    m_confirm = new QPushButton(m_review.destination.isEnabled ? tr("Add to Shelf") : tr("Enable and Add"), this);
    m_confirm->setDefault(true);
    buttons->addWidget(m_confirm);
    layout->addLayout(buttons);

    connect(m_cancel, &QPushButton::clicked, this, &ShelfOutputReviewView::cancel);
    connect(m_confirm, &QPushButton::clicked, this, &ShelfOutputReviewView::confirm);
    // Connected after the picker was filled and the other widgets were made: refresh() touches the
    // retention, progress and error rows, which did not exist when the first item was added.
    connect(m_picker, &QComboBox::currentIndexChanged, this, &ShelfOutputReviewView::refresh);
    refresh();
}

// A sheet destroyed in the middle of a transfer takes the transfer with it. A result that still
// arrives finds the callback's pointer to the sheet null.
ShelfOutputReviewView::~ShelfOutputReviewView() {
    cancelIfRunning();
}

std::optional<QUuid> ShelfOutputReviewView::chosenCollection() const {
    const QUuid chosen = m_picker->currentData().toUuid();
    return chosen.isNull() ? std::nullopt : std::optional(chosen);
}

QString ShelfOutputReviewView::errorText() const {
    return m_error.value_or(QString());
}

// Asks isHidden() and not isVisible(), which would be false for each row until the sheet itself is
// on screen.
QString ShelfOutputReviewView::retentionText() const {
    return m_retention->isHidden() ? QString() : m_retention->text();
}

QStringList ShelfOutputReviewView::shownTexts() const {
    return ShelfReviewPieces::shownTexts(this);
}

void ShelfOutputReviewView::refresh() {
    const std::optional<QUuid> chosen = chosenCollection();
    // Without a choice, or with an id the receipt doesn't list, this is end() and the retention
    // line is hidden.
    const auto collection = chosen ? std::ranges::find(m_review.destination.collections, *chosen, &ShelfCollection::id)
                                   : m_review.destination.collections.end();
    const bool shown = collection != m_review.destination.collections.end();
    m_retention->setVisible(shown);
    if (shown)
        m_retention->setText(collection->keepsItemsAfterRestart
                                 ? tr("This collection keeps its references after restarting TALVORN.")
                                 : tr("This collection is temporary. Its items are cleared when TALVORN quits."));
    // A running transfer locks the picker and the confirm button. Cancel stays enabled, as it is
    // the way to stop it.
    const bool running = m_transfer.has_value();
    m_picker->setEnabled(!running);
    m_confirm->setEnabled(chosen.has_value() && !running);
    m_progress->setVisible(running);
    m_errorText->setText(m_error.value_or(QString()));
    m_errorLine->setVisible(m_error.has_value());
}

// Starts the transfer and leaves the sheet open until finish() hears the result. A second call
// while one runs does nothing, and so does a call after the controller is gone.
void ShelfOutputReviewView::confirm() {
    if (m_transfer || !m_shelf)
        return;
    m_error.reset();
    // The transfer's identifier once the start has answered. A transfer whose file checks are done
    // at once can end before that: its result waits here until the identifier is known.
    struct Started {
        QUuid id;
        std::optional<std::expected<QUuid, QString>> early;
    };
    // Shared with the callback, which can run long after this function has returned. The sheet
    // itself is held by a guarded pointer, since it may be destroyed before the answer comes.
    auto started = std::make_shared<Started>();
    QPointer<ShelfOutputReviewView> self(this);
    const auto transfer = m_shelf->addOutput(m_review.receipt, m_review.source, m_review.destination,
                                             chosenCollection(), m_enable,
                                             [self, started](const std::expected<QUuid, QString>& result) {
                                                 // A null id means that addOutput() has not returned
                                                 // yet, so finish() could not match the result to a
                                                 // transfer.
                                                 if (started->id.isNull())
                                                     started->early = result;
                                                 else if (self)
                                                     self->finish(started->id, result);
                                             });
    // The start was refused: m_transfer stays empty, so the sheet shows the reason and can be
    // confirmed again.
    if (!transfer) {
        m_error = transfer.error();
        refresh();
        return;
    }
    started->id = *transfer;
    // Set before the early result is handed on, because finish() drops a result whose operation
    // m_transfer does not name.
    m_transfer = *transfer;
    if (started->early) {
        finish(*transfer, *started->early);
        return;
    }
    refresh();
}

void ShelfOutputReviewView::finish(const QUuid& operation, const std::expected<QUuid, QString>& result) {
    // After Cancel, or an older transfer's: this sheet no longer waits for it.
    if (!m_transfer || *m_transfer != operation)
        return;
    // Cleared first, so that refresh() unlocks the sheet after a failure and the destructor finds
    // nothing left to cancel after a success.
    m_transfer.reset();
    if (!result) {
        m_error = result.error();
        refresh();
        return;
    }
    // Lets closeEvent() pass. The button deletes the sheet through deleteLater(), so the members
    // can still be used after accept().
    m_closing = true;
    accept();
    if (m_succeeded)
        m_succeeded();
}

// cancelOperation() names no operation, so the controller's generation is compared first: it
// matches while this sheet's transfer is the current one.
void ShelfOutputReviewView::cancelIfRunning() {
    if (m_transfer && m_shelf && m_shelf->generation() == *m_transfer)
        m_shelf->cancelOperation();
}

// The transfer is cancelled before its id is cleared, since cancelIfRunning() needs the id. Once
// cleared, a late result is ignored by finish(). The base class's reject() is called by name
// because the override leads back here and would recurse.
void ShelfOutputReviewView::cancel() {
    cancelIfRunning();
    m_transfer.reset();
    m_closing = true;
    QDialog::reject();
}

void ShelfOutputReviewView::reject() {
    // Escape is the sheet's Cancel.
    cancel();
}

void ShelfOutputReviewView::closeEvent(QCloseEvent* event) {
    // Only its buttons and a success close the sheet.
    if (!m_closing) {
        event->ignore();
        return;
    }
    QDialog::closeEvent(event);
}

// m_shelf is set from the moved-in m_dependencies, which is declared before it and so is ready.
// Being a guarded pointer, it tells prepareReview() when the controller is gone, which the plain
// reference can't.
ShelfOutputButton::ShelfOutputButton(ShelfFileTool tool, Dependencies dependencies, QWidget* parent)
    : QPushButton(tr("Add to Shelf…"), parent), m_tool(tool), m_dependencies(std::move(dependencies)),
      m_shelf(&m_dependencies.shelf) {
    setObjectName(QStringLiteral("shelfOutputButton"));
    setToolTip(tr("Review this output and keep a reference to it on the Shelf."));
    connect(this, &QPushButton::clicked, this, &ShelfOutputButton::prepareReview);
}

void ShelfOutputButton::prepareReview() {
    const auto refuse = [this](const QString& message) {
        const QString title = tr("Cannot Add Output to Shelf");
        if (m_dependencies.alert)
            m_dependencies.alert(title, message);
        else
            QMessageBox::warning(window(), title, message, QMessageBox::Ok);
    };
    if (!m_shelf)
        return;
    const QList<std::shared_ptr<ShelfOutputSource>> sources =
        m_dependencies.sources ? m_dependencies.sources() : QList<std::shared_ptr<ShelfOutputSource>>();
    // The first source of this tool wins, so the order of the list matters. Null entries are
    // skipped, and a missing sources function counts as an empty list.
    const auto source = std::ranges::find_if(sources, [this](const auto& s) { return s && s->tool() == m_tool; });
    if (source == sources.end()) {
        refuse(ShelfOutputError::sourceChanged().message);
        return;
    }
    const auto receipt = (*source)->receipt();
    if (!receipt) {
        refuse(receipt.error().message);
        return;
    }
    const auto destination = m_shelf->outputDestinationReceipt();
    if (!destination) {
        refuse(destination.error().message);
        return;
    }
    // Reached after both receipts were obtained, so a refused press leaves an open review alone.
    // Cancelling the old one also stops its transfer.
    if (m_review)
        m_review->cancel();
    // The sheet belongs to the window and not to this button, so the button may be gone when the
    // output has been added.
    QPointer<ShelfOutputButton> self(this);
    m_review = new ShelfOutputReviewView(
        ShelfOutputReview{QUuid::createUuid(), *source, *receipt, *destination}, *m_shelf,
        m_dependencies.enableShelf,
        [self] {
            if (self && self->m_dependencies.showShelf)
                self->m_dependencies.showShelf();
        },
        window());
    // Done with once closed, however; a new press always starts a fresh review.
    connect(m_review, &QDialog::finished, m_review, &QObject::deleteLater);
    m_review->open();
}

} // namespace talvorn
