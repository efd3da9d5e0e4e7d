/*
 * Shows the batch rename page as a stack of two faces, a studio and the full classic view, both
 * working on one controller. What the user edits goes to the controller's options or file list;
 * its stateChanged signal leads to refresh, which rewrites the studio's widgets from the
 * controller's state. When refresh sees that the files or an option changed, it restarts a short
 * single-shot timer, and the timer asks the controller for a new preview. Values that refresh puts
 * into the widgets must not come back as edits, so signals are chosen or blocked with that in
 * mind.
 */
#include "TALVORN/files/rename/RenameStudioView.h"

#include "TALVORN/files/rename/BatchRenameController.h"
#include "TALVORN/files/studio/StudioChips.h"
#include "TALVORN/files/studio/StudioFiles.h"
#include "TALVORN/files/studio/StudioKit.h"
#include "TALVORN/files/studio/StudioLayouts.h"
#include "TALVORN/files/studio/StudioStep.h"
#include "TALVORN/kit/KitBorderedButton.h"
#include "TALVORN/kit/KitFont.h"
#include "TALVORN/kit/KitLayouts.h"
#include "TALVORN/kit/KitLinkButton.h"
#include "TALVORN/kit/KitPanelPieces.h"
#include "TALVORN/kit/KitSystemColors.h"
#include "TALVORN/kit/KitText.h"
#include "TALVORN/kit/V2Button.h"
#include "TALVORN/kit/V2Empty.h"

#include <QCheckBox>
#include <QDir>
#include <QFileIconProvider>
#include <QFileInfo>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QShortcut>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

