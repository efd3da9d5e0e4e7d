/*
 * Builds the uninstall page from the controller's state and sends the user's choices back to it.
 * Each changed signal runs refresh, which empties the dynamic and lower areas and fills them again
 * with a notice, a progress row or the result of a scan, or else shows the picker. A picked path
 * goes to the controller's scan, a ticked place to setSelected, and a review made from those
 * places opens as a sheet. The picker's frame is built once in the constructor, while
 * refreshPicker remakes its tiles. Widgets made by a refresh last just until the next one, so
 * pointers to them must not be kept.
 */
#include "TALVORN/apps/uninstaller/UninstallView.h"

#include "TALVORN/apps/uninstaller/UninstallCandidateRow.h"
#include "TALVORN/apps/uninstaller/UninstallController.h"
#include "TALVORN/apps/uninstaller/UninstallPickTile.h"
#include "TALVORN/apps/uninstaller/UninstallReviewView.h"
#include "TALVORN/kit/DSFlow.h"
#include "TALVORN/kit/DSStatusStrip.h"
#include "TALVORN/kit/FileByteCount.h"
#include "TALVORN/kit/KitFont.h"
#include "TALVORN/kit/KitSystemColors.h"
#include "TALVORN/kit/KitText.h"
#include "TALVORN/kit/V2Empty.h"
#include "TALVORN/kit/V3Card.h"
#include "TALVORN/kit/V3IconButton.h"
#include "TALVORN/kit/V3List.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

