/*
 * Shows a searchable, sectioned list of actions and runs the chosen one through callbacks supplied
 * by its source. The search text filters the source's catalogue, the matches are grouped into
 * sections, and the flattened result gives each row its index. Selection, target window, feedback
 * and a running task are held as members, and rebuild() redraws the list, target row and status
 * line from them. Code that changes this state therefore changes the members first and redraws
 * afterwards. Typing, arrow keys, the context menu and activation all end in select(), run() or a
 * refresh of the same state.
 */
#include "TALVORN/launcher/panel/QuickActionPalette.h"

#include "TALVORN/kit/CountedNoun.h"
#include "TALVORN/kit/KitAccessibleEvents.h"
#include "TALVORN/kit/KitFont.h"
#include "TALVORN/kit/KitPicker.h"
#include "TALVORN/kit/KitSymbols.h"
#include "TALVORN/kit/QueuedContinuation.h"

#include <QAccessible>
#include <QCoreApplication>
#include <QFontMetrics>
#include <QFrame>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPointer>
#include <QProgressBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace talvorn {

namespace {

// Holds a row's position in visibleActions(), or -1 for a section header.
constexpr int actionRole = Qt::UserRole + 1;
// Above and below a section header's text.
constexpr int headerPadding = 12;

// The line is returned without a parent; adding it to a layout hands it to the widget that owns
// the layout.
QFrame* divider() {
    auto* line = new QFrame;
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Plain);
    line->setStyleSheet(QStringLiteral("color: rgba(0, 0, 0, 30);"));
    return line;
}

} // namespace

