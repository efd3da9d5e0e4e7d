/*
 * Shows what each screen reports and lets the user read again, filter the modes, copy one
 * display's details and export the snapshot as JSON. The widgets are built once; after that
 * refresh() redraws them from the controller's snapshot and from the view's own selection, search
 * text, desktop filter and export message. User actions either change one of those and call
 * refresh(), or ask the controller, whose changed signal leads to the same place. The mode list is
 * filled last, through a filter that depends on nothing but its arguments.
 */
#include "TALVORN/devices/devicepages/DisplayInventoryView.h"

#include "TALVORN/devices/devicepages/DevicePageColors.h"
#include "TALVORN/devices/devicepages/DevicePageLayout.h"
#include "TALVORN/devices/displays/DisplayInventoryController.h"
#include "TALVORN/devices/displays/DisplayInventoryReport.h"
#include "TALVORN/kit/DSChip.h"
#include "TALVORN/kit/DSStatusStrip.h"
#include "TALVORN/kit/EqualGrid.h"
#include "TALVORN/kit/KitBorderedButton.h"
#include "TALVORN/kit/KitFont.h"
#include "TALVORN/kit/KitLayouts.h"
#include "TALVORN/kit/KitSystemColors.h"
#include "TALVORN/kit/KitText.h"
#include "TALVORN/kit/SearchText.h"
#include "TALVORN/kit/V2Button.h"
#include "TALVORN/kit/V2Empty.h"
#include "TALVORN/kit/V3Card.h"

#include <QCheckBox>
#include <QDir>
#include <QFileDialog>
#include <QFontDatabase>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLineEdit>
#include <QMenu>
#include <QSaveFile>
#include <QStandardItemModel>
#include <QToolButton>
#include <QTreeView>

