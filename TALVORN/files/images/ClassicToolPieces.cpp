/*
 * Builds the shared widgets of the classic tool pages and refreshes them from plain values. The
 * free functions make single pieces, mostly without a parent, so the layout or widget they are
 * added to takes them over. `Frame` and `ExportGroup` assemble larger parts in their build methods
 * and keep pointers to the widgets that change, which their `show` then fills; building therefore
 * has to come before showing. Nothing here holds a tool's state: pages pass callbacks, and in
 * places references to their own variables, which must outlive the connections made here.
 */
#include "TALVORN/files/images/ClassicToolPieces.h"

#include "TALVORN/files/archives/ArchiveSelectableText.h"
#include "TALVORN/files/studio/StudioKit.h"
#include "TALVORN/files/studio/StudioLayouts.h"
#include "TALVORN/kit/FolderPanel.h"
#include "TALVORN/kit/KitBorderedButton.h"
#include "TALVORN/kit/KitFont.h"
#include "TALVORN/kit/KitText.h"
#include "TALVORN/kit/SymbolTile.h"

#include <QFileDialog>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QShortcut>
#include <QTableWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace talvorn::ClassicToolPieces {

const QFont& headlineFont()
{
    // Made on the first call, not at program start, because a QFont needs the application object
    // to exist. The other two fonts follow the same rule.
    static const QFont font = KitFont::make(13, QFont::DemiBold);
    return font;
}

const QFont& calloutFont()
{
    static const QFont font = KitFont::make(12, QFont::Normal);
    return font;
}

const QFont& captionFont()
{
    static const QFont font = KitFont::make(11, QFont::Normal);
    return font;
}

KitText* text(const QString& value, const QFont& font, const AdaptiveColor& color)
{
    return new KitText(value, font, color);
}

KitText* caption(const QString& value)
{
    return text(value, captionFont(), KitSystemColors::secondaryLabel());
}

QWidget* titled(const QString& symbol, const QString& title)
{
    auto* row = new QWidget;
    auto* layout = flushRow(row);
    layout->addWidget(new SymbolTile(symbol, 13, KitSystemColors::secondaryLabel(), QSizeF(18, 18)));
    layout->addWidget(text(title, headlineFont()), 1);
    return row;
}

QWidget* placeholder(const QString& symbol, const QString& title, const QString& description)
{
    auto* block = new QWidget;
    block->setMinimumHeight(150);
    auto* column = new QVBoxLayout(block);
    // Centred between stretches rather than by the layout's alignment, which sizes the column by its
    // one-line hint: a description that wraps (a narrow sheet, the desktop's larger text) lost its
    // second line.
    column->addStretch(1);
    column->addWidget(new SymbolTile(symbol, 28, KitSystemColors::secondaryLabel(), QSizeF(36, 36)), 0, Qt::AlignHCenter);
    KitText* heading = text(title, headlineFont());
    heading->setAlignment(Qt::AlignHCenter);
    heading->setHeading(true);
    KitText* body = text(description, calloutFont(), KitSystemColors::secondaryLabel());
    body->setAlignment(Qt::AlignHCenter);
    column->addWidget(heading);
    column->addWidget(body);
    column->addStretch(1);
    return block;
}

QString grouped(qint64 value)
{
    return QLocale().toString(value);
}

QPixmap pixmapOf(const QByteArray& png)
{
    QPixmap pixmap;
    // Empty or undecodable bytes leave the pixmap null, and it is returned that way.
    pixmap.loadFromData(png, "PNG");
    return pixmap;
}

QString progressLine(const QString& phase, qint64 completed, qint64 total)
{
    // A total of zero or less counts as unknown and drops the numbers. The counts are written
    // without the locale's grouping, unlike in `grouped`: 1200 stays "1200".
    if (total > 0)
        return phase + QStringLiteral(" · ") + QString::number(completed) + QStringLiteral(" of ") + QString::number(total);
    return phase + QStringLiteral("…");
}

std::optional<QString> chooseOutputFolder(QWidget* parent, const QString& explanation)
{
    return FolderPanel{explanation, QStringLiteral("Choose Destination")}.choose(parent);
}

QStringList chooseFiles(QWidget* parent, const QString& title, const QString& filter, const QString& explanation)
{
    QFileDialog panel(parent, title, QString(), filter);
    panel.setFileMode(QFileDialog::ExistingFiles);
    panel.setLabelText(QFileDialog::Accept, title);
    // Replaces the window title given to the constructor, which leaves `title` as the accept
    // button's label.
    panel.setWindowTitle(explanation);
    if (panel.exec() != QDialog::Accepted)
        return {};
    return panel.selectedFiles();
}