namespace talvorn::files {

namespace {

// Made without a parent; the layout it is added to gives it one.
KitText* text(const QString& value, int size, const AdaptiveColor& color = KitSystemColors::label(),
              QFont::Weight weight = QFont::Normal) {
    return new KitText(value, KitFont::make(size, weight), color);
}

// The studio's blue for a name that changes.
const AdaptiveColor& newNameColor() {
    return studioAccentColor();
}

// The title is also the accessible name, because the placeholder disappears once something is
// typed.
QLineEdit* field(const QString& title) {
    auto* line = new QLineEdit;
    line->setPlaceholderText(title);
    line->setAccessibleName(title);
    line->setMinimumWidth(180);
    return line;
}

QWidget* labelled(const QString& title, QLineEdit* line) {
    auto* box = new QWidget;
    auto* column = flushColumn(box, 4);
    column->addWidget(text(title, 11, KitSystemColors::secondaryLabel()));
    column->addWidget(line);
    return box;
}

// A position here is the index of a numbering chip, so the order must match the chip labels: none,
// before the name, after the name. refresh looks the index up again from the stored option.
const QList<RenameNumbering> numberingChoices{RenameNumbering::none, RenameNumbering::prefix, RenameNumbering::suffix};

} // namespace

// Builds both faces first, then connects the edits, and connects and calls refresh last, because
// refresh touches widgets from all over the page.
RenameStudioView::RenameStudioView(Dependencies dependencies, QWidget* parent)
    : QWidget(parent)
    , m_controller(dependencies.controller)
    , m_dependencies(std::move(dependencies)) {
    setObjectName(QStringLiteral("renameStudio"));
    // Both functions are later called without a check, so an empty one gets the classic view's own
    // panel here.
    if (!m_dependencies.chooseFiles)
        m_dependencies.chooseFiles = BatchRenameView::chooseFilesPanel;
    if (!m_dependencies.confirm)
        m_dependencies.confirm = BatchRenameView::confirmPanel;
    // Each restart pushes the timeout back, so a run of keystrokes leads to one preview after the
    // last of them.
    m_waiting.setSingleShot(true);
    m_waiting.setTimerType(Qt::PreciseTimer);
    m_waiting.setInterval(previewDelayMilliseconds);
    // The state is looked at when the wait ends, not when it began. A timeout that falls while the
    // controller is working is dropped, not kept for later.
    connect(&m_waiting, &QTimer::timeout, this, [this] {
        if (!m_controller.isBusy() && !m_controller.isReceivingShelfFiles())
            m_controller.createPreview();
    });

    auto* outer = flushColumn(this);
    m_faces = new QStackedWidget;
    outer->addWidget(m_faces);

    auto* studio = new QWidget;
    auto* column = flushColumn(studio, 16);
    // Added first, so the studio is page 0 and the classic face page 1; showClassic and isClassic
    // rely on those numbers.
    m_faces->addWidget(studio);

    // Off.
    V2Button* turnOn = studioTurnOnButton(m_dependencies.enableModule);
    m_turnOn = turnOn;
    m_off = new V2Empty(QStringLiteral("character.cursor.ibeam"), QStringLiteral("Rename is off."), turnOn);
    column->addWidget(m_off);

    // The last rename, while it can still be put back.
    m_recordCard = new QFrame;
    m_recordCard->setObjectName(QStringLiteral("renameRecordCard"));
    // Selecting by object name keeps the tint and the rounded corners on the card itself, away
    // from the widgets inside it. refresh swaps this sheet for an orange one when the batch is not
    // wholly renamed.
    m_recordCard->setStyleSheet(
        QStringLiteral("#renameRecordCard { background: rgba(52, 199, 89, 26); border-radius: 14px; }"));
    auto* card = new QHBoxLayout(m_recordCard);
    card->setContentsMargins(12, 12, 12, 12);
    card->setSpacing(12);
    m_recordMark = text(QStringLiteral("✓"), 22, KitSystemColors::green(), QFont::Bold);
    card->addWidget(m_recordMark);
    auto* cardTexts = new QVBoxLayout;
    cardTexts->setSpacing(1);
    m_recordMessage = new KitText(QString(), KitFont::make(13.5, QFont::DemiBold), KitSystemColors::label());
    cardTexts->addWidget(m_recordMessage);
    m_recordHint = text(QStringLiteral("Put the old names back, or keep the new ones."), 11, KitSystemColors::secondaryLabel());
    cardTexts->addWidget(m_recordHint);
    card->addLayout(cardTexts, 1);
    auto* undo = new KitBorderedButton(QStringLiteral("Undo Rename…"));
    m_undo = undo;
    auto* keep = new KitBorderedButton(QStringLiteral("Keep New Names"));
    keep->setProminent(true);
    m_keep = keep;
    card->addWidget(undo);
    card->addWidget(keep);
    column->addWidget(m_recordCard);
    // Undo goes ahead only when the confirmation returns true.
    connect(undo, &QAbstractButton::clicked, this, [this] {
        if (m_dependencies.confirm(this, QStringLiteral("Put the old names back?"), QString(), QStringLiteral("Undo Rename"),
                                   false))
            m_controller.undo();
    });
    // Drops the record without renaming anything back, and asks no question first.
    connect(keep, &QAbstractButton::clicked, this, [this] { m_controller.clearRecord(); });

    // The files and their new names.
    auto* filled = new QWidget;
    auto* list = flushColumn(filled, 8);
    auto* header = new QHBoxLayout;
    m_header = text(QString(), 13, KitSystemColors::label(), QFont::DemiBold);
    header->addWidget(m_header);
    header->addStretch(1);
    auto* clear = new KitBorderedButton(QStringLiteral("Clear"), KitBorderedButton::Size::small);
    header->addWidget(clear);
    list->addLayout(header);
    m_rows = new QWidget;
    // refreshNames fetches this layout from m_rows and casts it to QVBoxLayout, so it has to stay
    // a vertical column.
    flushColumn(m_rows, 4);
    list->addWidget(m_rows);
    m_more = text(QString(), 11, KitSystemColors::secondaryLabel());
    list->addWidget(m_more);
    // The drop zone's face is as tall as this one: a short batch keeps its rows together at the top.
    list->addStretch(1);
    // The list built above is handed in as the filled face; refresh switches between it and the
    // drop prompt with setEmpty.
    m_drop = new StudioFiles(QStringLiteral("character.cursor.ibeam"), QStringLiteral("Drop files to rename"),
                             QStringLiteral("Any files, from one folder or many. Nothing changes until you click Rename."),
                             QStringLiteral("Choose Files…"), filled);
    column->addWidget(m_drop);
    connect(m_drop, &StudioFiles::dropped, this, &RenameStudioView::chooseFiles);
    connect(m_drop, &StudioFiles::chooseRequested, this, [this] { chooseFiles(m_dependencies.chooseFiles(this)); });
    // The wait is stopped first, so an edit made just before cannot ask for a preview of the batch
    // being cleared.
    connect(clear, &QAbstractButton::clicked, this, [this] {
        m_waiting.stop();
        m_controller.clearSelection();
    });

    // Editing.
    m_editing = new QWidget;
    auto* editing = flushColumn(m_editing, 16);
    auto* names = new QWidget;
    auto* grid = new QGridLayout(names);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setHorizontalSpacing(12);
    grid->setVerticalSpacing(8);
    m_find = field(QStringLiteral("Find"));
    m_replacement = field(QStringLiteral("Replace with"));
    m_prefix = field(QStringLiteral("Add before"));
    m_suffix = field(QStringLiteral("Add after"));
    grid->addWidget(labelled(QStringLiteral("Find"), m_find), 0, 0);
    grid->addWidget(labelled(QStringLiteral("Replace with"), m_replacement), 0, 1);
    grid->addWidget(labelled(QStringLiteral("Add before"), m_prefix), 1, 0);
    grid->addWidget(labelled(QStringLiteral("Add after"), m_suffix), 1, 1);
    // An empty third column takes the spare width, which keeps the two columns of fields together
    // on the left.
    grid->setColumnStretch(2, 1);
    editing->addWidget(new StudioStep(QStringLiteral("Change the names"), std::nullopt, names));

    auto* numbers = new QWidget;
    auto* numbersRow = flushRow(numbers, 12);
    // The labels stand in the order of numberingChoices; a new choice must be added to both at the
    // same place.
    m_numbering = new StudioChips({QStringLiteral("None"), QStringLiteral("Before the name"), QStringLiteral("After the name")},
                                  QStringLiteral("Numbering"));
    numbersRow->addWidget(m_numbering);
    // Start and digits share a container because refresh hides them together when numbering is
    // none.
    m_numberDetails = new QWidget;
    auto* details = flushRow(m_numberDetails, 12);
    m_start = new QSpinBox;
    // The same limits are used in refresh to clamp the stored start before it is shown.
    m_start->setRange(0, 999999);
    m_start->setPrefix(QStringLiteral("From "));
    m_start->setAccessibleName(QStringLiteral("From"));
    details->addWidget(m_start);
    // A chip's index is one less than its digits: "001" has index 2 and stands for 3 digits.
    m_digits = new StudioChips({QStringLiteral("1"), QStringLiteral("01"), QStringLiteral("001")}, QStringLiteral("Digits"));
    details->addWidget(m_digits);
    numbersRow->addWidget(m_numberDetails);
    numbersRow->addStretch(1);
    editing->addWidget(new StudioStep(QStringLiteral("Numbers"), std::nullopt, numbers));

    auto* switches = new QHBoxLayout;
    switches->setSpacing(16);
    m_addDate = new QCheckBox(QStringLiteral("Add today's date"));
    m_keepExtensions = new QCheckBox(QStringLiteral("Keep extensions"));
    switches->addWidget(m_addDate);
    switches->addWidget(m_keepExtensions);
    switches->addStretch(1);
    auto* startOver = new KitLinkButton(QStringLiteral("Start Over"));
    switches->addWidget(startOver);
    editing->addLayout(switches);

    auto* namesCard = new QFrame;
    namesCard->setObjectName(QStringLiteral("renameNamesCard"));
    namesCard->setStyleSheet(QStringLiteral("#renameNamesCard { background: palette(base); border: 1px solid "
                                            "palette(midlight); border-radius: 18px; }"));
    auto* cardRow = new QHBoxLayout(namesCard);
    cardRow->setContentsMargins(16, 16, 16, 16);
    cardRow->setSpacing(12);
    QProgressBar* busy = kitBusySpinner();
    busy->setFixedWidth(40);
    m_busy = busy;
    cardRow->addWidget(busy);
    m_status = text(QString(), 12, KitSystemColors::secondaryLabel());
    m_status->setMaxLines(3);
    cardRow->addWidget(m_status, 1);
    auto* rename = new KitBorderedButton(QStringLiteral("Rename"));
    rename->setProminent(true);
    rename->setMinimumWidth(140);
    m_rename = rename;
    cardRow->addWidget(rename);
    // Ctrl+Return works from anywhere in the window, a text field included, and not just while the
    // button has focus.
    auto* renameKey = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_Return), this);
    editing->addWidget(namesCard);
    column->addWidget(m_editing);
    connect(rename, &QAbstractButton::clicked, this, [this] { m_controller.apply(); });
    // The shortcut needs both checks. The studio's button can stay enabled behind the classic
    // face, where this key must not start a rename that the user is not looking at.
    connect(renameKey, &QShortcut::activated, this, [this] {
        if (m_rename->isEnabled() && !isClassic())
            m_controller.apply();
    });

    auto* classicLink = new KitLinkButton(QStringLiteral("Every detail and the last rename's record ›"));
    column->addWidget(classicLink, 0, Qt::AlignLeft);
    column->addStretch(1);
    connect(classicLink, &QAbstractButton::clicked, this, [this] { showClassic(true); });

    // The classic face.
    m_classic = new BatchRenameView(BatchRenameView::Dependencies{m_controller, m_dependencies.chooseFiles,
                                                                  m_dependencies.chooseExport, m_dependencies.confirm});
    // Becomes page 1. The classic view was given the same controller, so a change made on one face
    // is there on the other.
    m_faces->addWidget(studioClassicFace(m_classic, 12, 0, [this] { showClassic(false); }));

    // Edits write one field of the options each.
    const auto line = [this](QLineEdit* edit, QString RenameOptions::*member) {
        // textEdited comes from the user's typing alone and not from setText, so text that refresh
        // puts in a field is not written back as an edit. The member pointer says which option the
        // field owns and is captured by value, since this helper ends with the constructor.
        connect(edit, &QLineEdit::textEdited, this, [this, member](const QString& value) {
            editOptions([&](RenameOptions& options) { options.*member = value; });
        });
    };
    line(m_find, &RenameOptions::find);
    line(m_replacement, &RenameOptions::replacement);
    line(m_prefix, &RenameOptions::prefix);
    line(m_suffix, &RenameOptions::suffix);
    connect(m_numbering, &StudioChips::chosen, this, [this](int index) {
        editOptions([index](RenameOptions& options) { options.numbering = numberingChoices.value(index); });
    });
    // valueChanged also fires when the program sets the value, which is why refresh blocks this
    // box's signals. The same goes for toggled on the two check boxes below.
    connect(m_start, &QSpinBox::valueChanged, this,
            [this](int start) { editOptions([start](RenameOptions& options) { options.start = start; }); });
    // Turns the index back into a digit count, so 0, 1 and 2 store 1, 2 and 3.
    connect(m_digits, &StudioChips::chosen, this,
            [this](int index) { editOptions([index](RenameOptions& options) { options.digits = index + 1; }); });
    connect(m_addDate, &QCheckBox::toggled, this,
            [this](bool on) { editOptions([on](RenameOptions& options) { options.addDate = on; }); });
    connect(m_keepExtensions, &QCheckBox::toggled, this,
            [this](bool on) { editOptions([on](RenameOptions& options) { options.preserveExtension = on; }); });
    connect(startOver, &QAbstractButton::clicked, this, [this] { m_controller.resetOptions(); });

    connect(&m_controller, &BatchRenameController::stateChanged, this, &RenameStudioView::refresh);
    // Set before the first refresh, so that one finds no change and starts no wait. The first
    // preview is asked for by showEvent, once the page is on screen.
    m_watched = watchedKey();
    refresh();
}