namespace talvorn {

namespace {

using DevicePageLayout::column;

// Stands in for a fact that the display did not report, so that its tile keeps its place in the
// grid.
const QString dash = QStringLiteral("—");

// The numbers are written without group separators, so 2560 is found by typing 2560. The labels
// and the search text share this form, which keeps what is shown and what is found the same.
QString sizeText(qint64 width, qint64 height) {
    return QStringLiteral("%1 × %2").arg(width).arg(height);
}

// A missing rate becomes words and not a zero. The words are part of the search text as well, so
// modes without a rate can be searched for.
QString rate(const DisplayModeRecord& mode) {
    return mode.refreshRate ? DisplayModeRecord::refreshLabel(*mode.refreshRate) : QStringLiteral("Not Reported");
}

// Asleep is tested before active, so a display that reports both reads as Asleep; Online is what
// remains when it is neither. An active built-in main display gives “Main  ·  Built-in  ·
// Active”.
QString badges(const DisplayInventoryRecord& record) {
    QStringList shown;
    if (record.main)
        shown.append(QStringLiteral("Main"));
    shown.append(record.builtIn ? QStringLiteral("Built-in") : QStringLiteral("External or Virtual"));
    shown.append(record.asleep ? QStringLiteral("Asleep") : record.active ? QStringLiteral("Active") : QStringLiteral("Online"));
    return shown.join(QStringLiteral("  ·  "));
}

} // namespace

// Texts left empty here are filled by refresh(), which touches nearly every widget made below. A
// new widget that refresh() uses must therefore exist before the call at the end.
DisplayInventoryView::DisplayInventoryView(Dependencies dependencies, QWidget* parent)
    : QWidget(parent), m_deps(std::move(dependencies)) {
    setObjectName(QStringLiteral("displayDetails"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(16);

    // The view has three exclusive states: off, on without a snapshot, and on with one. This
    // widget, m_empty and m_content stand for them in that order, and refresh() shows one at a
    // time.
    m_off = new V2Empty(QStringLiteral("display"),
                        QStringLiteral("Display details are off. Turn them on to read what your screens report."));
    m_off->setObjectName(QStringLiteral("detailsOff"));
    layout->addWidget(m_off);
    m_read = new V2Button(QStringLiteral("Read Screens"), std::nullopt, V2Button::Role::primary, DevicePageColors::accentFill);
    m_read->setObjectName(QStringLiteral("readScreens"));
    connect(m_read, &QAbstractButton::clicked, this, [this] { m_deps.displays.refresh(); });
    m_empty = new V2Empty(QStringLiteral("display"),
                          QStringLiteral("Read what your screens report: sizes, refresh rates and every mode. Nothing is changed."),
                          m_read);
    m_empty->setObjectName(QStringLiteral("detailsEmpty"));
    layout->addWidget(m_empty);

    m_content = column(16);
    // The cast holds because column() gives its widget a QVBoxLayout. It is needed because
    // layout() returns the base class, which has no addLayout().
    auto* body = static_cast<QVBoxLayout*>(m_content->layout());
    auto* header = new QHBoxLayout;
    header->setSpacing(8);
    // Left empty here: refresh() creates the chips once it knows which displays there are.
    m_chips = new QWidget;
    auto* chipRow = new QHBoxLayout(m_chips);
    chipRow->setContentsMargins(0, 0, 0, 0);
    chipRow->setSpacing(8);
    header->addWidget(m_chips);
    m_readTime = new KitText({}, KitFont::make(11, QFont::Normal), KitSystemColors::secondaryLabel());
    m_readTime->setObjectName(QStringLiteral("readTime"));
    header->addWidget(m_readTime);
    header->addStretch();
    m_readAgain = new KitBorderedButton(QStringLiteral("Read Again"), KitBorderedButton::Size::small);
    m_readAgain->setObjectName(QStringLiteral("readAgain"));
    connect(m_readAgain, &QAbstractButton::clicked, this, [this] { m_deps.displays.refresh(); });
    header->addWidget(m_readAgain);
    m_more = new QToolButton;
    m_more->setObjectName(QStringLiteral("detailsMenu"));
    m_more->setText(QStringLiteral("…"));
    m_more->setAccessibleName(QStringLiteral("More"));
    // The button has no action of its own, so a press opens the menu at once. The menu's entries
    // are added in refresh(), because one of them carries the selected display's name.
    m_more->setPopupMode(QToolButton::InstantPopup);
    m_menu = new QMenu(m_more);
    m_more->setMenu(m_menu);
    header->addWidget(m_more);
    body->addLayout(header);

    // The strip needs a button of its own, since a widget can sit in one parent at a time and the
    // header keeps the other.
    auto* staleAgain = new KitBorderedButton(QStringLiteral("Read Again"), KitBorderedButton::Size::small);
    connect(staleAgain, &QAbstractButton::clicked, this, [this] { m_deps.displays.refresh(); });
    m_stale = new DSStatusStrip(DSStatusStrip::Tone::warning, QStringLiteral("The screens changed since this was read."), staleAgain);
    m_stale->setObjectName(QStringLiteral("detailsStale"));
    body->addWidget(m_stale);
    m_message = new KitText({}, KitFont::make(12, QFont::Normal), KitSystemColors::secondaryLabel());
    m_message->setObjectName(QStringLiteral("detailsMessage"));
    body->addWidget(m_message);
    m_notes = new KitText({}, KitFont::make(11, QFont::Normal), KitSystemColors::secondaryLabel());
    body->addWidget(m_notes);

    auto* card = new V3Card(16);
    card->setObjectName(QStringLiteral("detailsCard"));
    QVBoxLayout* cardColumn = card->contentLayout();
    cardColumn->setSpacing(12);
    m_title = new KitText({}, KitFont::make(20, QFont::Bold, KitFont::Design::rounded), KitSystemColors::label());
    m_title->setObjectName(QStringLiteral("detailsTitle"));
    m_badges = new KitText({}, KitFont::make(11, QFont::DemiBold), DevicePageColors::accentMark);
    m_badges->setObjectName(QStringLiteral("detailsBadges"));
    cardColumn->addWidget(m_title);
    cardColumn->addWidget(m_badges);
    auto* facts = new QWidget;
    auto* grid = new EqualGrid(128, 12, 4, facts);
    // The order is a contract with the values array in refresh(), which fills these tiles by
    // position. Adding, removing or moving a label here needs the same change there, or facts
    // appear under the wrong caption.
    for (const char* label : {"Looks like", "Pixels", "Refresh", "Sharpness", "Up to", "Rotation", "Mirroring", "Display ID"}) {
        QWidget* tile = column(2);
        tile->layout()->setContentsMargins(10, 10, 10, 10);
        auto* value = new KitText({}, KitFont::make(15, QFont::DemiBold, KitFont::Design::rounded), KitSystemColors::label());
        value->setObjectName(QStringLiteral("fact:") + QString::fromUtf8(label));
        auto* caption = new KitText(QString::fromUtf8(label), KitFont::make(11, QFont::Normal), KitSystemColors::secondaryLabel());
        tile->layout()->addWidget(value);
        tile->layout()->addWidget(caption);
        grid->addWidget(tile);
        m_facts.append(std::pair<KitText*, KitText*>(value, caption));
    }
    cardColumn->addWidget(facts);
    auto* identityRow = new QHBoxLayout;
    identityRow->setSpacing(6);
    m_identityLabel = new KitText({}, KitFont::make(11, QFont::Normal), KitSystemColors::secondaryLabel());
    // The system's fixed-width face is given the pixel size of the kit's 12-point-style font, so
    // the identity lines up in scale with the kit text around it.
    QFont fixed = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    fixed.setPixelSize(KitFont::make(12, QFont::Normal).pixelSize());
    m_identity = new KitText({}, fixed, KitSystemColors::secondaryLabel());
    m_identity->setObjectName(QStringLiteral("detailsIdentity"));
    identityRow->addWidget(m_identityLabel);
    identityRow->addWidget(m_identity);
    identityRow->addStretch();
    auto* copy = new KitBorderedButton(QStringLiteral("Copy Details"), KitBorderedButton::Size::small);
    copy->setObjectName(QStringLiteral("detailsCopy"));
    connect(copy, &QAbstractButton::clicked, this, &DisplayInventoryView::copySelected);
    identityRow->addWidget(copy);
    cardColumn->addLayout(identityRow);
    m_displayNotes = new KitText({}, KitFont::make(11, QFont::Normal), KitSystemColors::secondaryLabel());
    cardColumn->addWidget(m_displayNotes);
    body->addWidget(card);

    auto* modesHeading = new QHBoxLayout;
    modesHeading->setSpacing(12);
    modesHeading->addWidget(new KitText(QStringLiteral("Modes"), KitFont::make(13, QFont::DemiBold), KitSystemColors::label()));
    m_count = new KitText({}, KitFont::make(11, QFont::Normal), KitSystemColors::secondaryLabel());
    m_count->setObjectName(QStringLiteral("modeCount"));
    modesHeading->addWidget(m_count);
    modesHeading->addStretch();
    m_desktopBox = new QCheckBox(QStringLiteral("Desktop sizes only"));
    m_desktopBox->setObjectName(QStringLiteral("desktopSizesOnly"));
    // Set before the signal is connected, so taking over the stored value does not call back into
    // a view that is still being built.
    m_desktopBox->setChecked(m_desktopOnly);
    connect(m_desktopBox, &QCheckBox::toggled, this, &DisplayInventoryView::setDesktopModesOnly);
    modesHeading->addWidget(m_desktopBox);
    m_search = new QLineEdit;
    m_search->setObjectName(QStringLiteral("modeSearch"));
    m_search->setPlaceholderText(QStringLiteral("Size or Hz"));
    m_search->setFixedWidth(160);
    m_search->setClearButtonEnabled(true);
    connect(m_search, &QLineEdit::textChanged, this, &DisplayInventoryView::setQuery);
    modesHeading->addWidget(m_search);
    body->addLayout(modesHeading);
    m_noMatch = new V2Empty(QStringLiteral("rectangle.dashed"), QStringLiteral("No mode matches."));
    m_noMatch->setObjectName(QStringLiteral("noModeMatches"));
    body->addWidget(m_noMatch);
    // The five columns are the tick, the working size, the pixel size, the refresh rate and the
    // scale. refreshModes() builds its rows in this same order.
    m_rows = new QStandardItemModel(0, 5, this);
    m_rows->setHorizontalHeaderLabels({QString(), QStringLiteral("Looks like"), QStringLiteral("Pixels"),
                                       QStringLiteral("Refresh"), QStringLiteral("Scale")});
    m_list = new QTreeView;
    m_list->setObjectName(QStringLiteral("modeList"));
    m_list->setModel(m_rows);
    m_list->setRootIsDecorated(false);
    // Lets the tree measure one row and use that height for the rest, which holds as long as the
    // cells stay single lines of text in one size.
    m_list->setUniformRowHeights(true);
    m_list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_list->setSelectionMode(QAbstractItemView::NoSelection);
    m_list->setMinimumHeight(220);
    m_list->header()->setSectionResizeMode(QHeaderView::ResizeToContents);
    body->addWidget(m_list);
    body->addWidget(new KitText(
        QStringLiteral("“Looks like” is the space you work in; “Pixels” is what's drawn and can differ when scaled. Change the "
                       "size on the Displays page. This list is for looking only."),
        KitFont::make(11, QFont::Normal), KitSystemColors::tertiaryLabel()));
    layout->addWidget(m_content);
    // Takes up the spare height, so that the sections stay at the top when the view is taller than
    // they are.
    layout->addStretch();

    // The signal covers later changes. The direct call after it shows the state the controller
    // already has, which may include a snapshot read before this view was made.
    connect(&m_deps.displays, &DisplayInventoryController::changed, this, &DisplayInventoryView::refresh);
    refresh();
}

DisplayInventoryView::~DisplayInventoryView() = default;

// Joins the three texts with spaces. A mode of 1920 × 1080 drawn at 3840 × 2160 gives “1920 × 1080
// 3840 × 2160 ” and then its rate, so a search can hit either size or the rate.
QString DisplayInventoryView::searchText(const DisplayModeRecord& mode) {
    return sizeText(mode.width, mode.height) + QLatin1Char(' ') + sizeText(mode.pixelWidth, mode.pixelHeight) + QLatin1Char(' ')
        + rate(mode);
}

// Keeps the modes that pass both tests, in the order they came. The result may be empty, which the
// caller shows as a notice instead of a list.
QList<DisplayModeRecord> DisplayInventoryView::visibleModes(const QList<DisplayModeRecord>& modes, bool desktopOnly,
                                                            const QString& query) {
    // The query is folded once, and each mode's text is folded the same way below; comparing a
    // folded text with a raw one would miss matches.
    const QString wanted = compatibilityFolded(query);
    QList<DisplayModeRecord> visible;
    for (const DisplayModeRecord& mode : modes) {
        if (desktopOnly && !mode.desktopUsable)
            continue;
        // An empty query lets each mode through without building its search text.
        if (!query.isEmpty() && !compatibilityFolded(searchText(mode)).contains(wanted))
            continue;
        visible.append(mode);
    }
    return visible;
}

// Turns the age into the largest whole unit, rounding down: 59 seconds is “just now”, 90 seconds
// “1 minute”, 3599 seconds “59 minutes” and 86400 seconds “1 day”. The current time is a
// parameter, so the result follows from the arguments alone.
QString DisplayInventoryView::readTime(const QDateTime& capturedAt, const QDateTime& now) {
    // A clock set back after the read would give a negative age; it counts as zero and reads “just
    // now”.
    const qint64 seconds = std::max<qint64>(0, capturedAt.secsTo(now));
    const auto unit = [](qint64 count, const char* one, const char* many) {
        return QStringLiteral("Read %1 %2 ago").arg(count).arg(QString::fromLatin1(count == 1 ? one : many));
    };
    if (seconds < 60)
        return QStringLiteral("Read just now");
    if (seconds < 3600)
        return unit(seconds / 60, "minute", "minutes");
    if (seconds < 86400)
        return unit(seconds / 3600, "hour", "hours");
    return unit(seconds / 86400, "day", "days");
}

// Nothing comes back without a snapshot or when it lists no display. A chosen display that is
// missing from the snapshot falls back to the first one, while m_selection keeps its ID, so the
// choice takes effect again if that display returns. The record is a copy and does not depend on
// the snapshot staying in place.
std::optional<DisplayInventoryRecord> DisplayInventoryView::selectedDisplay() const {
    const std::optional<DisplayInventorySnapshot>& snapshot = m_deps.displays.snapshot();
    if (!snapshot || snapshot->displays.isEmpty())
        return std::nullopt;
    if (m_selection)
        if (const DisplayInventoryRecord* chosen = snapshot->display(*m_selection))
            return *chosen;
    return snapshot->displays.front();
}

// An ID that is not in the snapshot is accepted too; selectedDisplay() then settles on the first
// display.
void DisplayInventoryView::select(quint32 displayID) {
    m_selection = displayID;
    refresh();
}

// Reached both from the search field and from direct calls. The comparison at the top ends the
// loop between the two: setText() below emits textChanged, which comes back here with the query
// already stored and returns.
void DisplayInventoryView::setQuery(const QString& query) {
    if (m_query == query)
        return;
    m_query = query;
    if (m_search->text() != query)
        m_search->setText(query);
    refresh();
}

// The same arrangement as setQuery(): the value is stored before the box is set, so the box's
// toggled signal finds nothing left to change.
void DisplayInventoryView::setDesktopModesOnly(bool only) {
    if (m_desktopOnly == only)
        return;
    m_desktopOnly = only;
    m_desktopBox->setChecked(only);
    refresh();
}

// Copies the display that is on show, including the first one when none was chosen. Without a
// display it does nothing.
void DisplayInventoryView::copySelected() {
    if (const std::optional<DisplayInventoryRecord> record = selectedDisplay())
        m_deps.displays.copyDetails(*record, m_deps.copyText);
}

void DisplayInventoryView::exportSnapshot() {
    // There are two layers to tell apart: an empty optional means there is nothing to export and
    // ends quietly, while an error inside it is put into words for the user. The bytes are taken
    // before the dialog opens, so a new reading made meanwhile does not change what is written.
    const std::optional<std::expected<QByteArray, DisplayInventoryError>> data = m_deps.displays.exportData();
    if (!data)
        return;
    if (!*data) {
        m_exportMessage = QStringLiteral("The display snapshot could not be prepared. ") + data->error().message();
        refresh();
        return;
    }
    // Drops the outcome of an earlier export. The label still shows it until the next refresh(),
    // which is why a cancelled dialog refreshes as well.
    m_exportMessage.reset();
    // The supplied chooser takes the place of the file dialog where there is one. From either, an
    // empty path means cancelled.
    const QString path = m_deps.chooseExportPath
                             ? m_deps.chooseExportPath()
                             : QFileDialog::getSaveFileName(this, QStringLiteral("Export Display Snapshot"),
                                                            QDir::home().filePath(QString(DisplayInventoryReport::proposedName)),
                                                            QStringLiteral("JSON (*.json)"));
    if (path.isEmpty()) {
        refresh();
        return;
    }
    // Written whole or not at all: a failed save leaves any earlier file as it was.
    QSaveFile file(path);
    // The tests run in this order and stop at the first failure, so commit() puts the file in
    // place only after the full number of bytes was accepted.
    if (!file.open(QIODevice::WriteOnly) || file.write(**data) != (*data)->size() || !file.commit())
        m_exportMessage = QStringLiteral("Export failed. ") + file.errorString();
    else
        m_exportMessage = QStringLiteral("Display snapshot exported.");
    refresh();
}

// Redraws the whole view from the present state and may be called at any time. It returns early
// where there is nothing to show, leaving the hidden widgets as they were.
void DisplayInventoryView::refresh() {
    DisplayInventoryController& displays = m_deps.displays;
    const bool on = displays.isEnabled();
    // Runs once, on the change from on to off, and forgets what belonged to the old reading; the
    // desktop filter is kept. The query is cleared before the field, because clearing the field
    // emits textChanged: setQuery() then sees equal texts and returns, where otherwise it would
    // start a second refresh() inside this one.
    if (!on && m_wasEnabled) {
        m_selection.reset();
        m_exportMessage.reset();
        m_query.clear();
        m_search->clear();
    }
    m_wasEnabled = on;
    const std::optional<DisplayInventorySnapshot>& snapshot = displays.snapshot();
    m_off->setVisible(!on);
    m_empty->setVisible(on && !snapshot);
    m_read->setEnabled(!displays.isReading());
    m_content->setVisible(on && snapshot);
    if (!on || !snapshot)
        return;

    // Header: one chip per display where there are several, else when the screens were read.
    const std::optional<DisplayInventoryRecord> selected = selectedDisplay();
    QList<quint32> ids;
    for (const DisplayInventoryRecord& record : snapshot->displays)
        ids.append(record.displayID);
    const bool several = snapshot->displays.size() > 1;
    // Chips are rebuilt when the displays or their order change, and not on each refresh. A click
    // on a chip comes back here through select() with the same IDs, so the chip that is still
    // sending its signal is not removed.
    if (ids != m_chipIDs) {
        m_chipIDs = ids;
        QLayout* chipRow = m_chips->layout();
        emptyLayout(chipRow);
        for (const DisplayInventoryRecord& record : snapshot->displays) {
            auto* chip = new DSChip(record.name, record.builtIn ? QStringLiteral("laptopcomputer") : QStringLiteral("display"), false);
            chip->setObjectName(QStringLiteral("displayChip-%1").arg(record.displayID));
            // The ID is copied for the lambda, as the record is a reference into a snapshot that a
            // later reading may replace.
            const quint32 id = record.displayID;
            connect(chip, &QAbstractButton::clicked, this, [this, id] { select(id); });
            chipRow->addWidget(chip);
        }
    }
    // Chips were added in snapshot order, so the chip at position i belongs to ids[i]. The mark
    // follows the display really shown, so with no choice made the first chip is marked.
    for (int i = 0; i < m_chips->layout()->count(); ++i)
        if (auto* chip = dynamic_cast<DSChip*>(m_chips->layout()->itemAt(i)->widget()))
            chip->setSelected(selected && ids.value(i) == selected->displayID);
    // The chips and the reading time share the header's place: two or more displays show chips,
    // one display shows the time.
    m_chips->setVisible(several);
    m_readTime->setVisible(!several);
    m_readTime->setText(readTime(snapshot->capturedAt, QDateTime::currentDateTimeUtc()));
    m_readAgain->setEnabled(!displays.isReading());
    m_more->setEnabled(!displays.isReading());
    m_menu->clear();
    connect(m_menu->addAction(QStringLiteral("Export Snapshot…")), &QAction::triggered, this, &DisplayInventoryView::exportSnapshot);
    // The entry names the selected display, so it is made anew on each refresh to follow the
    // selection.
    if (selected)
        connect(m_menu->addAction(QStringLiteral("Copy Details of ") + selected->name), &QAction::triggered, this,
                &DisplayInventoryView::copySelected);
    m_menu->addSeparator();
    connect(m_menu->addAction(QStringLiteral("Clear")), &QAction::triggered, this, [this] { m_deps.displays.clear(); });

    m_stale->setVisible(displays.isStale());
    // An export outcome goes before the controller's message and stays until the next export or
    // until the module is turned off.
    const std::optional<QString> message = m_exportMessage ? m_exportMessage : displays.message();
    m_message->setVisible(message.has_value());
    m_message->setText(message.value_or(QString()));
    m_notes->setVisible(!snapshot->issues.isEmpty());
    m_notes->setText(snapshot->issues.join(QLatin1Char('\n')));

    if (!selected)
        return;
    const DisplayInventoryRecord& record = *selected;
    m_title->setText(record.name);
    m_badges->setText(badges(record));
    const std::optional<DisplayModeRecord>& current = record.currentMode;
    const QLocale locale;
    // In the order of the labels in the constructor. Missing values become a dash; a scale of 2
    // reads “2×” and a rotation of 90 reads “90°”. For mirroring, a named source display comes
    // first, then membership of a set without a source, and otherwise Off.
    const QString values[] = {
        record.desktopSizeLabel(),
        current ? sizeText(current->pixelWidth, current->pixelHeight) : dash,
        current ? rate(*current) : dash,
        record.backingScale ? locale.toString(*record.backingScale) + QStringLiteral("×") : dash,
        record.maximumFramesPerSecond ? QStringLiteral("%1 fps").arg(*record.maximumFramesPerSecond) : dash,
        record.rotation ? locale.toString(*record.rotation) + QStringLiteral("°") : dash,
        record.mirrorsDisplayID ? QStringLiteral("Of display %1").arg(*record.mirrorsDisplayID)
        : record.mirrorSet      ? QStringLiteral("Main of a set")
                                : QStringLiteral("Off"),
        QString::number(record.displayID),
    };
    // The loop is bounded by the tiles and not by the array, so the array must hold at least as
    // many values as there are tiles; both have eight.
    for (int i = 0; i < m_facts.size(); ++i)
        m_facts[i].first->setText(values[i]);
    // The caption tells whether the display itself reported a stable identity or the one shown is
    // a session identity.
    m_identityLabel->setText(record.stableIdentityReported ? QStringLiteral("Identity") : QStringLiteral("Session identity"));
    m_identity->setText(record.identity);
    m_displayNotes->setVisible(!record.issues.isEmpty());
    m_displayNotes->setText(record.issues.join(QLatin1Char('\n')));
    refreshModes(record);
}

// Filters the display's modes and refills the list from nothing, so it serves a new display, a new
// query and a changed filter alike.
void DisplayInventoryView::refreshModes(const DisplayInventoryRecord& record) {
    const QList<DisplayModeRecord> visible = visibleModes(record.modes, m_desktopOnly, m_query);
    // Counts what passed against what the display reported: 12 matches among 40 modes read “12 of
    // 40”.
    m_count->setText(QStringLiteral("%1 of %2").arg(visible.size()).arg(record.modes.size()));
    m_noMatch->setVisible(visible.isEmpty());
    m_list->setVisible(!visible.isEmpty());
    const QString currentID = record.currentMode ? record.currentMode->id() : QString();
    // Removes the rows alone; the model's clear() would take the column headings with them.
    m_rows->removeRows(0, m_rows->rowCount());
    for (const DisplayModeRecord& mode : visible) {
        // Compared by id, as the current mode is held as a record of its own beside the list. If
        // the filters hide that mode, no row carries the tick.
        const bool isCurrent = mode.id() == currentID;
        // One item per column, in the order of the headings. They are owned by nobody until
        // appendRow() below hands them to the model.
        QList<QStandardItem*> row{new QStandardItem(isCurrent ? QStringLiteral("✓") : QString()),
                                  new QStandardItem(sizeText(mode.width, mode.height)),
                                  new QStandardItem(sizeText(mode.pixelWidth, mode.pixelHeight)), new QStandardItem(rate(mode)),
                                  new QStandardItem(mode.desktopUsable ? mode.scaleLabel()
                                                                       : mode.scaleLabel() + QStringLiteral(" · Not for the desktop"))};
        if (isCurrent) {
            // The item's font is changed as a copy and set back, since font() returns a value. The
            // bold applies to the working size, beside the tick.
            QFont bold = row[1]->font();
            bold.setBold(true);
            row[1]->setFont(bold);
        }
        row[0]->setData(mode.id(), Qt::UserRole);
        m_rows->appendRow(row);
    }
}

} // namespace talvorn
