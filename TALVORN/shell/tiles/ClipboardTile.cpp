/*
 * Turns the clipboard controller's history into a one-line subtitle and at most one chip. Each of
 * the connected controller signals leads to refresh(), which builds a fresh State from the
 * controller and hands it to showState(). That in turn asks the static helpers for the text and
 * the chip, so those rules depend on nothing but their arguments. A press on the previous chip
 * goes through refresh() again before it picks a copy.
 */
#include "TALVORN/shell/tiles/ClipboardTile.h"

#include "TALVORN/clipboard/page/ClipboardHistoryStatus.h"

#include "TALVORN/clipboard/controller/ClipboardController.h"
#include "TALVORN/clipboard/store/ClipboardDate.h"
#include "TALVORN/kit/DSChip.h"
#include "TALVORN/shell/tiles/TileHeader.h"

#include <QHBoxLayout>
#include <QVBoxLayout>
#include <algorithm>

namespace talvorn {

// The clock must be callable: the refresh() at the end of the constructor already reads it through
// showState().
ClipboardTile::ClipboardTile(ClipboardController* clipboard, bool compact, std::function<QDateTime()> now, QWidget* parent)
    : QWidget(parent)
    , m_clipboard(clipboard)
    , m_compact(compact)
    , m_now(std::move(now))
    , m_header(new TileHeader(QStringLiteral("doc.on.clipboard.fill"), DSCategory::work, false, QStringLiteral("Clipboard"),
                              QString()))
    , m_turnOn(new DSChip(QStringLiteral("Turn On History"), std::nullopt, false))
    , m_previous(new DSChip(compact ? QStringLiteral("Previous") : QStringLiteral("Copy Previous Again"),
                            QStringLiteral("arrow.uturn.backward"), false)) {
    m_turnOn->setOneShot(true);
    m_previous->setOneShot(true);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(6);
    column->addWidget(m_header);
    auto* chips = new QHBoxLayout;
    chips->setSpacing(DSChip::itemSpacing);
    m_previous->setToolTip(QStringLiteral("Put the copy before this one back on the clipboard"));
    for (DSChip* chip : {m_turnOn, m_previous}) {
        // Like the panel's other tile controls, a chip takes the focus only from the keyboard.
        chip->setFocusPolicy(Qt::TabFocus);
        chips->addWidget(chip, 0, Qt::AlignVCenter);
    }
    chips->addStretch(1);
    column->addLayout(chips);
    column->addStretch(1);
    connect(m_turnOn, &QAbstractButton::clicked, this, [this] {
        if (m_clipboard)
            m_clipboard->startMonitoring(true);
    });
    connect(m_previous, &QAbstractButton::clicked, this, &ClipboardTile::copyPrevious);
    if (clipboard) {
        // The list deduces one type for all its members, so a signal with other parameters needs a
        // connect of its own.
        for (auto signal : {&ClipboardController::isMonitoringChanged, &ClipboardController::libraryChanged,
                            &ClipboardController::isBusyChanged, &ClipboardController::isEnabledChanged,
                            &ClipboardController::needsRecoveryChanged, &ClipboardController::waitsForKeychainChanged,
                            &ClipboardController::settingsIssueChanged, &ClipboardController::revisionChanged})
            connect(clipboard, signal, this, &ClipboardTile::refresh);
    }
    // Comes after the layouts are in place. The chips are made without a parent, and showing one
    // before the layout adopts it would open it as a separate window.
    refresh();
}

// Takes the list by value, so the caller's order is untouched. The sort is stable: copies with the
// same time keep the order they came in, which keeps the choice of the second one repeatable.
QList<ClipboardTile::Copy> ClipboardTile::newestFirst(QList<Copy> copies) {
    std::stable_sort(copies.begin(), copies.end(),
                     [](const Copy& left, const Copy& right) { return left.createdAt > right.createdAt; });
    return copies;
}

QString ClipboardTile::relativeDate(const QDateTime& date, const QDateTime& now) {
    const qint64 seconds = date.secsTo(now);
    // A date ahead of the clock gives negative seconds and also reads as "now".
    if (seconds < 60)
        return QStringLiteral("now");
    if (seconds < 3600)
        return QStringLiteral("%1 min ago").arg(seconds / 60);
    // Counts calendar dates, not spans of 24 hours. A copy from 23:00 read at 01:00 is one day
    // back but only 7200 seconds old, so the six-hour rule below gives "2 hr ago"; read at 08:00
    // it is nine hours old and becomes "yesterday".
    const qint64 days = date.date().daysTo(now.date());
    if (days == 0 || seconds < 6 * 3600)
        return QStringLiteral("%1 hr ago").arg(seconds / 3600);
    if (days == 1)
        return QStringLiteral("yesterday");
    if (days < 7)
        return QStringLiteral("%1 days ago").arg(days);
    // The divisions round down: 13 days give "1 wk ago", 30 give "4 wk ago" and 31 give "1 mo
    // ago".
    if (days < 31)
        return QStringLiteral("%1 wk ago").arg(days / 7);
    if (days < 365)
        return QStringLiteral("%1 mo ago").arg(days / 30);
    return QStringLiteral("%1 yr ago").arg(days / 365);
}

// With three copies, the newest five minutes old, this gives "3 copies · newest 5 min ago", or "3
// · 5 min ago" when compact. While history is not on, the age is dropped and the count follows the
// state's title, as in " · 3 kept". An empty history shows the title alone.
QString ClipboardTile::statusText(const State& state, bool compact, const QDateTime& now) {
    const qsizetype count = state.copies.size();
    if (state.monitoring && count > 0) {
        const QString when = relativeDate(newestFirst(state.copies).first().createdAt, now);
        if (compact)
            return QString::number(count) + QStringLiteral(" · ") + when;
        return QString::number(count) + (count == 1 ? QStringLiteral(" copy · newest ") : QStringLiteral(" copies · newest ")) + when;
    }
    const QString title = ClipboardHistoryStatus::title(state.monitoring ? ClipboardHistoryState::on
                                                         : state.paused   ? ClipboardHistoryState::paused
                                                                          : ClipboardHistoryState::off);
    if (state.monitoring || count == 0)
        return title;
    return title + QStringLiteral(" · ") + QString::number(count) + QStringLiteral(" kept");
}

ClipboardTile::Chip ClipboardTile::chip(const State& state) {
    // Turning on would not get past the unreadable file: the Clipboard page says what to do with it.
    if (!state.monitoring && !state.paused && state.copies.isEmpty())
        return Chip::turnOn;
    // The previous copy exists only from two copies on. Monitoring plays no part, so kept copies
    // can be put back while history is off.
    if (state.copies.size() >= 2)
        return Chip::previous;
    return Chip::none;
}

void ClipboardTile::refresh() {
    // Without a controller the defaults stand: the tile reads as off, and the turn-on chip is
    // shown but disabled.
    State state;
    if (m_clipboard) {
        // The page's header reads the same answer.
        const ClipboardHistoryState history = ClipboardHistoryStatus::of(*m_clipboard);
        state.monitoring = history == ClipboardHistoryState::on;
        state.ready = m_clipboard->isReady();
        state.paused = history == ClipboardHistoryState::paused;
        for (const ClipboardEntry& entry : m_clipboard->library().entries)
            state.copies.append(
                {entry.id, QDateTime::fromMSecsSinceEpoch(qint64(ClipboardDate::toUnix(entry.createdAt) * 1000.0), Qt::UTC)});
    }
    showState(state);
}

void ClipboardTile::showState(const State& state) {
    m_state = state;
    const QString text = statusText(state, m_compact, m_now());
    m_header->setSymbol(QStringLiteral("doc.on.clipboard.fill"), state.monitoring);
    m_header->setSubtitle(text);
    setAccessibleName(QStringLiteral("Clipboard, ") + text);
    const Chip shown = chip(state);
    m_turnOn->setVisible(shown == Chip::turnOn);
    m_turnOn->setEnabled(m_clipboard && state.ready);
    m_previous->setVisible(shown == Chip::previous);
    m_previous->setEnabled(m_clipboard != nullptr);
}

QString ClipboardTile::status() const {
    return m_header->subtitle();
}

QAbstractButton* ClipboardTile::shownChip() const {
    // Asks isHidden() and not isVisible(), which is false for both chips as long as the tile
    // itself is not on screen.
    if (!m_turnOn->isHidden())
        return m_turnOn;
    if (!m_previous->isHidden())
        return m_previous;
    return nullptr;
}

void ClipboardTile::copyPrevious() {
    if (!m_clipboard)
        return;
    // Read again as the chip is pressed: the library may have moved since the tile last drew.
    refresh();
    const QList<Copy> ordered = newestFirst(m_state.copies);
    if (ordered.size() < 2)
        return;
    // Index 1 is the copy just before the newest. The revision is read right after the refresh, so
    // it belongs to the same library as the id.
    m_clipboard->copyEntries({ordered.at(1).id}, ClipboardCopyFormat::original, QStringLiteral("\n"),
                             m_clipboard->revision(), false);
}

} // namespace talvorn