QToolButton* disclosure(const QString& title)
{
    auto* toggle = new QToolButton;
    toggle->setText(title);
    toggle->setCheckable(true);
    toggle->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    toggle->setArrowType(Qt::RightArrow);
    toggle->setAutoRaise(true);
    toggle->setAccessibleName(title);
    // Tied to the toggled signal and not to clicks, so the arrow also turns when code calls
    // `setChecked`, as `openDisclosure` does.
    QObject::connect(toggle, &QToolButton::toggled, toggle,
                     [toggle](bool open) { toggle->setArrowType(open ? Qt::DownArrow : Qt::RightArrow); });
    return toggle;
}

void openDisclosure(QToolButton* toggle, QWidget* part, bool open)
{
    toggle->setChecked(open);
    // Set directly as well, because `setChecked` emits nothing when the toggle already has that
    // state, and the part could then be out of step with it.
    part->setVisible(open);
}

QString shownText(const QWidget* page)
{
    QStringList lines;
    for (const KitText* shown : page->findChildren<KitText*>()) {
        // Asks whether the text would be visible if the page were, so this also works on a page
        // not yet on screen, while texts inside a hidden section are left out.
        if (shown->isVisibleTo(page) && !shown->text().isEmpty())
            lines.append(shown->text());
    }
    for (const ArchiveSelectableText* shown : page->findChildren<ArchiveSelectableText*>()) {
        if (shown->isVisibleTo(page) && !shown->text().isEmpty())
            lines.append(shown->text());
    }
    return lines.join(QLatin1Char('\n'));
}

QWidget* addDisclosedNotes(QVBoxLayout* on, QToolButton*& toggle, const QString& title, const QStringList& lines,
                           int spacing)
{
    toggle = disclosure(title);
    on->addWidget(toggle, 0, Qt::AlignLeft);
    auto* part = new QWidget;
    auto* column = new QVBoxLayout(part);
    column->setContentsMargins(0, 8, 0, 0);
    if (spacing >= 0)
        column->setSpacing(spacing);
    for (const QString& line : lines)
        column->addWidget(caption(line));
    // The toggle starts unchecked and has emitted nothing yet, so the part must be hidden by hand
    // to match it.
    part->hide();
    on->addWidget(part);
    QObject::connect(toggle, &QToolButton::toggled, part, &QWidget::setVisible);
    return part;
}

QLineEdit* searchField(QWidget* page, const QString& placeholder, const QString& accessibleName, QString& query,
                       const std::function<void()>& changed)
{
    auto* field = new QLineEdit;
    field->setPlaceholderText(placeholder);
    field->setAccessibleName(accessibleName);
    field->setClearButtonEnabled(true);
    // `query` is captured by reference and has to live as long as the page and field do. It is
    // stored before `changed` runs, so the callback can read the new text from it. The signal also
    // comes when code sets the field's text, not just on typing.
    QObject::connect(field, &QLineEdit::textChanged, page, [&query, changed](const QString& typed) {
        query = typed;
        changed();
    });
    return field;
}

QTableWidget* listTable(const QStringList& headers, int stretch, int minimumHeight)
{
    auto* table = new QTableWidget(0, int(headers.size()));
    table->setHorizontalHeaderLabels(headers);
    // `stretch` is a column index counted from zero and must be below the number of headers; the
    // columns already exist here because the constructor made them.
    table->horizontalHeader()->setSectionResizeMode(stretch, QHeaderView::Stretch);
    table->verticalHeader()->hide();
    table->setSelectionBehavior(QAbstractItemView::SelectRows);
    table->setSelectionMode(QAbstractItemView::SingleSelection);
    table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table->setMinimumHeight(minimumHeight);
    return table;
}

void followSelection(QWidget* page, QTableWidget* table, const bool& refreshing, std::optional<QUuid>& selection,
                     const std::function<void()>& changed)
{
    // `refreshing` and `selection` are captured by reference, so both must outlive the connection.
    // A copy of `refreshing` would keep the value it had when the page was built and never hold
    // back a refill.
    QObject::connect(table, &QTableWidget::itemSelectionChanged, page, [table, &refreshing, &selection, changed] {
        if (refreshing)
            return;
        const QList<QTableWidgetItem*> chosen = table->selectedItems();
        // When the selection is emptied the old id is kept, yet `changed` still runs. The id is
        // read from whichever selected item comes first, so every item of a row should carry it
        // under `Qt::UserRole`; one without it gives a null id.
        if (!chosen.isEmpty())
            selection = chosen.first()->data(Qt::UserRole).toUuid();
        changed();
    });
}

void selectRow(QTableWidget* table, int row)
{
    // Either branch can emit `itemSelectionChanged`, so a page restoring its row after a refill
    // keeps its `refreshing` flag true around this call, or `followSelection` takes it for the
    // user's choice.
    if (row >= 0)
        table->selectRow(row);
    else
        table->clearSelection();
}

