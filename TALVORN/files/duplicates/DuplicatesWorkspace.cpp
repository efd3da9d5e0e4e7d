/*
 * Runs duplicate scans from a row of folder buttons, shows the sets of identical files as cards,
 * and turns the user's picks into a plan of which copy stays when the others go to the Trash.
 * Scan, progress and result live in the controller; on its changed signal, refresh updates the
 * buttons, progress card and message, then calls rebuild, which discards the result cards and
 * creates them anew. The keep rule, the copies picked by hand, the paging limit and the flag for a
 * running move are kept here. Cards and move both read keepPlan, so the marks on screen match what
 * is sent.
 */
#include "TALVORN/files/duplicates/DuplicatesWorkspace.h"
#include "TALVORN/files/duplicates/FileNameText.h"

#include "TALVORN/files/duplicates/DuplicateController.h"
#include "TALVORN/kit/CountedNoun.h"
#include "TALVORN/kit/FileByteCount.h"
#include "TALVORN/kit/HomeAbbreviatedPath.h"
#include "TALVORN/kit/KitEnvironment.h"
#include "platform/appearance/Appearance.h"
#include "TALVORN/kit/KitFont.h"
#include "TALVORN/kit/KitPanelPieces.h"
#include "TALVORN/kit/KitSystemColors.h"
#include "TALVORN/kit/V2Empty.h"
#include "TALVORN/kit/V3Card.h"
#include "TALVORN/kit/V3IconButton.h"

#include <QComboBox>
#include <QDir>
#include <QFileIconProvider>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QMouseEvent>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QStandardPaths>
#include <QVBoxLayout>

#include <algorithm>
#include <memory>

namespace talvorn {

namespace {

// The label has no parent yet; the layout or card it is added to takes ownership. Text wraps by
// default, so a caller that needs a single line must turn that off.
QLabel* note(const QString& text, qreal size = 12) {
    auto* label = new QLabel(text);
    label->setWordWrap(true);
    label->setFont(KitFont::make(size, QFont::Normal));
    label->setForegroundRole(QPalette::PlaceholderText);
    return label;
}

// Falls back to the whole path when there is no last component: "/srv/media" gives "media", but
// "/" has an empty file name and stays "/".
QString folderName(const QString& path) {
    const QString name = QFileInfo(path).fileName();
    return name.isEmpty() ? path : name;
}

// A copy's row: the whole row is the button that keeps that copy.
class CopyRow final : public QWidget {
public:
    explicit CopyRow(std::function<void()> clicked, QWidget* parent = nullptr) : QWidget(parent), m_clicked(std::move(clicked)) {
        setCursor(Qt::PointingHandCursor);
    }

protected:
    // Qt keeps sending mouse events to the pressed widget even when the pointer leaves it, so the
    // rectangle test lets the user cancel by dragging off before release. Clicks on the row's
    // labels arrive here too, because a plain QLabel ignores them and they pass to the parent. An
    // empty callback is skipped, since calling it would throw.
    void mouseReleaseEvent(QMouseEvent* event) override {
        if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && m_clicked)
            m_clicked();
    }

private:
    std::function<void()> m_clicked;
};

// One line shortened in the middle to the width it is given, so both ends of a path stay readable.
class MiddleElidedLabel final : public QLabel {
public:
    explicit MiddleElidedLabel(QString text) : m_full(std::move(text)) {
        setToolTip(m_full);
        setMinimumWidth(80);
        // Ignoring the width hint stops a long path from widening the row. It also keeps the
        // shortened text set on resize from feeding back into the layout; the 80 pixel minimum is
        // what still holds some space.
        setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    }

protected:
    void resizeEvent(QResizeEvent* event) override {
        QLabel::resizeEvent(event);
        // Shortens from the full text, not from what the label shows now, so widening the window
        // brings the hidden middle back.
        setText(fontMetrics().elidedText(m_full, Qt::ElideMiddle, width()));
    }

private:
    QString m_full;
};

// Runs `step` once the signal being handled is over, while `workspace` still exists: the workspace
// rebuilds its content, and with it the control whose signal that is, so never inside the signal.
template <typename Step>
void afterSignal(QWidget* workspace, Step step) {
    QPointer<QWidget> guard(workspace);
    // The step runs later from the event loop, so it must own copies of what it needs; references
    // to locals or to the clicked control may be dead by then.
    QMetaObject::invokeMethod(workspace, [guard, step] {
        if (guard)
            step();
    }, Qt::QueuedConnection);
}

} // namespace