// Starts from the controller's current options each time, so an edit changes its own field and
// keeps the others, including those set on the classic face.
void RenameStudioView::editOptions(const std::function<void(RenameOptions&)>& change) {
    RenameOptions options = m_controller.options();
    change(options);
    m_controller.setOptions(options);
}

// An empty list leaves the present batch as it is.
void RenameStudioView::chooseFiles(const QStringList& paths) {
    if (!paths.isEmpty())
        m_controller.chooseFiles(paths);
}

// The studio's wait is stopped while the classic face is up. Coming back schedules a preview,
// because refresh skips that step on the classic face and a change may have gone by.
void RenameStudioView::showClassic(bool classic) {
    m_faces->setCurrentIndex(classic ? 1 : 0);
    if (classic)
        m_waiting.stop();
    else
        schedulePreview();
}

bool RenameStudioView::isClassic() const {
    return m_faces->currentIndex() == 1;
}

// Covers the files and options that were there before the page was shown, for which refresh saw no
// change.
void RenameStudioView::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (!isClassic())
        schedulePreview();
}

// The files and every option but the date: what a new preview follows.
QString RenameStudioView::watchedKey() const {
    RenameOptions options = m_controller.options();
    // A fixed date takes the real one out of the comparison, so a date that differs does not by
    // itself make a new key.
    options.date = QDateTime::fromMSecsSinceEpoch(0);
    // Paths are joined by QChar(0), which a Linux path cannot contain, so two different lists
    // cannot join into the same text. QChar(1) then parts the files from the options, and refresh
    // reads the options from behind the last one.
    return m_controller.files().join(QChar(0)) + QChar(1) + QString::fromUtf8(options.encoded());
}