QuickActionPalette::QuickActionPalette(Source source, std::function<void(CloseReason)> close, QWidget* parent)
    : QWidget(parent)
    , m_source(std::move(source))
    , m_close(std::move(close)) {
    setFixedSize(size);
    auto* stack = new QVBoxLayout(this);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(0);

    auto* searchRow = new QWidget;
    auto* search = new QHBoxLayout(searchRow);
    search->setContentsMargins(18, 14, 18, 14);
    search->setSpacing(12);
    auto* glass = new QLabel;
    glass->setPixmap(KitSymbols::pixmap(u"magnifyingglass", 22, palette().color(QPalette::PlaceholderText),
                                        devicePixelRatioF()));
    search->addWidget(glass);
    m_search = new QLineEdit;
    m_search->setPlaceholderText(QStringLiteral("Search tools and actions"));
    m_search->setAccessibleName(QStringLiteral("Search Quick Actions"));
    m_search->setFrame(false);
    m_search->setFont(KitFont::make(24, QFont::Normal));
    // The same filter sits on the field and the list, so the palette sees their key presses before
    // they do.
    m_search->installEventFilter(this);
    search->addWidget(m_search, 1);
    m_busy = new QLabel(QStringLiteral("Working…"));
    m_busy->setObjectName(QStringLiteral("paletteBusy"));
    search->addWidget(m_busy);
    m_clear = new QToolButton;
    m_clear->setText(QStringLiteral("Clear"));
    m_clear->setToolTip(QStringLiteral("Clear the search"));
    m_clear->setAutoRaise(true);
    search->addWidget(m_clear);
    stack->addWidget(searchRow);

    m_targetRow = new QWidget;
    auto* target = new QHBoxLayout(m_targetRow);
    target->setContentsMargins(18, 0, 18, 10);
    target->setSpacing(8);
    auto* targetLabel = new QLabel(QStringLiteral("Window"));
    target->addWidget(targetLabel);
    // A placeholder without choices; refreshTargets() swaps in a filled picker the first time an
    // arranging action is selected.
    m_targetPicker = new KitPicker({});
    m_targetPicker->setAccessibleName(QStringLiteral("Target Window"));
    target->addWidget(m_targetPicker);
    target->addStretch();
    stack->addWidget(m_targetRow);

    stack->addWidget(divider());
    m_list = new QListWidget;
    m_list->setAccessibleName(QStringLiteral("Quick Actions"));
    m_list->setFrameShape(QFrame::NoFrame);
    m_list->setSelectionMode(QAbstractItemView::SingleSelection);
    m_list->setUniformItemSizes(false);
    m_list->installEventFilter(this);
    stack->addWidget(m_list, 1);
    m_empty = new QLabel;
    m_empty->setObjectName(QStringLiteral("paletteEmpty"));
    m_empty->setAlignment(Qt::AlignCenter);
    m_empty->setWordWrap(true);
    m_empty->setForegroundRole(QPalette::PlaceholderText);
    stack->addWidget(m_empty, 1);
    stack->addWidget(divider());
    m_status = new QLabel;
    m_status->setObjectName(QStringLiteral("paletteStatus"));
    m_status->setWordWrap(true);
    m_status->setFont(KitFont::make(11, QFont::Normal));
    m_status->setForegroundRole(QPalette::PlaceholderText);
    m_status->setContentsMargins(18, 8, 18, 8);
    stack->addWidget(m_status);

    connect(m_search, &QLineEdit::textChanged, this, [this] {
        // A new search drops the last message and selects the first match, so Return runs the top
        // row straight after typing.
        m_feedback.reset();
        const QList<QuickAction> visible = visibleActions();
        m_selected = visible.isEmpty() ? std::nullopt : std::optional(visible.first());
        rebuild();
    });
    connect(m_search, &QLineEdit::returnPressed, this, [this] {
        if (m_selected)
            run(*m_selected);
    });
    connect(m_clear, &QToolButton::clicked, this, [this] { m_search->clear(); });
    connect(m_list, &QListWidget::currentItemChanged, this, [this](QListWidgetItem* item) {
        // Clearing and refilling the list also changes its current item. Without this guard a
        // rebuild would overwrite the very selection it is trying to restore.
        if (m_rebuilding || !item)
            return;
        const int index = item->data(actionRole).toInt();
        const QList<QuickAction> visible = visibleActions();
        // The range check turns away headers, whose index is -1, and rows whose index no longer
        // fits because the source has changed since the list was drawn.
        if (index >= 0 && index < visible.size()) {
            m_selected = visible.at(index);
            // Only the target row and status are refreshed here. A full rebuild would delete the
            // list's items while the list is still reporting its change, and the highlight is
            // already right.
            refreshTargets();
            refreshStatus();
        }
    });
    m_list->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(m_list, &QListWidget::customContextMenuRequested, this, [this](const QPoint& at) {
        QListWidgetItem* item = m_list->itemAt(at);
        const int index = item ? item->data(actionRole).toInt() : -1;
        const QList<QuickAction> visible = visibleActions();
        if (index < 0 || index >= visible.size())
            return;
        // The menu runs its own event loop, during which the list may be rebuilt. The action comes
        // from the local copy in `visible`, so it stays valid, and run() checks again that it is
        // still offered.
        QMenu menu(this);
        if (QAction* entry = runMenuEntry(menu, visible.at(index)))
            if (menu.exec(m_list->viewport()->mapToGlobal(at)) == entry)
                run(visible.at(index));
    });
    connect(m_list, &QListWidget::itemActivated, this, [this](QListWidgetItem* item) {
        const int index = item->data(actionRole).toInt();
        const QList<QuickAction> visible = visibleActions();
        if (index >= 0 && index < visible.size())
            run(visible.at(index));
    });
    // The targets are read when an arrangement is first selected; the front window is chosen then.
    if (m_source.targets) {
        // Only the first window's id is kept here; the list of targets itself is filled later by
        // refreshTargets().
        const QList<Target> targets = m_source.targets();
        if (!targets.isEmpty())
            m_targetID = targets.first().id;
    }
    if (m_source.watch)
        m_source.watch(this, [this] { rebuild(); });
    // The first selection is set before the rebuild, which highlights it; the rebuild chooses no
    // selection of its own.
    const QList<QuickAction> visible = visibleActions();
    if (!visible.isEmpty())
        m_selected = visible.first();
    rebuild();
}