QList<DuplicatesWorkspace::Place> DuplicatesWorkspace::standardPlaces() {
    const auto place = [](const QString& title, QStandardPaths::StandardLocation location) {
        return Place{title, QStandardPaths::writableLocation(location)};
    };
    // The order here is the order of the buttons when this list is passed in as the places.
    return {place(QStringLiteral("Downloads"), QStandardPaths::DownloadLocation),
            place(QStringLiteral("Documents"), QStandardPaths::DocumentsLocation),
            place(QStringLiteral("Desktop"), QStandardPaths::DesktopLocation),
            place(QStringLiteral("Pictures"), QStandardPaths::PicturesLocation), Place{QStringLiteral("Home"), QDir::homePath()}};
}

DuplicatesWorkspace::DuplicatesWorkspace(Dependencies dependencies, QWidget* parent)
    : QWidget(parent), m_deps(std::move(dependencies)) {
    setObjectName(QStringLiteral("duplicatesWorkspace"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(16);
    column->addWidget(note(QStringLiteral("Finds files with exactly the same content, every byte compared, even when their names "
                                          "differ. You keep one of each set; the others go to the Trash, where you can still get "
                                          "them back.")));
    auto* pills = new QHBoxLayout;
    for (const Place& place : m_deps.places) {
        auto* pill = new QPushButton(place.title);
        pill->setCheckable(true);
        // refresh reads this property back to decide which button is checked, so the name must
        // match there.
        pill->setProperty("path", place.path);
        pills->addWidget(pill);
        m_pills.append(pill);
        // The path is captured by value because the loop's reference ends long before a click.
        connect(pill, &QPushButton::clicked, this, [this, path = place.path] { pickPlace(path); });
    }
    m_chooseFolder = new QPushButton(QStringLiteral("Choose Folder…"));
    pills->addWidget(m_chooseFolder);
    pills->addStretch(1);
    column->addLayout(pills);
    connect(m_chooseFolder, &QPushButton::clicked, this, &DuplicatesWorkspace::chooseFolder);

    auto* scanning = new V3Card(16);
    m_scanning = scanning;
    auto* scanRow = new QWidget;
    auto* row = new QHBoxLayout(scanRow);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(12);
    QProgressBar* spinner = kitBusySpinner();
    spinner->setFixedWidth(40);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    m_phase = new QLabel;
    m_phase->setFont(KitFont::make(14, QFont::DemiBold));
    m_counts = note(QString(), 11);
    texts->addWidget(m_phase);
    texts->addWidget(m_counts);
    auto* stop = new QPushButton(QStringLiteral("Stop"));
    row->addWidget(spinner);
    row->addLayout(texts, 1);
    row->addWidget(stop);
    scanning->addContent(scanRow);
    column->addWidget(m_scanning);
    connect(stop, &QPushButton::clicked, &m_deps.controller, &DuplicateController::cancelScan);

    // Holds what rebuild throws away. The buttons, progress card and message sit outside it, so
    // they survive each rebuild and only have their state updated.
    m_content = new QWidget;
    m_contentLayout = new QVBoxLayout(m_content);
    m_contentLayout->setContentsMargins(0, 0, 0, 0);
    m_contentLayout->setSpacing(12);
    column->addWidget(m_content);
    m_message = note(QString());
    column->addWidget(m_message);
    column->addStretch(1);

    connect(&m_deps.controller, &DuplicateController::changed, this, &DuplicatesWorkspace::refresh);
    // Shows the controller's present state at once; without this call the page would stay blank
    // until the next changed signal.
    refresh();
}

// Largest saving first. The sort works on a copy, leaving the snapshot untouched, and is stable,
// so sets with equal savings keep the scan's order: savings of 5, 9 and 5 become 9, then the two
// 5s as they stood. Without a snapshot the list is empty.
QList<DuplicateGroup> DuplicatesWorkspace::sortedGroups() const {
    const auto& snapshot = m_deps.controller.snapshot();
    if (!snapshot)
        return {};
    QList<DuplicateGroup> groups = snapshot->groups;
    std::stable_sort(groups.begin(), groups.end(),
                     [](const DuplicateGroup& a, const DuplicateGroup& b) { return a.extraBytes() > b.extraBytes(); });
    return groups;
}

qint64 DuplicatesWorkspace::extraCopyCount() const {
    return m_deps.controller.extraCopyCount();
}

// Maps each set's id to the relative path of the copy that stays. A copy picked by hand wins over
// the rule, and a set for which the rule finds no keeper is left out. Because the loop walks the
// current sets, a pick whose id is no longer in the result has no effect.
QHash<QString, QString> DuplicatesWorkspace::keepPlan() const {
    QHash<QString, QString> plan;
    for (const DuplicateGroup& group : sortedGroups()) {
        const QString id = group.id();
        if (m_chosen.contains(id))
            plan.insert(id, m_chosen.value(id));
        else if (const auto keeper = pickKeeper(m_rule, group.files))
            plan.insert(id, keeper->relativePath);
    }
    return plan;
}

// Depends on the plan, unlike extraCopyCount, which is asked of the controller without it.
qint64 DuplicatesWorkspace::plannedBytes() const {
    return m_deps.controller.plannedBytes(keepPlan());
}

// A new rule drops the picks made by hand, so it applies to every set. Choosing the rule already
// in force returns early and keeps those picks.
void DuplicatesWorkspace::setRule(DuplicateKeepRule rule) {
    if (rule == m_rule)
        return;
    m_rule = rule;
    m_chosen.clear();
    rebuild();
}

// Picks and paging belong to the old result, so they are reset before the scan starts; a changed
// signal sent during the call then already finds them cleared.
void DuplicatesWorkspace::pickPlace(const QString& path) {
    m_chosen.clear();
    m_limit = pageSize;
    m_deps.controller.scan(path, std::nullopt);
    rebuild();
}

// One pick is held per set: clicking a second copy in the same set replaces the first. The pick
// lasts until the rule changes, another folder is chosen here or a move finishes.
void DuplicatesWorkspace::choose(const DuplicateGroup& group, const DuplicateFile& file) {
    m_chosen.insert(group.id(), file.relativePath);
    rebuild();
}

void DuplicatesWorkspace::showMore() {
    m_limit += pageSize;
    rebuild();
}

void DuplicatesWorkspace::chooseFolder() {
    // The reset comes after the call here, so when the controller reports that no scan was
    // started, the current picks and the expanded list stay as they were.
    if (m_working || !m_deps.controller.chooseFolderAndScan(this))
        return;
    m_chosen.clear();
    m_limit = pageSize;
    rebuild();
}

QString DuplicatesWorkspace::confirmationTitle() const {
    return m_deps.controller.moveConfirmationTitle();
}

QString DuplicatesWorkspace::confirmationMessage() const {
    return m_deps.controller.moveConfirmationMessage(keepPlan());
}

// Hands the plan to the controller and marks the page busy until the callback arrives. It does
// nothing while a move is running or when there are no extra copies. If the user declines, no
// state changes.
void DuplicatesWorkspace::requestMove() {
    if (m_working || extraCopyCount() == 0)
        return;
    // The callback may come after this widget is gone, so it goes through a guarded pointer
    // instead of a bare this.
    QPointer<DuplicatesWorkspace> self(this);
    // A move the controller refuses at once reports back before the call returns.
    auto finished = std::make_shared<bool>(false);
    const bool confirmed = m_deps.controller.confirmAndMove(keepPlan(), this, [self, finished] {
        *finished = true;
        if (!self)
            return;
        self->m_chosen.clear();
        self->m_working = false;
        self->refresh();
    });
    // When the callback has already run, it has reset m_working and refreshed. Setting the flag
    // after that would leave the page busy with no later callback to clear it.
    if (!confirmed || *finished)
        return;
    m_working = true;
    refresh();
}

void DuplicatesWorkspace::refresh() {
    const DuplicateController& controller = m_deps.controller;
    const bool scanning = controller.isScanning();
    const QString chosen = controller.selectedFolder() ? controller.selectedFolder()->lastKnownPath : QString();
    for (QPushButton* pill : m_pills) {
        // A checkable button flips itself when clicked, so its state is set again from the
        // controller's folder. The match is on the exact path text. The empty test matters because
        // a standard location can resolve to an empty path, which would otherwise look chosen
        // while no folder is selected.
        pill->setChecked(!chosen.isEmpty() && pill->property("path").toString() == chosen);
        pill->setEnabled(!scanning && !m_working);
    }
    m_chooseFolder->setEnabled(!scanning && !m_working);
    m_scanning->setVisible(scanning);
    if (scanning) {
        const DuplicateProgress& progress = controller.progress();
        m_phase->setText(progress.phase == DuplicateProgress::Phase::finding   ? QStringLiteral("Looking at the files…")
                         : progress.phase == DuplicateProgress::Phase::hashing ? QStringLiteral("Comparing contents…")
                                                                                : QStringLiteral("Double-checking matches…"));
        m_counts->setText(QStringLiteral("%1 · %2 compared")
                              .arg(countedNoun(progress.files, QStringLiteral("file")), QLocale().toString(progress.checkedFiles)));
    }
    const auto& message = controller.message();
    // Outside a scan, a message appears if the controller failed or if its text begins with
    // "Moved"; others stay hidden. This ties the page to the controller's wording: changing that
    // first word would hide the result of a move.
    const bool showMessage = message && !scanning && (controller.failed() || message->startsWith(QStringLiteral("Moved")));
    m_message->setVisible(showMessage);
    m_message->setText(showMessage ? *message : QString());
    rebuild();
}

void DuplicatesWorkspace::rebuild() {
    // Taking an item out of a layout does not delete its widget, which still belongs to m_content,
    // so both are released separately. The widget goes through deleteLater because a rebuild can
    // be reached from a signal that is still being handled.
    while (QLayoutItem* item = m_contentLayout->takeAt(0)) {
        if (item->widget())
            item->widget()->deleteLater();
        delete item;
    }
    // Both pointed at widgets just queued for deletion. They stay null in every state without a
    // summary card, so code using them must test first.
    m_rulePicker = nullptr;
    m_move = nullptr;
    const DuplicateController& controller = m_deps.controller;
    m_content->setVisible(!controller.isScanning());
    if (controller.isScanning())
        return;
    const auto& snapshot = controller.snapshot();
    if (!snapshot) {
        m_contentLayout->addWidget(new V2Empty(QStringLiteral("doc.on.doc"),
                                               QStringLiteral("Pick where to look. Downloads is a good start. It collects the same "
                                                              "file downloaded twice.")));
        return;
    }
    const QList<DuplicateGroup> groups = sortedGroups();
    const QString root = folderName(snapshot->root.lastKnownPath);
    if (groups.isEmpty()) {
        m_contentLayout->addWidget(new V2Empty(QStringLiteral("checkmark.seal"),
                                               QStringLiteral("No identical files in %1. Nothing to clean up here.").arg(root)));
    } else {
        auto* summary = new V3Card(16);
        auto* top = new QWidget;
        auto* row = new QHBoxLayout(top);
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(16);
        auto* figures = new QVBoxLayout;
        figures->setSpacing(3);
        auto* total = new QLabel(fileByteCount(snapshot->reclaimableTotals()) + QStringLiteral(" in extra copies"));
        total->setFont(KitFont::make(22, QFont::Bold, KitFont::Design::rounded));
        figures->addWidget(total);
        figures->addWidget(note(QStringLiteral("%1 of identical files in %2 · %3 to let go")
                                    .arg(countedNoun(groups.size(), QStringLiteral("set")), root,
                                         countedNoun(extraCopyCount(), QStringLiteral("copy"), QStringLiteral("copies")))));
        row->addLayout(figures, 1);
        m_rulePicker = new QComboBox;
        m_rulePicker->setAccessibleName(QStringLiteral("Which copy stays"));
        m_rulePicker->addItem(QStringLiteral("Keep the oldest"), toString(DuplicateKeepRule::oldest));
        m_rulePicker->addItem(QStringLiteral("Keep the newest"), toString(DuplicateKeepRule::newest));
        m_rulePicker->addItem(QStringLiteral("Keep the one nearest the top"), toString(DuplicateKeepRule::shortestPath));
        // The index comes from allDuplicateKeepRules, so the items above must be added in that
        // list's order, or the box would show a different rule from the one in force.
        m_rulePicker->setCurrentIndex(int(allDuplicateKeepRules().indexOf(m_rule)));
        connect(m_rulePicker, &QComboBox::activated, this, [this](int index) {
            // Read now, not in the queued step, since a refresh in between may have replaced the
            // box. The rule travels as item data, so the visible labels can be reworded freely.
            // activated fires for user choices, not for setCurrentIndex.
            const auto rule = duplicateKeepRule(m_rulePicker->itemData(index).toString());
            afterSignal(this, [this, rule] {
                if (rule)
                    setRule(*rule);
            });
        });
        row->addWidget(m_rulePicker);
        m_move = new QPushButton(m_working ? QStringLiteral("Moving…") : QStringLiteral("Move %1 to Trash…").arg(extraCopyCount()));
        m_move->setDefault(true);
        m_move->setEnabled(!m_working && extraCopyCount() > 0);
        connect(m_move, &QPushButton::clicked, this, [this] { afterSignal(this, [this] { requestMove(); }); });
        row->addWidget(m_move);
        summary->addContent(top);
        summary->addContent(note(QStringLiteral("Click a copy to keep that one instead."), 11));
        m_contentLayout->addWidget(summary);

        // Computed once for all cards, because each call sorts the sets again.
        const QHash<QString, QString> plan = keepPlan();
        for (int i = 0; i < groups.size() && i < m_limit; ++i) {
            const auto keeper = plan.find(groups[i].id());
            m_contentLayout->addWidget(setCard(groups[i], keeper == plan.end() ? std::nullopt : std::optional<QString>(*keeper)));
        }
        if (m_limit < groups.size()) {
            // The last page may be short: if pageSize were 20, with 50 sets and a limit of 40, the
            // button would offer 10 more.
            auto* more = new QPushButton(QStringLiteral("Show %1 More Sets").arg(std::min<qsizetype>(groups.size() - m_limit, pageSize)));
            connect(more, &QPushButton::clicked, this, [this] { afterSignal(this, [this] { showMore(); }); });
            m_contentLayout->addWidget(more);
        }
    }
    // Placed after both branches, because a result with no duplicates also needs the warning that
    // not every file was compared.
    if (snapshot->limitReached)
        m_contentLayout->addWidget(note(QStringLiteral("Only the first %1 files were compared. Pick a smaller folder to check everything in it.")
                                            .arg(QLocale().toString(snapshot->fileCount)),
                                        11));
}

// Builds one set's card: a header from the first file, then a row per copy. The keeper is a
// relative path from keepPlan, and the row whose path equals it is marked as staying.
QWidget* DuplicatesWorkspace::setCard(const DuplicateGroup& group, const std::optional<QString>& keeper) {
    auto* card = new V3Card(16);
    card->contentLayout()->setSpacing(6);
    auto* header = new QWidget;
    auto* top = new QHBoxLayout(header);
    top->setContentsMargins(0, 0, 0, 0);
    top->setSpacing(12);
    // An empty set has no first file to read, and the controller may give no full path; either way
    // the generic icon is used.
    const auto firstPath = group.files.isEmpty() ? std::nullopt : m_deps.controller.scannedPath(group.files.first());
    QFileIconProvider icons;
    const QIcon icon = firstPath ? icons.icon(QFileInfo(*firstPath)) : QIcon::fromTheme(QStringLiteral("application-octet-stream"));
    auto* iconLabel = new QLabel;
    iconLabel->setPixmap(icon.pixmap(30, 30));
    iconLabel->setFixedSize(30, 30);
    top->addWidget(iconLabel);
    auto* names = new QVBoxLayout;
    names->setSpacing(1);
    auto* name = new QLabel(group.files.isEmpty() ? QStringLiteral("File") : shownFileName(group.files.first().relativePath.section(QLatin1Char('/'), -1)));
    name->setFont(KitFont::make(14, QFont::DemiBold));
    names->addWidget(name);
    names->addWidget(note(QStringLiteral("%1 copies · %2 each")
                              .arg(group.files.size())
                              .arg(fileByteCount(group.files.isEmpty() ? 0 : group.files.first().stamp.size)),
                          11));
    top->addLayout(names, 1);
    auto* reclaim = new QLabel(fileByteCount(group.extraBytes()));
    reclaim->setFont(KitFont::make(14, QFont::Bold, KitFont::Design::rounded));
    top->addWidget(reclaim);
    card->addContent(header);

    for (const DuplicateFile& file : group.files) {
        const bool isKeeper = keeper && *keeper == file.relativePath;
        // Set and file are captured by copy: the list they come from is local to rebuild, and the
        // click happens long after it returns.
        auto* row = new CopyRow([this, group, file] { afterSignal(this, [this, group, file] { choose(group, file); }); });
        row->setToolTip(isKeeper ? QStringLiteral("This copy stays") : QStringLiteral("Keep this copy instead"));
        const auto full = m_deps.controller.scannedPath(file);
        const QString display = shownFileName(full ? homeAbbreviatedPath(*full) : file.relativePath);
        // The row is a bare widget with no text of its own, so this name tells a screen reader
        // what happens to the copy. It carries the unshortened path as well.
        row->setAccessibleName((isKeeper ? QStringLiteral("Keep") : QStringLiteral("Move to Trash")) + QStringLiteral(": ") + display);
        if (isKeeper) {
            // A plain QWidget does not paint its palette's Window colour unless this is on, so the
            // green wash would not show. The colour is resolved for the current appearance and
            // stays fixed until the next rebuild.
            row->setAutoFillBackground(true);
            QPalette palette = row->palette();
            QColor wash = KitSystemColors::green().resolve(KitEnvironment::appearance(this));
            wash.setAlphaF(0.08f);
            palette.setColor(QPalette::Window, wash);
            row->setPalette(palette);
        }
        auto* line = new QHBoxLayout(row);
        line->setContentsMargins(8, 4, 8, 4);
        line->setSpacing(8);
        auto* mark = new QLabel(isKeeper ? QStringLiteral("✔") : QStringLiteral("🗑"));
        mark->setFixedWidth(20);
        auto* word = new QLabel(isKeeper ? QStringLiteral("Keep") : QStringLiteral("Trash"));
        word->setFont(KitFont::make(11.5, QFont::DemiBold));
        word->setFixedWidth(40);
        if (isKeeper) {
            QPalette green = word->palette();
            green.setColor(QPalette::WindowText, KitSystemColors::green().resolve(KitEnvironment::appearance(this)));
            word->setPalette(green);
            mark->setPalette(green);
        }
        auto* path = new MiddleElidedLabel(display);
        path->setFont(KitFont::make(12.5, QFont::Normal));
        path->setText(display);
        auto* date = note(QLocale().toString(QDateTime::fromSecsSinceEpoch(file.stamp.modifiedSeconds).date(), QLocale::ShortFormat), 11);
        date->setWordWrap(false);
        auto* show = new V3IconButton(QStringLiteral("magnifyingglass"), QStringLiteral("Show in File Manager"), KitSystemColors::accent());
        // The button handles its own mouse release, so showing a file does not also reach the row
        // and change which copy stays.
        connect(show, &QAbstractButton::clicked, this, [this, group, file] { m_deps.controller.reveal(file, group); });
        line->addWidget(mark);
        line->addWidget(word);
        line->addWidget(path, 1);
        line->addSpacing(8);
        line->addWidget(date);
        line->addWidget(show);
        card->addContent(row);
    }
    return card;
}

// Collects label texts, then button texts, then accessible names, so one widget can appear more
// than once. isVisibleTo asks whether a widget would show if this page did, so the answer also
// works before the page is on screen. A path label may give its shortened text; the row's
// accessible name has the full one.
QStringList DuplicatesWorkspace::shownTexts() const {
    QStringList texts;
    for (const QLabel* label : findChildren<QLabel*>())
        if (label->isVisibleTo(this) && !label->text().isEmpty())
            texts.append(label->text());
    for (const QPushButton* button : findChildren<QPushButton*>())
        if (button->isVisibleTo(this))
            texts.append(button->text());
    for (const QWidget* widget : findChildren<QWidget*>())
        if (widget->isVisibleTo(this) && !widget->accessibleName().isEmpty())
            texts.append(widget->accessibleName());
    return texts;
}

} // namespace talvorn