// Stops before it checks, so turning the module off or emptying the batch also ends a wait that is
// already running.
void RenameStudioView::schedulePreview() {
    m_waiting.stop();
    if (!m_controller.isEnabled() || m_controller.files().isEmpty())
        return;
    m_waiting.start();
}

QString RenameStudioView::statusText() const {
    return m_status->text();
}

QString RenameStudioView::headerText() const {
    return m_header->text();
}

QString RenameStudioView::moreText() const {
    // isHidden tells whether the label itself was hidden, while isVisible would also be false when
    // a parent is not on screen. The three shows... queries below rely on the same difference.
    return m_more->isHidden() ? QString() : m_more->text();
}

bool RenameStudioView::showsRecordCard() const {
    return !m_recordCard->isHidden();
}

bool RenameStudioView::showsOffNotice() const {
    return !m_off->isHidden();
}

bool RenameStudioView::showsEditing() const {
    return !m_editing->isHidden();
}

// Built from the controller by the same rules as refreshNames, not read from the widgets, so names
// appear here without the treatment of renameShownName.
QStringList RenameStudioView::rowTexts() const {
    QStringList texts;
    const QStringList ordered = renameNumberingOrder(m_controller.files());
    const std::optional<RenamePreview>& preview = m_controller.preview();
    const bool matches = preview && preview->entries.size() == ordered.size();
    for (qsizetype index = 0; index < std::min<qsizetype>(ordered.size(), listedFiles); ++index) {
        // The ellipsis stays when there is no preview or its entry count differs from the files.
        QString shown = QStringLiteral("…");
        if (matches) {
            const RenameEntry& entry = preview->entries[index];
            shown = entry.issue ? *entry.issue : entry.proposedName;
        }
        texts.append(QFileInfo(ordered[index]).fileName() + QStringLiteral(" → ") + shown);
    }
    return texts;
}