QLabel* thumbnail(int width, int height)
{
    auto* picture = new QLabel;
    picture->setMinimumSize(width, height);
    picture->setAlignment(Qt::AlignCenter);
    return picture;
}

void addInputsBar(QVBoxLayout* on, KitBorderedButton* choose, KitBorderedButton* clear)
{
    auto* bar = new QHBoxLayout;
    bar->addWidget(choose);
    bar->addStretch(1);
    bar->addWidget(clear);
    on->addLayout(bar);
}

KitText* addPrepareRow(QVBoxLayout* on, QWidget* page, KitBorderedButton* prepare, const std::function<void()>& prepareByKey)
{
    auto* row = new QHBoxLayout;
    row->addWidget(prepare);
    KitText* summary = caption(QString());
    row->addWidget(summary, 1);
    on->addLayout(row);
    // Qt gives the main Return key and the keypad's Enter separate codes, hence two shortcuts.
    // They do not look at whether `prepare` is enabled, so `prepareByKey` has to check that
    // itself. The button's own click is left for the page to connect.
    for (int key : {Qt::Key_Return, Qt::Key_Enter}) {
        auto* prepareKey = new QShortcut(QKeySequence(Qt::CTRL | key), page);
        QObject::connect(prepareKey, &QShortcut::activated, page, prepareByKey);
    }
    return summary;
}

QHBoxLayout* outputActions(Buttons& buttons, QObject* context, const QString& revealTitle,
                           const std::function<void()>& reveal, const std::function<void()>& copy,
                           const std::function<QWidget*()>& addToShelf)
{
    auto* row = new QHBoxLayout;
    KitBorderedButton* revealButton = buttons.make(revealTitle);
    KitBorderedButton* copyButton = buttons.make(QStringLiteral("Copy Output Path"));
    row->addWidget(revealButton);
    row->addWidget(copyButton);
    // Two checks, as calling an empty `std::function` throws, and a callback that is there may
    // still return no button.
    if (addToShelf)
        if (QWidget* add = addToShelf())
            row->addWidget(add);
    row->addStretch(1);
    // With `context` as the receiver, both connections end when it is destroyed, so the callbacks
    // cannot run on a page that is gone.
    QObject::connect(revealButton, &KitBorderedButton::clicked, context, reveal);
    QObject::connect(copyButton, &KitBorderedButton::clicked, context, copy);
    return row;
}

KitBorderedButton* Buttons::make(const QString& title)
{
    auto* button = new KitBorderedButton(title);
    button->setAccessibleName(title);
    // The list holds plain pointers and nothing removes them, so the buttons must live as long as
    // `find` may be called.
    m_buttons.append(button);
    return button;
}

KitBorderedButton* Buttons::find(const QString& title) const
{
    for (KitBorderedButton* candidate : m_buttons) {
        // Compares the accessible name set in `make`, not the text shown. If two buttons share a
        // title, the one made first is returned.
        if (candidate->accessibleName() == title)
            return candidate;
    }
    return nullptr;
}

QWidget* Frame::buildCleanup(const QString& title, const QString& sentence, ArchiveSelectableText* path,
                             KitBorderedButton* keep, int spacing)
{
    cleanup = new QWidget;
    auto* column = new QVBoxLayout(cleanup);
    if (spacing >= 0)
        column->setSpacing(spacing);
    column->addWidget(titled(QStringLiteral("exclamationmark.triangle"), title));
    column->addWidget(text(sentence));
    // Kept so that `show` can fill in the path; the notice is not hidden here, that too is left to
    // `show`.
    cleanupPath = path;
    column->addWidget(cleanupPath);
    column->addWidget(keep, 0, Qt::AlignLeft);
    return cleanup;
}

QWidget* Frame::buildBusy(QWidget* page, KitBorderedButton* cancelButton, const std::function<void()>& cancelJob,
                          QWidget* spinner)
{
    busyRow = new QWidget;
    auto* busy = flushColumn(busyRow);
    auto* line = new QHBoxLayout;
    if (spinner)
        line->addWidget(spinner);
    progress = text(QString());
    line->addWidget(progress, 1);
    cancel = cancelButton;
    line->addWidget(cancel);
    busy->addLayout(line);
    progressItem = caption(QString());
    progressItem->setMaxLines(2);
    busy->addWidget(progressItem);
    QObject::connect(cancel, &KitBorderedButton::clicked, page, cancelJob);
    // The shortcut belongs to the page and not to the busy row, so it can fire while no job runs,
    // or again after Cancel was pressed. `cancelJob` has to cope with both.
    auto* cancelKey = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_Period), page);
    QObject::connect(cancelKey, &QShortcut::activated, page, cancelJob);
    return busyRow;
}

