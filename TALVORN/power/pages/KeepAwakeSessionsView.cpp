/*
 * Shows the controller's active sessions as rows and its pending ones as simple progress lines,
 * all inside one titled card. Each changed signal runs refresh, which throws away and redraws
 * everything except the session rows; those are kept by id in m_rows so that an open rename sheet
 * survives. Buttons only call the controller, and their effect comes back through changed. Between
 * changes a one-second timer passes the current time to the rows, and refresh runs that timer only
 * while some session has an end time.
 */
#include "TALVORN/power/pages/KeepAwakeSessionsView.h"

#include "TALVORN/kit/KitDivider.h"
#include "TALVORN/kit/KitFont.h"
#include "TALVORN/kit/KitSystemColors.h"
#include "TALVORN/kit/KitText.h"
#include "TALVORN/kit/SymbolTile.h"
#include "TALVORN/kit/V2Button.h"
#include "TALVORN/kit/TalvornSurface.h"
#include "TALVORN/power/keepawake/KeepAwakeController.h"
#include "TALVORN/power/pages/KeepAwakeSessionRow.h"

#include <QHBoxLayout>
#include <QProgressBar>
#include <QVBoxLayout>

namespace talvorn {

KeepAwakeSessionsView::KeepAwakeSessionsView(KeepAwakeController& controller, std::function<QDateTime()> now,
                                             QWidget* parent)
    : QWidget(parent), m_controller(controller), m_now(std::move(now)) {
    setObjectName(QStringLiteral("keepAwakeSessions"));
    auto* frame = new QVBoxLayout(this);
    frame->setContentsMargins(0, 0, 0, 0);
    auto* body = new QWidget;
    m_body = new QVBoxLayout(body);
    m_body->setContentsMargins(0, 0, 0, 0);
    m_body->setSpacing(12);
    m_surface = new TalvornSurface(QStringLiteral("Keeping Your Computer Awake"), QStringLiteral("moon.zzz.fill"),
                                   KitSystemColors::orange(), body);
    frame->addWidget(m_surface);
    // Only configured here; refresh decides whether the timer runs. The first refresh comes last
    // because it needs the surface, the body layout and the timer set up.
    m_ticker.setInterval(1000);
    connect(&m_ticker, &QTimer::timeout, this, &KeepAwakeSessionsView::tick);
    connect(&m_controller, &KeepAwakeController::changed, this, &KeepAwakeSessionsView::refresh);
    refresh();
}

// The order is taken from the controller's list, as m_rows only maps ids to rows. A session that
// has no row yet is skipped, so the result can be shorter than the list.
QList<KeepAwakeSessionRow*> KeepAwakeSessionsView::rows() const {
    QList<KeepAwakeSessionRow*> ordered;
    for (const KeepAwakeSession& session : m_controller.sessions()) {
        if (KeepAwakeSessionRow* row = m_rows.value(session.id))
            ordered.append(row);
    }
    return ordered;
}

void KeepAwakeSessionsView::tick() {
    // Read once for all rows, so that their countdowns step together. The rows are not rebuilt
    // here, only their countdown text changes.
    const QDateTime date = m_now();
    for (KeepAwakeSessionRow* row : std::as_const(m_rows))
        row->setDate(date);
}

void KeepAwakeSessionsView::refresh() {
    const QList<KeepAwakeSession>& sessions = m_controller.sessions();
    // With no active session the card takes its preparing title and symbol, and the description
    // and session rows are left out further down.
    const bool onlyPending = sessions.isEmpty();
    m_surface->title()->setText(onlyPending ? QStringLiteral("Preparing Session") : QStringLiteral("Keeping Your Computer Awake"));
    if (auto* symbol = dynamic_cast<SymbolTile*>(m_surface->titleSymbol()))
        symbol->setSymbol(onlyPending ? QStringLiteral("clock") : QStringLiteral("moon.zzz.fill"));

    // Rows of sessions still listed are kept, with a rename sheet that may be open; the rest is drawn anew.
    while (QLayoutItem* item = m_body->takeAt(0)) {
        if (QWidget* widget = item->widget()) {
            if (!qobject_cast<KeepAwakeSessionRow*>(widget))
                widget->deleteLater();
        } else if (QLayout* layout = item->layout()) {
            while (QLayoutItem* inner = layout->takeAt(0)) {
                if (inner->widget() && !qobject_cast<KeepAwakeSessionRow*>(inner->widget()))
                    inner->widget()->deleteLater();
                delete inner;
            }
        }
        delete item;
    }
    QSet<QUuid> listed;
    for (const KeepAwakeSession& session : sessions)
        listed.insert(session.id);
    // Drops the rows of sessions that have ended. Such a row is hidden at once because its
    // deletion waits for the event loop, which also lets a row finish the click that ended its own
    // session. erase returns the next entry, so the iterator is advanced only in the other branch.
    for (auto it = m_rows.begin(); it != m_rows.end();) {
        if (!listed.contains(it.key())) {
            it.value()->hide();
            it.value()->deleteLater();
            it = m_rows.erase(it);
        } else {
            ++it;
        }
    }

    auto* top = new QWidget;
    auto* topLine = new QHBoxLayout(top);
    topLine->setContentsMargins(0, 0, 0, 0);
    auto* count = new KitText(m_controller.activeSessionsText(), KitFont::make(13, QFont::Bold), KitSystemColors::label());
    count->setObjectName(QStringLiteral("activeCount"));
    count->setMaxLines(1);
    topLine->addWidget(count);
    topLine->addStretch();
    auto* endAll = new V2Button(QStringLiteral("End All Sessions"), QStringLiteral("stop.fill"), V2Button::Role::normal,
                                KitSystemColors::orange());
    endAll->setObjectName(QStringLiteral("endAll"));
    endAll->setToolTip(QStringLiteral("End every active session and cancel pending sessions"));
    connect(endAll, &QAbstractButton::clicked, this, [this] { m_controller.endAllSessions(); });
    topLine->addWidget(endAll);
    m_body->addWidget(top);

    const QDateTime date = m_now();
    if (!onlyPending) {
        auto* description = new KitText(m_controller.keepsDisplayAwake()
                                            ? QStringLiteral("Your computer and display stay awake while any session needs them.")
                                            : QStringLiteral("Your computer stays awake until the last session ends. Display sleep is allowed."),
                                        KitFont::make(12, QFont::Normal), KitSystemColors::secondaryLabel());
        description->setObjectName(QStringLiteral("displayDescription"));
        m_body->addWidget(description);
        auto* active = new QVBoxLayout;
        active->setSpacing(16);
        for (const KeepAwakeSession& session : sessions) {
            active->addWidget(new KitDivider);
            // Null for a session not seen before, which then gets a new row. A known id reuses its
            // row, so its rename state carries over.
            KeepAwakeSessionRow* row = m_rows.value(session.id);
            if (row) {
                // setSession redraws the row with the date it already had, so setDate has to
                // follow to bring the countdown up to now.
                row->setSession(session);
                row->setDate(date);
            } else {
                row = new KeepAwakeSessionRow(m_controller, session, date);
                m_rows.insert(session.id, row);
            }
            active->addWidget(row);
            row->show();
        }
        m_body->addLayout(active);
    }
    // Pending sessions are listed below the active ones and also when there are none. They have no
    // row object to keep, so their lines are made anew on each refresh.
    for (const PendingKeepAwakeSession& pending : m_controller.pendingSessions()) {
        const QString detail = pending.condition.detailText();
        // An empty name counts as no name. A pending session named "Backup" is titled "Backup ·
        // Checking target…" with the condition below it; without a name the condition's text
        // serves as both title and detail.
        const QString label = pending.name && !pending.name->isEmpty() ? *pending.name : detail;
        m_body->addWidget(pendingRow(pending.id, label, detail));
    }

    const bool timed = std::any_of(sessions.begin(), sessions.end(), [](const KeepAwakeSession& s) { return s.endsAt.has_value(); });
    // A running timer is left alone because start() would begin its interval again: with changes
    // arriving every 800 ms, the 1000 ms tick would never fire. Once no session has an end time
    // there is nothing to count down and the timer stops.
    if (timed && !m_ticker.isActive())
        m_ticker.start();
    else if (!timed)
        m_ticker.stop();
}

QWidget* KeepAwakeSessionsView::pendingRow(const QUuid& id, const QString& label, const QString& detail) {
    auto* row = new QWidget;
    row->setObjectName(QStringLiteral("pendingRow"));
    auto* line = new QHBoxLayout(row);
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(12);
    auto* progress = new QProgressBar;
    // Equal minimum and maximum make Qt show a busy indicator instead of a percentage, as the
    // check has no measurable progress.
    progress->setRange(0, 0);
    progress->setTextVisible(false);
    progress->setFixedSize(16, 16);
    progress->setAccessibleName(QStringLiteral("Checking ") + label + QStringLiteral(" target"));
    line->addWidget(progress, 0, Qt::AlignTop);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(4);
    auto* title = new KitText(label + QStringLiteral(" · Checking target…"), KitFont::make(13, QFont::Bold),
                              KitSystemColors::label());
    title->setObjectName(QStringLiteral("pendingTitle"));
    texts->addWidget(title);
    texts->addWidget(new KitText(detail, KitFont::make(13, QFont::Normal), KitSystemColors::secondaryLabel()));
    line->addLayout(texts, 1);
    auto* cancel = new V2Button(QStringLiteral("Cancel"), std::nullopt, V2Button::Role::normal, KitSystemColors::orange());
    cancel->setObjectName(QStringLiteral("cancelPending"));
    cancel->setAccessibleName(QStringLiteral("Cancel ") + label);
    // The id is captured by value because the reference comes from the controller's pending list,
    // whose entry may be gone by the time the button is clicked.
    connect(cancel, &QAbstractButton::clicked, this, [this, id] { m_controller.cancelPending(id); });
    line->addWidget(cancel, 0, Qt::AlignTop);
    return row;
}

} // namespace talvorn