// Throws the rows away and builds them anew on each refresh, so nothing may hold on to a row
// widget between refreshes.
void RenameStudioView::refreshNames() {
    const QStringList ordered = renameNumberingOrder(m_controller.files());
    const std::optional<RenamePreview>& preview = m_controller.preview();
    // The i-th file in numbering order is the preview's i-th entry.
    const bool matches = preview && preview->entries.size() == ordered.size();
    auto* rows = static_cast<QVBoxLayout*>(m_rows->layout());
    emptyLayout(rows);
    const QFileIconProvider icons;
    // At most listedFiles rows are made, which bounds the cost of each refresh; the rest are only
    // counted in the line below.
    for (qsizetype index = 0; index < std::min<qsizetype>(ordered.size(), listedFiles); ++index) {
        auto* row = new QWidget;
        auto* layout = flushRow(row, 8);
        auto* icon = new QLabel;
        // A file renamed since it was chosen has no icon of its own any more.
        QIcon found = icons.icon(QFileInfo(ordered[index]));
        if (found.isNull())
            found = icons.icon(QAbstractFileIconProvider::File);
        icon->setPixmap(found.pixmap(18, 18));
        icon->setFixedSize(18, 18);
        layout->addWidget(icon, 0, Qt::AlignVCenter);
        auto* name = text(renameShownName(QFileInfo(ordered[index]).fileName()), 11, KitSystemColors::secondaryLabel());
        name->setMaxLines(1);
        // The old name is capped so that the new one, which has the stretch, gets the remaining
        // width.
        name->setMaximumWidth(260);
        layout->addWidget(name, 0, Qt::AlignVCenter);
        layout->addWidget(text(QStringLiteral("→"), 9, KitSystemColors::tertiaryLabel(), QFont::Bold), 0, Qt::AlignVCenter);
        KitText* shown = nullptr;
        if (!matches) {
            shown = text(QStringLiteral("…"), 12, KitSystemColors::tertiaryLabel());
        } else {
            const RenameEntry& entry = preview->entries[index];
            // An issue comes first: red, with its text in place of the name. An unchanged name is
            // grey, and only a name that really changes gets the accent.
            const AdaptiveColor& color = entry.issue ? KitSystemColors::red()
                                         : entry.proposedName == entry.originalName ? KitSystemColors::secondaryLabel()
                                                                                     : newNameColor();
            shown = text(entry.issue ? *entry.issue : renameShownName(entry.proposedName), 12, color, QFont::DemiBold);
        }
        shown->setMaxLines(1);
        layout->addWidget(shown, 1, Qt::AlignVCenter);
        auto* remove = new QToolButton;
        remove->setObjectName(QStringLiteral("removeFromBatch"));
        remove->setText(QStringLiteral("\u2715"));
        remove->setAutoRaise(true);
        remove->setToolTip(QStringLiteral("Leave this file out of the batch"));
        remove->setAccessibleName(QStringLiteral("Remove %1 from the batch").arg(QFileInfo(ordered[index]).fileName()));
        // Follows canStart, so a file cannot be taken out while the controller would refuse to
        // begin.
        remove->setEnabled(m_controller.canStart());
        // Copied for the click handler, which runs long after `ordered` is gone.
        const QString path = ordered[index];
        // Queued: the refresh that follows removes this very button.
        connect(remove, &QToolButton::clicked, this, [this, path] { m_controller.removeFiles({path}); }, Qt::QueuedConnection);
        layout->addWidget(remove, 0, Qt::AlignVCenter);
        rows->addWidget(row);
    }
    const qsizetype count = ordered.size();
    m_header->setText(count == 1 ? QStringLiteral("1 file") : QString::number(count) + QStringLiteral(" files"));
    m_more->setVisible(count > listedFiles);
    // With fewer files than listedFiles the difference is negative, but the label is hidden then
    // and moreText returns an empty string.
    m_more->setText(QStringLiteral("and %1 more").arg(count - listedFiles));
}