QWidget* Frame::buildOff(const QString& symbol, const QString& title, const QString& description,
                         KitBorderedButton* enable, const std::function<void()>& enableModule)
{
    off = new QWidget;
    auto* column = new QVBoxLayout(off);
    column->addWidget(placeholder(symbol, title, description));
    // Without a button the placeholder stands alone, and `enableModule` is not used.
    if (enable) {
        column->addWidget(enable, 0, Qt::AlignHCenter);
        QObject::connect(enable, &KitBorderedButton::clicked, off, enableModule);
    }
    return off;
}

QVBoxLayout* Frame::buildOn(QVBoxLayout* column)
{
    on = new QWidget;
    auto* onColumn = flushColumn(on, 16);
    column->addWidget(on);
    // The stretch follows `on` in the page's column and takes the spare height, which keeps the
    // tool's parts at the top. The column returned is the inner one, so what the page adds to it
    // appears and disappears with `on`.
    column->addStretch(1);
    return onColumn;
}

// Uses every widget pointer without a check, so all four build methods must have run first. The
// notice and the busy row are set whatever `enabled` says; just the `off` and `on` pages depend on
// it, and exactly one of them is set visible.
void Frame::show(const FrameState& state) const
{
    cleanup->setVisible(state.cleanupIssue.has_value());
    cleanupPath->setText(state.cleanupIssue.value_or(QString()));
    busyRow->setVisible(state.busy);
    progress->setText(state.progress);
    progressItem->setText(state.item);
    cancel->setText(state.cancelling ? QStringLiteral("Cancelling…") : QStringLiteral("Cancel"));
    // Disabled once a cancel is asked for, so the button cannot ask twice; the next state that is
    // not cancelling restores both its text and its use.
    cancel->setEnabled(!state.cancelling);
    for (const auto& [label, text] : state.sentences)
        showSentence(label, text);
    off->setVisible(!state.enabled);
    on->setVisible(state.enabled);
}

QWidget* ExportGroup::build(Buttons& buttons, const QString& nameTitle, const QString& exportTitle, const QString& note,
                            int spacing)
{
    group = new QWidget;
    auto* column = flushColumn(group);
    if (spacing >= 0)
        column->setSpacing(spacing);
    auto* destinationRow = new QHBoxLayout;
    // Both buttons come from `buttons`, so the page can find them by title later; no signal is
    // connected here.
    choose = buttons.make(QStringLiteral("Choose Destination…"));
    destinationRow->addWidget(choose);
    destination = new ArchiveSelectableText(calloutFont(), KitSystemColors::secondaryLabel());
    destinationRow->addWidget(destination, 1);
    column->addLayout(destinationRow);
    auto* nameRow = new QHBoxLayout;
    name = new QLineEdit;
    name->setPlaceholderText(nameTitle);
    name->setAccessibleName(nameTitle);
    nameRow->addWidget(name, 1);
    exportButton = buttons.make(exportTitle);
    nameRow->addWidget(exportButton);
    column->addLayout(nameRow);
    nameIssue = text(QString(), calloutFont(), KitSystemColors::orange());
    column->addWidget(nameIssue);
    planned = caption(QString());
    column->addWidget(planned);
    column->addWidget(caption(note));
    return group;
}

// The header's template reduces a controller to these plain values, so the widget classes need
// only be declared there and their use stays in this file.
void ExportGroup::showValues(const std::optional<QString>& destinationPath, const QString& outputName,
                             const std::optional<QString>& issue, const std::optional<QString>& plannedPath,
                             bool canExport, bool enabled) const
{
    // Disabling the group also disables everything in it. With `enabled` false and `canExport`
    // true the export button stays grey, and becomes usable once the group is enabled again.
    group->setEnabled(enabled);
    destination->setText(destinationPath.value_or(QStringLiteral("No destination selected")));
    showFieldText(name, outputName);
    nameIssue->setText(issue.value_or(QString()));
    // Hidden and not just emptied, so that a valid name leaves no blank line in the column; the
    // planned path below is treated the same way.
    nameIssue->setVisible(issue.has_value());
    planned->setText(plannedPath ? QStringLiteral("New output: ") + *plannedPath : QString());
    planned->setVisible(plannedPath.has_value());
    exportButton->setEnabled(canExport);
}

void showSentence(ArchiveSelectableText* label, const std::optional<QString>& text)
{
    // The text is cleared along with hiding the label, so no old sentence is left in it.
    label->setText(text.value_or(QString()));
    label->setVisible(text.has_value());
}

} // namespace talvorn::ClassicToolPieces