QuickActionPalette::~QuickActionPalette() = default;

// The catalogue is asked anew on every call and nothing is cached, so the result follows the
// source's present state. Without a catalogue it is empty.
QList<QuickAction> QuickActionPalette::matchingActions() const {
    QList<QuickAction> matching;
    if (!m_source.catalogue)
        return matching;
    const QString text = query();
    for (const QuickAction& action : m_source.catalogue()) {
        if (action.matches(text))
            matching.append(action);
    }
    return matching;
}

// Sections appear in the order their first match turns up, and actions keep catalogue order within
// them. Matches from sections A, B, A give A with two actions, then B with one.
QList<std::pair<QString, QList<QuickAction>>> QuickActionPalette::sections() const {
    QList<std::pair<QString, QList<QuickAction>>> grouped;
    for (const QuickAction& action : matchingActions()) {
        const QString name = action.section();
        auto found = std::find_if(grouped.begin(), grouped.end(), [&name](const auto& section) {
            return section.first == name;
        });
        if (found == grouped.end())
            grouped.append({name, {action}});
        else
            found->second.append(action);
    }
    return grouped;
}

// Flattens the sections in display order. Row indexes count in this order, so it must stay the
// same as the one rebuild() walks.
QList<QuickAction> QuickActionPalette::visibleActions() const {
    QList<QuickAction> visible;
    for (const auto& [name, actions] : sections())
        visible.append(actions);
    return visible;
}

QString QuickActionPalette::query() const {
    return m_search->text();
}

// Goes through the field's change signal, so the selection and list update as if the text had been
// typed; setting the same text again does nothing.
void QuickActionPalette::setQuery(const QString& query) {
    m_search->setText(query);
}

void QuickActionPalette::moveSelection(int step) {
    const QList<QuickAction> visible = visibleActions();
    if (visible.isEmpty())
        return;
    // A selection that is no longer listed counts as position 0. The ends do not wrap: with five
    // actions, a step of 1 from position 4 gives 5, which is clamped back to 4.
    const qsizetype current = m_selected ? std::max<qsizetype>(visible.indexOf(*m_selected), 0) : 0;
    const qsizetype next = std::clamp<qsizetype>(current + step, 0, visible.size() - 1);
    select(visible.at(next));
}

// Whether an action can run may depend on the target, so a new one redraws every row and drops the
// old message. Choosing the same target again keeps the message.
void QuickActionPalette::setTargetID(std::optional<quint32> target) {
    if (m_targetID == target)
        return;
    m_targetID = target;
    m_feedback.reset();
    rebuild();
}

// Does nothing while a task is still running, so two tasks never overlap here.
void QuickActionPalette::run(const QuickAction& action) {
    if (m_task)
        return;
    // The selection may have outlived a change in the catalogue or search. Equality covers the
    // payload too, so an action whose stored name has changed no longer counts as offered.
    if (!matchingActions().contains(action))
        return;
    // Checked here as well as in the rows, because a greyed row can still be selected and Return
    // leads straight here.
    if (m_source.unavailableReason && m_source.unavailableReason(action, m_targetID))
        return;
    if (!m_source.run)
        return;
    Outcome outcome = m_source.run(action, m_targetID);
    if (outcome.closes) {
        // The close may end this palette: nothing of it is touched afterwards.
        if (m_close)
            m_close(CloseReason::actionRan);
        return;
    }
    // Clearing comes before setting, so an outcome that asks for both shows its new message. One
    // that asks for neither leaves the earlier message standing.
    if (outcome.clearsFeedback)
        m_feedback.reset();
    if (outcome.feedback)
        m_feedback = outcome.feedback;
    if (outcome.task) {
        m_task = *outcome.task;
        // Continued on the application: a palette closed meanwhile is never touched (Qt asserts when a
        // continuation's context dies before the future ends).
        QPointer<QuickActionPalette> self(this);
        thenQueued(*m_task, qApp, [self](std::optional<QString> feedback) {
            if (!self)
                return;
            // The task is cleared before the rebuild, which reads it to hide the busy label and
            // enable the target picker again. A result without text removes the earlier message.
            self->m_task.reset();
            self->m_feedback = std::move(feedback);
            self->rebuild();
        });
    }
    rebuild();
}

