#include "TALVORN/kit/V3ScrollSpy.h"

#include <QTimer>
#include <cmath>

namespace talvorn {

V3ScrollSpy::V3ScrollSpy(QObject* parent)
    : QObject(parent) {}

const V3ScrollSpy::Entry* V3ScrollSpy::find(const QString& id) const {
    for (const Entry& entry : m_entries) {
        if (entry.id == id)
            return &entry;
    }
    return nullptr;
}

std::optional<qreal> V3ScrollSpy::top(const QString& id) const {
    if (const Entry* entry = find(id))
        return entry->top;
    return std::nullopt;
}

std::optional<qreal> V3ScrollSpy::resting(const QString& id) const {
    if (const Entry* entry = find(id))
        return entry->resting;
    return std::nullopt;
}

void V3ScrollSpy::report(const QString& id, qreal top) {
    if (!std::isfinite(top))
        return;
    auto* entry = const_cast<Entry*>(find(id));
    if (entry) {
        entry->top = top;
        entry->resting = std::max(entry->resting, top);
    } else {
        m_entries.push_back({id, top, top});
    }
    recompute();
}

void V3ScrollSpy::setEnd(qreal end) {
    if (!std::isfinite(end))
        return;
    m_end = end;
    recompute();
}

void V3ScrollSpy::setViewport(qreal height) {
    m_viewport = std::isfinite(height) && height > 0 ? height : 0;
}

void V3ScrollSpy::recompute() {
    if (m_pinned) {
        if (!m_pinned->top)
            return;
        const Entry* pinnedEntry = find(m_pinned->id);
        if (!pinnedEntry)
            return;
        if (std::abs(pinnedEntry->top - *m_pinned->top) <= pinReleaseDistance)
            return;
        m_pinned.reset();
    }

    // The reading position: the lowest section that has reached the reading line, else the topmost.
    const Entry* reached = nullptr;
    const Entry* topmost = nullptr;
    for (const Entry& entry : m_entries) {
        if (entry.top <= readingLine && (!reached || entry.top > reached->top))
            reached = &entry;
        if (!topmost || entry.top < topmost->top)
            topmost = &entry;
    }
    const Entry* candidate = reached ? reached : topmost;

    // At the end of a scrolled page, a short last section that can never reach the reading line counts
    // once it is visible above the bottom margin.
    bool scrolled = false;
    for (const Entry& entry : m_entries) {
        if (entry.resting - scrolledThreshold > entry.top) {
            scrolled = true;
            break;
        }
    }
    if (scrolled && m_end && m_viewport > 0 && *m_end <= m_viewport + endTolerance) {
        const Entry* visible = nullptr;
        for (const Entry& entry : m_entries) {
            if (entry.top < m_viewport - bottomMargin && (!visible || entry.top > visible->top))
                visible = &entry;
        }
        if (visible)
            candidate = visible;
    }

    publish(candidate ? std::optional<QString>(candidate->id) : std::nullopt);
}

void V3ScrollSpy::publish(const std::optional<QString>& candidate) {
    if (candidate == m_current)
        return;
    m_current = candidate;
    emit currentChanged();
}

void V3ScrollSpy::pin(const QString& id, int delayMs) {
    m_pinned = Pin{id, std::nullopt};
    publish(id);
    // The single shot dies with the spy, so a page that is gone by then is left alone.
    QTimer::singleShot(std::max(0, delayMs), this, [this, id] { settlePin(id); });
}

void V3ScrollSpy::settlePin(const QString& id) {
    if (!m_pinned || m_pinned->id != id)
        return;
    m_pinned->top = top(id);
}

} // namespace talvorn