// Reads everything from the controller and may run at any time after construction. It ends by
// deciding whether the change it shows needs a new preview.
void RenameStudioView::refresh() {
    const BatchRenameController& controller = m_controller;
    // Receiving shelf files locks the buttons just as a running job does, but the spinner further
    // down shows for isBusy alone.
    const bool working = controller.isBusy() || controller.isReceivingShelfFiles();
    m_off->setVisible(!controller.isEnabled());
    const std::optional<RenameReceipt>& receipt = controller.receipt();
    // A receipt can be present with nothing open, for instance when each file has been put back.
    // The card is then hidden, though its texts are still brought up to date.
    m_recordCard->setVisible(receipt && receipt->hasOpenItems());
    if (receipt) {
        m_recordMessage->setText(receipt->summary());
        // Only a batch whose every file was renamed reads as done; one stopped part-way, or with a
        // file that failed or is to check, is a warning.
        const bool whole = receipt->isWholeRename();
        // Once an undo has begun, the hint speaks of the names that are still left to put back.
        m_recordHint->setText(receipt->hasRestoredItems()
                                  ? QStringLiteral("Undo again to put the other old names back, or keep the names as they are.")
                                  : QStringLiteral("Put the old names back, or keep the new ones."));
        m_recordMark->setText(whole ? QStringLiteral("✓") : QStringLiteral("!"));
        m_recordMark->setColor(whole ? KitSystemColors::green() : KitSystemColors::orange());
        m_recordCard->setStyleSheet(whole ? QStringLiteral("#renameRecordCard { background: rgba(52, 199, 89, 26); border-radius: 14px; }")
                                          : QStringLiteral("#renameRecordCard { background: rgba(255, 149, 0, 31); border-radius: 14px; }"));
    }
    m_undo->setEnabled(!working);
    m_keep->setEnabled(!working);

    m_drop->setEmpty(controller.files().isEmpty());
    m_drop->setEnabled(controller.isEnabled() && !working);
    refreshNames();

    m_editing->setVisible(!controller.files().isEmpty());
    const RenameOptions& options = controller.options();
    showFieldText(m_find, options.find);
    showFieldText(m_replacement, options.replacement);
    showFieldText(m_prefix, options.prefix);
    showFieldText(m_suffix, options.suffix);
    {
        // Without these, setValue and setChecked would fire the edit handlers, which write options
        // back to the controller in the middle of a refresh. The blocks end with the scope, so
        // later edits by the user get through.
        const QSignalBlocker quietStart(m_start);
        const QSignalBlocker quietDate(m_addDate);
        const QSignalBlocker quietExtensions(m_keepExtensions);
        // Clamped as a 64-bit value before it is narrowed: a start of 3000000000 shows as 999999
        // instead of wrapping in an int. With the signals blocked, the stored option keeps its own
        // value.
        m_start->setValue(int(std::clamp<qint64>(options.start, 0, 999999)));
        m_addDate->setChecked(options.addDate);
        m_keepExtensions->setChecked(options.preserveExtension);
    }
    m_numbering->setCurrentIndex(int(numberingChoices.indexOf(options.numbering)));
    // Four to six digits, set on the full page, have no chip.
    m_digits->setCurrentIndex(options.digits >= 1 && options.digits <= 3 ? int(options.digits - 1) : -1);
    m_numberDetails->setVisible(options.numbering != RenameNumbering::none);

    m_busy->setVisible(controller.isBusy());
    const std::optional<RenamePreview>& preview = controller.preview();
    // The first case that fits wins. The controller's message shows only without a preview, and
    // issues come before changes: with 3 changes and 1 issue the line reads "1 can't be renamed.
    // See the names in red."
    QString status;
    if (!preview)
        status = controller.message().value_or(QStringLiteral("Type above to see the new names."));
    else if (const qsizetype issues = preview->issueCount(); issues >= 1)
        status = QStringLiteral("%1 can't be renamed. See the names in red.").arg(issues);
    else if (preview->changeCount() == 0)
        status = QStringLiteral("No name changes yet.");
    else if (preview->changeCount() == 1)
        status = QStringLiteral("1 name changes.");
    else
        status = QStringLiteral("%1 names change.").arg(preview->changeCount());
    m_status->setText(status);
    const qsizetype changes = preview ? preview->changeCount() : 0;
    // The number appears from two changes on: 5 gives "Rename 5 Files", while 0 and 1 both give
    // "Rename".
    m_rename->setText(changes > 1 ? QStringLiteral("Rename %1 Files").arg(changes) : QStringLiteral("Rename"));
    // Asks the controller rather than counting changes here; the shortcut goes by this same
    // enabled state.
    m_rename->setEnabled(controller.canApply());

    // A change of the files or an option but the date asks for a new preview a moment later; files
    // that only followed a rename or its undo to their new names do not.
    const QString watched = watchedKey();
    if (watched != m_watched) {
        // The last section, so a QChar(1) inside a file name cannot be taken for the start of the
        // options.
        const QString options = watched.section(QChar(1), -1);
        // Both conditions are needed: if an option changed along with the followed names, the
        // preview is out of date all the same.
        const bool onlyFollowed = m_controller.filesFollowedRun() && options == m_watched.section(QChar(1), -1);
        // Stored even when no preview is asked for, so names that merely followed a rename do not
        // count as a change at the next refresh.
        m_watched = watched;
        if (!isClassic() && !onlyFollowed)
            schedulePreview();
    }
}

} // namespace talvorn::files