namespace talvorn {

namespace {

using Phase = UninstallController::Phase;

QFont small() { return KitFont::make(12, QFont::Normal); }
QFont caption() { return KitFont::make(11, QFont::Normal); }

// Makes texts comparable without regard to case or accents. Compatibility decomposition splits an
// accented letter into its base and a combining mark, the loop drops the marks, and case folding
// comes last: "É" becomes "E" plus a mark, then "E", then "e". Query and app name must both pass
// through here, or a plain query would miss an accented name.
QString folded(const QString& text) {
    const QString decomposed = text.normalized(QString::NormalizationForm_KD);
    QString out;
    for (QChar c : decomposed)
        if (c.category() != QChar::Mark_NonSpacing)
            out.append(c);
    return out.toCaseFolded();
}

// Empties a layout, including the layouts nested in it. Item 0 is taken until none is left, since
// the remaining items move down after each take. A widget equal to keep leaves the layout too but
// is hidden instead of deleted; null spares no widget.
void clearLayout(QLayout* layout, QWidget* keep) {
    while (QLayoutItem* item = layout->takeAt(0)) {
        // The deletion is deferred because a rebuild can start from the click of a button inside
        // this very layout, such as Scan Again, while its signal is still being delivered. Until
        // the event loop gets to it, the widget remains a child of its parent.
        if (QWidget* widget = item->widget()) {
            if (widget == keep)
                widget->hide();
            else
                widget->deleteLater();
        } else if (QLayout* inner = item->layout()) {
            // A nested layout is its own layout item: its contents are cleared here first, and the
            // delete below then removes the layout itself.
            clearLayout(inner, keep);
        }
        // takeAt gives up ownership of the item, so it would leak without this. Deleting the item
        // of a widget leaves the widget itself alone.
        delete item;
    }
}

// Outcomes other than moved and failed get the warning symbol, so a value added to the enum later
// would show as uncertain and not as a success.
QString outcomeSymbol(UninstallOutcome outcome) {
    switch (outcome) {
    case UninstallOutcome::moved: return QStringLiteral("checkmark.circle.fill");
    case UninstallOutcome::failed: return QStringLiteral("xmark.octagon.fill");
    default: return QStringLiteral("exclamationmark.triangle.fill");
    }
}

const QString attentionPicker = QStringLiteral("Review and clear the previous removal record below before starting another removal.");

} // namespace

// Sets up the parts that last as long as the page: the main area, with the picker above m_dynamic,
// then the lower area, and a stretch that keeps both at the top. The refresh methods use these
// widgets and their layouts without null checks, so they run last.
UninstallView::UninstallView(Dependencies dependencies, QWidget* parent) : QWidget(parent), m_deps(std::move(dependencies)) {
    setObjectName(QStringLiteral("UninstallView"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(16);
    m_mainArea = new QWidget(this);
    m_main = new QVBoxLayout(m_mainArea);
    m_main->setContentsMargins(0, 0, 0, 0);
    m_main->setSpacing(16);
    column->addWidget(m_mainArea);
    m_lower = new QWidget(this);
    auto* lower = new QVBoxLayout(m_lower);
    lower->setContentsMargins(0, 0, 0, 0);
    lower->setSpacing(16);
    column->addWidget(m_lower);
    column->addStretch();

    // The picker stays for the page's life, so the search text and its focus survive every change.
    m_picker = new QWidget(m_mainArea);
    auto* picker = new QVBoxLayout(m_picker);
    picker->setContentsMargins(0, 0, 0, 0);
    picker->setSpacing(16);
    auto* card = new V3Card(16, m_picker);
    // The button gets a row of its own under the texts, so a narrow sheet wraps the sentence and never
    // squeezes the button.
    auto* head = new QWidget(card);
    auto* headRow = new QVBoxLayout(head);
    headRow->setContentsMargins(0, 0, 0, 0);
    headRow->setSpacing(12);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(3);
    texts->addWidget(new KitText(QStringLiteral("Pick an app to remove"), KitFont::make(19, QFont::Bold, KitFont::Design::rounded),
                                 KitSystemColors::label(), head));
    texts->addWidget(new KitText(QStringLiteral("TALVORN finds what it left in your home folder (settings, caches, data "
                                                "files) and you choose what goes. Everything goes to the Trash, which "
                                                "TALVORN never empties."),
                                 small(), KitSystemColors::secondaryLabel(), head));
    headRow->addLayout(texts);
    auto* choose = new QPushButton(QStringLiteral("Choose App…"), head);
    // refreshPicker finds this button and the attention text below by their object names and skips
    // what it cannot find. A name changed here alone would leave the button's enabled state, or
    // the text's visibility, no longer updated.
    choose->setObjectName(QStringLiteral("chooseApp"));
    connect(choose, &QPushButton::clicked, this, &UninstallView::chooseApplication);
    headRow->addWidget(choose, 0, Qt::AlignLeft);
    card->addContent(head);
    picker->addWidget(card);
    auto* attention = new KitText(attentionPicker, small(), KitSystemColors::secondaryLabel(), m_picker);
    attention->setObjectName(QStringLiteral("attention"));
    picker->addWidget(attention);
    m_search = new QLineEdit(m_picker);
    m_search->setPlaceholderText(QStringLiteral("Find an app"));
    m_search->setClearButtonEnabled(true);
    // Typing rebuilds the picker alone, not the page. The text is kept in m_query because
    // refreshes caused by the controller must filter by it as well.
    connect(m_search, &QLineEdit::textChanged, this, [this](const QString& text) {
        m_query = text;
        refreshPicker();
    });
    picker->addWidget(m_search);
    m_pickerGrid = new QWidget(m_picker);
    m_pickerGrid->setLayout(new DSFlow(8, 8));
    picker->addWidget(m_pickerGrid);
    m_noMatch = new KitText(QString(), small(), KitSystemColors::secondaryLabel(), m_picker);
    picker->addWidget(m_noMatch);
    // The app list stays as it was given, so the field's visibility is settled once here. With an
    // empty list the Choose App button is the way to pick.
    m_search->setVisible(!m_deps.apps.isEmpty());
    m_main->addWidget(m_picker);
    // What replaces the picker (the off state, progress, the scan) is made afresh in here.
    m_dynamic = new QWidget(m_mainArea);
    auto* dynamic = new QVBoxLayout(m_dynamic);
    dynamic->setContentsMargins(0, 0, 0, 0);
    dynamic->setSpacing(16);
    m_main->addWidget(m_dynamic);

    connect(&m_deps.controller, &UninstallController::changed, this, &UninstallView::refresh);
    // This first call fills the tiles and sets the enabled states even if the picker starts out
    // hidden; refresh repeats it whenever the picker is on show.
    refreshPicker();
    refresh();
}

UninstallView::~UninstallView() = default;

UninstallReviewView* UninstallView::reviewSheet() const { return m_sheet.data(); }

// Filters, sorts and only then applies the query, so matches keep the order of the full list. An
// empty ownBundleID switches that test off; otherwise apps without a bundle id would be dropped,
// as two empty strings compare equal.
QList<InstalledApplication> UninstallView::pickableApps(const QList<InstalledApplication>& apps, const QString& query,
                                                        const QString& ownBundleID) {
    QList<InstalledApplication> kept;
    for (const InstalledApplication& app : apps)
        if (!app.id().startsWith(QStringLiteral("/System/")) && app.updater != AppUpdater::system
            && (ownBundleID.isEmpty() || app.bundleID != ownBundleID))
            kept.append(app);
    // Stable, so apps whose names compare as equal keep their given order and their tiles don't
    // trade places between rebuilds.
    std::stable_sort(kept.begin(), kept.end(),
                     [](const auto& a, const auto& b) { return compareApplicationNames(a.name, b.name) < 0; });
    if (query.isEmpty())
        return kept;
    QList<InstalledApplication> matching;
    // The query is folded once and each name as it is tested. A match may lie anywhere in the
    // name: "eclair" and "CLA" both find "Éclair". The query is not trimmed, so a space typed at
    // its end has to match too.
    const QString wanted = folded(query);
    for (const InstalledApplication& app : kept)
        if (folded(app.name).contains(wanted))
            matching.append(app);
    return matching;
}

// Remakes the tiles from the app list, the query and the last report, and sets which controls can
// be pressed. It can run on each keystroke, so it leaves the search field itself untouched.
void UninstallView::refreshPicker() {
    UninstallController& c = m_deps.controller;
    // Picking needs an idle controller, a removal record that is ready and no result still waiting
    // to be saved. The Choose App button and the tiles share this flag, so both ways into a scan
    // open and close together.
    const bool canPick = c.phase() == Phase::idle && c.journalReady() && !c.unsavedReport();
    if (auto* choose = m_picker->findChild<QPushButton*>(QStringLiteral("chooseApp")))
        choose->setEnabled(canPick);
    if (auto* attention = m_picker->findChild<KitText*>(QStringLiteral("attention")))
        attention->setVisible(c.report() && c.report()->needsAttention());
    clearLayout(m_pickerGrid->layout(), nullptr);
    // The inventory's list is as old as its last scan: an app whose menu entry is gone since (this
    // record moved it, an earlier removal did, or something else) is no longer offered.
    QSet<QString> moved;
    if (c.report())
        for (const UninstallResult& result : c.report()->results)
            if (result.outcome == UninstallOutcome::moved)
                moved.insert(result.source);
    QList<InstalledApplication> apps = pickableApps(m_deps.apps, m_query, m_deps.ownBundleID);
    // Sources the report lists as moved go without a look at the disk. For the rest, exists()
    // follows links and is false for a broken one, so the isSymLink test keeps an entry whose link
    // is there but whose target is gone.
    apps.removeIf([&moved](const InstalledApplication& app) {
        const QFileInfo entry(app.id());
        return moved.contains(app.id()) || !(entry.exists() || entry.isSymLink());
    });
    for (const InstalledApplication& app : apps) {
        auto* tile = new UninstallPickTile(app, m_pickerGrid);
        tile->setEnabled(canPick);
        // The path is copied into the handler because app refers into a local list that ends with
        // this call, long before a click.
        connect(tile, &QAbstractButton::clicked, this, [this, path = app.id()] { m_deps.controller.scan(path); });
        m_pickerGrid->layout()->addWidget(tile);
    }
    m_pickerGrid->setVisible(!m_deps.apps.isEmpty());
    m_noMatch->setText(QStringLiteral("No app matches \u201C") + m_query + QStringLiteral("\u201D. System apps can't be removed here."));
    // An empty app list hides both the grid and this sentence, which is kept for a list from which
    // the filters left nothing.
    m_noMatch->setVisible(!m_deps.apps.isEmpty() && apps.isEmpty());
}

// Rebuilds the page instead of updating it piece by piece, so a widget cannot keep showing an
// older state. The main part tests its cases in a fixed order: off, blocked, busy without a scan
// result, picker, scan result. The lower part and the sheet are then brought up to date whichever
// case applied.
void UninstallView::refresh() {
    UninstallController& c = m_deps.controller;
    // The picker lies beside m_dynamic in the main area, not inside it, so these two calls don't
    // reach it; it is just shown or hidden below.
    clearLayout(m_dynamic->layout(), nullptr);
    clearLayout(m_lower->layout(), nullptr);
    QLayout* main = m_dynamic->layout();
    const bool pickerShown = c.isEnabled() && !c.isBlocked() && !c.snapshot() && c.phase() == Phase::idle;
    m_picker->setVisible(pickerShown);
    // Makes the row for work under way, used alone when there is no scan result yet and below the
    // heading card when there is one. Cancel asks the controller to stop and changes nothing here:
    // the row goes when a later change rebuilds the page.
    auto progressRow = [this, &c](QWidget* parent) {
        auto* row = new QWidget(parent);
        row->setObjectName(QStringLiteral("progressRow"));
        auto* layout = new QHBoxLayout(row);
        layout->setContentsMargins(12, 12, 12, 12);
        layout->setSpacing(12);
        auto* spinner = new QProgressBar(row);
        // An empty range turns the bar into a moving busy indicator, since no share of the work
        // done is known here.
        spinner->setRange(0, 0);
        spinner->setFixedWidth(60);
        layout->addWidget(spinner);
        const QString text = c.phase() == Phase::moving     ? QStringLiteral("Moving the chosen items to the Trash…")
                             : c.phase() == Phase::scanning ? QStringLiteral("Looking for what it left behind…")
                                                            : QStringLiteral("Working…");
        layout->addWidget(new KitText(text, small(), KitSystemColors::secondaryLabel(), row), 1);
        auto* cancel = new QPushButton(QStringLiteral("Cancel"), row);
        connect(cancel, &QPushButton::clicked, &c, &UninstallController::requestStop);
        layout->addWidget(cancel);
        return row;
    };

    if (!c.isEnabled()) {
        main->addWidget(new V2Empty(QStringLiteral("trash"),
                                      QStringLiteral("Uninstall is off. Turn it on to remove apps with what they leave behind."),
                                      nullptr, m_mainArea));
    } else if (c.isBlocked()) {
        main->addWidget(new V2Empty(QStringLiteral("trash"), UninstallError{UninstallError::Code::superuser}.message(),
                                      nullptr, m_mainArea));
    } else if (c.phase() != Phase::idle && !c.snapshot()) {
        main->addWidget(progressRow(m_mainArea));
    } else if (pickerShown) {
        refreshPicker();
    } else {
        // A scan result is certain here. Without one, a busy phase takes the progress branch above
        // and an idle phase the picker branch, so the pointer or optional behind snapshot() has a
        // value.
        const UninstallSnapshot& snapshot = *c.snapshot();
        auto* card = new V3Card(16, m_mainArea);
        auto* head = new QWidget(card);
        auto* column = new QVBoxLayout(head);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(12);
        auto* row = new QHBoxLayout;
        row->setSpacing(8);
        auto* texts = new QVBoxLayout;
        texts->setSpacing(3);
        qint64 found = 0;
        // A candidate without a tree adds no bytes but still counts as a place: trees of 4000 and
        // 1000 bytes and a third candidate without one give 3 places and 5000 bytes.
        for (const UninstallCandidate& candidate : snapshot.candidates)
            found += candidate.tree ? candidate.tree->bytes : 0;
        const qsizetype places = snapshot.candidates.size();
        texts->addWidget(new KitText(snapshot.application.name, KitFont::make(20, QFont::Bold, KitFont::Design::rounded),
                                     KitSystemColors::label(), head));
        // A version nothing states is left out rather than shown as a word in its place.
        const QString version = snapshot.application.version;
        texts->addWidget(new KitText((places == 1 ? QStringLiteral("1 place") : QStringLiteral("%1 places").arg(places))
                                         + QStringLiteral(" \u00B7 ") + fileByteCount(found)
                                         + (version.isEmpty() ? QString() : QStringLiteral(" \u00B7 version ") + version),
                                     small(), KitSystemColors::secondaryLabel(), head));
        auto* id = new QLabel(snapshot.application.bundleID, head);
        id->setTextInteractionFlags(Qt::TextSelectableByMouse);
        texts->addWidget(id);
        column->addLayout(texts);
        // The button row joins the column while empty; the buttons added to it further down still
        // land between the texts and the notes.
        column->addLayout(row);
        auto* again = new QPushButton(QStringLiteral("Scan Again"), head);
        again->setEnabled(c.phase() == Phase::idle);
        // The path is captured by value, as the click comes after this call has returned and the
        // scan it starts may replace the snapshot.
        connect(again, &QPushButton::clicked, this, [this, path = snapshot.application.url] { m_deps.controller.scan(path); });
        row->addWidget(again);
        // With an app list, the button drops the scan result to bring back the picker, which does
        // its own check for an unsaved result. Without one, the button goes straight to the file
        // chooser, so that check has to be made here.
        if (!m_deps.apps.isEmpty()) {
            auto* back = new QPushButton(QStringLiteral("All Apps"), head);
            back->setEnabled(c.phase() == Phase::idle);
            connect(back, &QPushButton::clicked, &c, &UninstallController::clearScan);
            row->addWidget(back);
        } else {
            auto* other = new QPushButton(QStringLiteral("Pick Another App"), head);
            other->setEnabled(c.phase() == Phase::idle && !c.unsavedReport());
            connect(other, &QPushButton::clicked, this, &UninstallView::chooseApplication);
            row->addWidget(other);
        }
        row->addStretch();
        card->addContent(head);
        for (const QString& note : snapshot.notes)
            card->addContent(new KitText(note, caption(), KitSystemColors::secondaryLabel(), card));
        main->addWidget(card);
        // A scan result can stay on the page while other work runs. The progress row then stands
        // above the list, and the buttons tied to the idle phase are disabled.
        if (c.phase() != Phase::idle)
            main->addWidget(progressRow(m_mainArea));
        auto* list = new V3List(m_mainArea);
        // Becomes true with the first place whose tree contains models or whose category needs a
        // data review, and stays true. It covers the places found, chosen or not, so the caution
        // below shows before the user ticks anything.
        bool ownData = false;
        qint64 chosen = 0;
        for (const UninstallCandidate& candidate : snapshot.candidates) {
            ownData = ownData || (candidate.tree && candidate.tree->containsModels) || uninstallCategoryNeedsDataReview(candidate.category);
            // A chosen place without a tree is counted in the summary but adds no bytes: with one
            // of 3000 bytes and one without a tree, it says 2 chosen and the size of 3000 bytes.
            if (c.selectedIDs().contains(candidate.id) && candidate.tree)
                chosen += candidate.tree->bytes;
            // The row's handlers outlive this loop, so they hold copies of the id and path. A tick
            // goes back to the controller by id, not by position. Without a reveal function,
            // asking to show the place does nothing.
            const QUuid id = candidate.id;
            list->addRow(new UninstallCandidateRow(
                candidate, c.selectedIDs().contains(id), c.phase() != Phase::idle,
                [this, id](bool on) { m_deps.controller.setSelected(id, on); },
                [this, path = candidate.url] {
                    if (m_deps.reveal)
                        m_deps.reveal({path});
                },
                list));
        }
        main->addWidget(list);
        if (ownData)
            main->addWidget(new KitText(QStringLiteral("Some places may hold your own work or downloaded models. Look inside "
                                                         "before you let them go."),
                                          caption(), KitSystemColors::secondaryLabel(), m_mainArea));
        auto* actions = new QWidget(m_mainArea);
        auto* actionRow = new QHBoxLayout(actions);
        actionRow->setContentsMargins(0, 0, 0, 0);
        actionRow->setSpacing(12);
        auto* none = new QPushButton(QStringLiteral("Deselect All"), actions);
        none->setEnabled(c.phase() == Phase::idle && !c.selectedIDs().isEmpty());
        connect(none, &QPushButton::clicked, &c, &UninstallController::deselectAll);
        actionRow->addWidget(none);
        actionRow->addStretch();
        actionRow->addWidget(new KitText(c.selectedIDs().isEmpty() ? QStringLiteral("Nothing chosen")
                                                                   : QStringLiteral("%1 chosen \u00B7 ").arg(c.selectedIDs().size())
                                                                         + fileByteCount(chosen),
                                         small(), KitSystemColors::secondaryLabel(), actions));
        auto* move = new QPushButton(QStringLiteral("Move to Trash…"), actions);
        move->setObjectName(QStringLiteral("destructive"));
        move->setEnabled(c.canReview());
        // c is itself a reference, so [&c] binds to the controller and not to a local that ends
        // with this call. With the controller as context object, the connection also ends when the
        // controller is destroyed. The handlers below that capture c rely on the same.
        connect(move, &QPushButton::clicked, &c, [&c] { c.makeReview(); });
        actionRow->addWidget(move);
        main->addWidget(actions);
        if (c.report() && c.report()->needsAttention())
            main->addWidget(new KitText(QStringLiteral("Review and clear the previous removal record before starting another removal."),
                                          caption(), KitSystemColors::secondaryLabel(), m_mainArea));
    }

    // Filled whatever the main part shows, so the message, the notice about the record and the
    // last report also appear while uninstalling is off or a scan runs.
    QLayout* lower = m_lower->layout();
    if (c.message())
        lower->addWidget(new KitText(*c.message(), small(), KitSystemColors::secondaryLabel(), m_lower));
    // As long as the record is not ready, canPick in refreshPicker is false. Reloading it from
    // this strip is the page's way out of that state.
    if (!c.journalReady()) {
        auto* reload = new QPushButton(QStringLiteral("Reload Record"));
        reload->setEnabled(c.phase() == Phase::idle);
        connect(reload, &QPushButton::clicked, &c, [&c] { c.loadRecord(); });
        lower->addWidget(new DSStatusStrip(DSStatusStrip::Tone::warning, QStringLiteral("TALVORN couldn't read its removal record."),
                                           reload, m_lower));
    }
    if (const auto& report = c.report()) {
        auto* block = new QWidget(m_lower);
        auto* column = new QVBoxLayout(block);
        column->setContentsMargins(0, 8, 0, 0);
        column->setSpacing(8);
        auto* header = new QHBoxLayout;
        header->addWidget(new KitText(QStringLiteral("Last removal \u00B7 ") + report->application, KitFont::make(13, QFont::DemiBold),
                                      KitSystemColors::label(), block), 1);
        // The end time is converted to local time before the user's locale formats it. With
        // movedCount() at 3 and five results, the text starts with "3 of 5 moved".
        header->addWidget(new KitText(QStringLiteral("%1 of %2 moved \u00B7 ").arg(report->movedCount()).arg(report->results.size())
                                          + QLocale().toString(report->completedAt.toLocalTime(), QLocale::ShortFormat),
                                      caption(), KitSystemColors::secondaryLabel(), block));
        column->addLayout(header);
        // An unsaved result also keeps the picker's controls disabled, so the user either saves it
        // here or deals with the record before picking the next app.
        if (c.unsavedReport()) {
            auto* retry = new QPushButton(QStringLiteral("Try Again"));
            retry->setEnabled(c.phase() == Phase::idle);
            connect(retry, &QPushButton::clicked, &c, [&c] { c.saveReport(); });
            column->addWidget(new DSStatusStrip(DSStatusStrip::Tone::warning,
                                                QStringLiteral("The latest result could not be saved. Copy it before quitting, or try saving again."),
                                                retry, block));
        }
        auto* list = new V3List(block);
        for (const UninstallResult& result : report->results) {
            auto* row = new QWidget(list);
            auto* layout = new QHBoxLayout(row);
            layout->setContentsMargins(12, 8, 12, 8);
            layout->setSpacing(12);
            auto* symbol = new QLabel(row);
            symbol->setAccessibleName(outcomeSymbol(result.outcome));
            layout->addWidget(symbol);
            auto* texts = new QVBoxLayout;
            texts->setSpacing(2);
            texts->addWidget(new KitText(UninstallCandidateRow::abbreviated(result.source), KitFont::make(12.5, QFont::Normal),
                                         KitSystemColors::label(), row));
            QString label = uninstallOutcomeRawValue(result.outcome);
            if (result.detail)
                label += QStringLiteral(" \u00B7 ") + *result.detail;
            texts->addWidget(new KitText(label, caption(), KitSystemColors::secondaryLabel(), row));
            layout->addLayout(texts, 1);
            // A result without a path in the Trash gets no button. The path is copied because the
            // report can be replaced or cleared while the row still exists.
            if (result.trash) {
                auto* show = new V3IconButton(QStringLiteral("magnifyingglass"), QStringLiteral("Show in the Trash"),
                                              KitSystemColors::accent(), row);
                connect(show, &QAbstractButton::clicked, this, [this, trash = *result.trash] {
                    if (m_deps.reveal)
                        m_deps.reveal({trash});
                });
                layout->addWidget(show);
            }
            list->addRow(row);
        }
        column->addWidget(list);
        if (report->movedCount() >= 1)
            column->addWidget(new KitText(QStringLiteral("To bring something back, restore it from the Trash."), caption(),
                                          KitSystemColors::secondaryLabel(), block));
        auto* buttons = new QHBoxLayout;
        auto* copy = new QPushButton(QStringLiteral("Copy Result"), block);
        connect(copy, &QPushButton::clicked, &c, &UninstallController::copyResult);
        auto* clear = new QPushButton(QStringLiteral("Clear Record…"), block);
        // Clearing waits for the idle phase and asks first through askToClear; copying changes
        // nothing in the record and stays available.
        clear->setEnabled(c.phase() == Phase::idle);
        connect(clear, &QPushButton::clicked, this, &UninstallView::askToClear);
        buttons->addWidget(copy);
        buttons->addWidget(clear);
        buttons->addStretch();
        column->addLayout(buttons);
        lower->addWidget(block);
    }

    // One sheet per review.
    if (c.review() && (!m_sheet || m_sheet->review().id != c.review()->id)) {
        if (m_sheet)
            m_sheet->deleteLater();
        // The sheet deletes itself on closing, and m_sheet, a QPointer, then turns null by itself.
        // That is what lets the tests above tell an open sheet from a finished one. open() returns
        // at once, so refresh is not held up.
        m_sheet = new UninstallReviewView(c, *c.review(), this);
        m_sheet->setAttribute(Qt::WA_DeleteOnClose);
        m_sheet->open();
    } else if (!c.review() && m_sheet) {
        m_sheet->close();
    }
}

// Both ways of choosing end in the same handler, which starts the scan and ignores an empty path.
// A supplied chooser takes the place of the dialog entirely.
void UninstallView::chooseApplication() {
    auto chosen = [this](const QString& path) {
        if (!path.isEmpty())
            m_deps.controller.scan(path);
    };
    if (m_deps.chooseApplication) {
        m_deps.chooseApplication(this, chosen);
        return;
    }
    auto* dialog = new QFileDialog(this, QStringLiteral("Choose an App to Remove"),
                                   QDir::homePath() + QStringLiteral("/.local/share/applications"),
                                   QStringLiteral("Apps (*.desktop *.AppImage)"));
    dialog->setFileMode(QFileDialog::ExistingFile);
    dialog->setLabelText(QFileDialog::Accept, QStringLiteral("Look Inside"));
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    // The signal is sent for an accepted choice, so cancelling starts nothing. The view as context
    // object drops the connection if the page goes first.
    connect(dialog, &QFileDialog::fileSelected, this, chosen);
    dialog->open();
}

// The record is cleared on a clear yes and on nothing else: the answer false from either way of
// asking leaves the controller uncalled.
void UninstallView::askToClear() {
    auto answer = [this](bool clear) {
        if (clear)
            m_deps.controller.clearRecord(true);
    };
    if (m_deps.confirmClear) {
        m_deps.confirmClear(this, answer);
        return;
    }
    auto* box = new QMessageBox(QMessageBox::Warning, QStringLiteral("Clear the removal record?"),
                                QStringLiteral("Review any failed or uncertain moves first. This clears only TALVORN\u2019s "
                                               "record; files in Trash and at their original locations remain unchanged."),
                                QMessageBox::Cancel, this);
    QPushButton* clear = box->addButton(QStringLiteral("Clear Reviewed Record"), QMessageBox::DestructiveRole);
    box->setAttribute(Qt::WA_DeleteOnClose);
    // The clicked button is compared by pointer because the result code of a message box says
    // nothing useful about a custom button. Closing the box by Cancel or Escape gives another
    // button, hence false. The box is the sender here, so it still exists when asked.
    connect(box, &QMessageBox::finished, this, [box, clear, answer] { answer(box->clickedButton() == clear); });
    box->open();
}

QStringList UninstallView::visibleTexts() const {
    QStringList texts;
    // isVisibleTo asks whether the text would show if the page did, so this also works on a page
    // that was never put on screen.
    for (KitText* text : findChildren<KitText*>())
        if (text->isVisibleTo(const_cast<UninstallView*>(this)) && !text->text().isEmpty())
            texts.append(text->text());
    // The empty state and the strips have no meta-object of their own: told apart by their C++ type.
    for (QWidget* widget : findChildren<QWidget*>())
        if (auto* strip = dynamic_cast<DSStatusStrip*>(widget))
            texts.append(strip->text());
    // Keeps the first of equal texts, so the list tells which texts are there but not how often,
    // and strips come after the plain texts whatever their place on the page.
    texts.removeDuplicates();
    return texts;
}

// Finds a button by its exact title, including the ellipsis character in "Move to Trash…". Hidden
// buttons are passed over, and null means that no match is on show, so callers must test the
// result before using it.
QPushButton* UninstallView::button(const QString& title) const {
    for (QPushButton* button : findChildren<QPushButton*>())
        if (button->text() == title && button->isVisibleTo(const_cast<UninstallView*>(this)))
            return button;
    return nullptr;
}

} // namespace talvorn