// The entry is returned so that the caller can compare it with the menu's result; a dismissed menu
// gives null, which never equals it.
QAction* QuickActionPalette::runMenuEntry(QMenu& menu, const QuickAction& action) const {
    QAction* entry = menu.addAction(QStringLiteral("Run ") + action.title());
    const bool blocked = m_source.unavailableReason && m_source.unavailableReason(action, m_targetID);
    entry->setEnabled(!blocked && !m_task);
    return entry;
}

// The last run's message comes first, then the reason the selected action cannot run, and only
// then the count of listed actions.
QString QuickActionPalette::statusText() const {
    if (m_feedback)
        return *m_feedback;
    if (m_selected && m_source.unavailableReason) {
        if (const auto reason = m_source.unavailableReason(*m_selected, m_targetID))
            return *reason;
    }
    return countedNoun(visibleActions().size(), QStringLiteral("action")) + QStringLiteral(". Return runs the chosen one.");
}

// Returning true consumes the key. Up and Down are taken only from the search field, so typing can
// go on while the selection moves; in the list they keep their usual effect, which arrives through
// the current-item signal.
bool QuickActionPalette::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        if (watched == m_search && key->key() == Qt::Key_Down) {
            moveSelection(1);
            return true;
        }
        if (watched == m_search && key->key() == Qt::Key_Up) {
            moveSelection(-1);
            return true;
        }
        if (key->key() == Qt::Key_Escape || (key->key() == Qt::Key_Period && key->modifiers() == Qt::ControlModifier)) {
            if (m_close)
                m_close(CloseReason::dismissed);
            return true;
        }
        // Consumed before the list sees it, so its activation signal does not run the action a
        // second time.
        if (watched == m_list && (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter)) {
            if (m_selected)
                run(*m_selected);
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void QuickActionPalette::select(const std::optional<QuickAction>& action) {
    m_selected = action;
    rebuild();
    // The keys stay in the search field, so the list announces no focus of its own: the chosen row
    // is told as the one a screen reader follows.
    if (KitAccessibleEvents::wanted() && m_list->isVisible() && m_list->currentRow() >= 0) {
        // Sent after the rebuild, since the row numbers belong to the new list. They count headers
        // too: the first action has index 0 but sits in row 1.
        QAccessibleEvent focus(m_list, QAccessible::Focus);
        focus.setChild(m_list->currentRow());
        KitAccessibleEvents::send(focus);
    }
}

// The source is asked for windows only while the selected action arranges one. For other actions
// the row is hidden and the chosen target is kept.
void QuickActionPalette::refreshTargets() {
    const bool arranging = m_selected && (m_selected->kind == QuickAction::Kind::arrange || m_selected->kind == QuickAction::Kind::region);
    if (arranging && m_source.targets) {
        const QList<Target> fresh = m_source.targets();
        // The second test builds the first real picker even when no window is open, as an empty
        // list equals the initial empty targets.
        if (fresh != m_targets || m_targetPicker->choices().isEmpty()) {
            m_targets = fresh;
            QStringList titles{QStringLiteral("Choose a window")};
            for (const Target& each : m_targets)
                titles.append(each.title);
            auto* picker = new KitPicker(titles);
            picker->setAccessibleName(QStringLiteral("Target Window"));
            connect(picker, &KitPicker::activated, this, [this](int index) {
                setTargetID(index >= 1 && index <= m_targets.size() ? std::optional(m_targets.at(index - 1).id)
                                                                     : std::nullopt);
            });
            // The layout hands back the old layout item, which the caller must delete; that does
            // not delete the old picker, so it goes separately.
            delete m_targetRow->layout()->replaceWidget(m_targetPicker, picker);
            delete m_targetPicker;
            m_targetPicker = picker;
        }
        const auto found = std::find_if(m_targets.begin(), m_targets.end(),
                                        [this](const Target& each) { return each.id == m_targetID; });
        // A chosen window that has gone is no longer the target, and what was said about it goes too.
        if (m_targetID && found == m_targets.end()) {
            m_targetID.reset();
            m_feedback.reset();
        }
        // Entry 0 is the prompt, so windows are shifted by one: the third window, at position 2,
        // is entry 3, and choosing entry 3 reads position 2 again.
        m_targetPicker->setCurrentIndex(found == m_targets.end() ? 0 : static_cast<int>(found - m_targets.begin()) + 1);
        m_targetPicker->setEnabled(!m_task);
    }
    m_targetRow->setVisible(arranging);
}

void QuickActionPalette::rebuild() {
    m_rebuilding = true;
    m_list->clear();
    const QColor ink = palette().color(QPalette::WindowText);
    int index = 0;
    for (const auto& [name, actions] : sections()) {
        auto* header = new QListWidgetItem(name, m_list);
        header->setFlags(Qt::NoItemFlags);
        const QFont headerFont = KitFont::make(11, QFont::DemiBold);
        header->setFont(headerFont);
        // Without an explicit -1 the missing value would read as 0, and the header would stand for
        // the first action.
        header->setData(actionRole, -1);
        // A header sized to its text alone sits against the divider above it, its letters cut.
        header->setSizeHint(QSize(0, QFontMetrics(headerFont).height() + headerPadding));
        for (const QuickAction& action : actions) {
            auto* row = new QListWidgetItem(action.title(), m_list);
            // The index runs on across sections. With sections of two and three actions, the
            // second section's rows carry 2, 3 and 4.
            row->setData(actionRole, index++);
            row->setSizeHint(QSize(0, 34));
            row->setIcon(QIcon(KitSymbols::pixmap(action.symbol(), 16, ink, devicePixelRatioF())));
            const auto reason =
                m_source.unavailableReason ? m_source.unavailableReason(action, m_targetID) : std::nullopt;
            row->setToolTip(reason.value_or(action.title()));
            row->setData(Qt::AccessibleDescriptionRole, reason.value_or(QStringLiteral("Press Return to run this action.")));
            // The row is only greyed, not disabled, so it can still be selected and its reason
            // read in the status line.
            if (reason)
                row->setForeground(palette().color(QPalette::PlaceholderText));
            // The rows are new objects after each rebuild, so the selection is found again by
            // value. If no row equals it, none is highlighted.
            if (m_selected && action == *m_selected) {
                m_list->setCurrentItem(row);
                m_list->scrollToItem(row);
            }
        }
    }
    m_rebuilding = false;
    // Headers are counted too, but a section exists only with at least one action, so zero means
    // nothing matched.
    const bool empty = m_list->count() == 0;
    m_list->setVisible(!empty);
    m_empty->setVisible(empty);
    m_empty->setText(empty ? QStringLiteral("No results for “%1”.\nCheck the spelling or try a new search.").arg(query())
                           : QString());
    m_busy->setVisible(m_task.has_value());
    m_clear->setVisible(!m_task && !query().isEmpty());
    // Targets come before the status, because a vanished window clears the target and the message
    // that the status text reads.
    refreshTargets();
    refreshStatus();
}

void QuickActionPalette::refreshStatus() {
    m_status->setText(statusText());
}

} // namespace talvorn
