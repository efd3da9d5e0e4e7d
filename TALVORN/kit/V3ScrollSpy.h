#pragma once

#include <QObject>
#include <QString>
#include <optional>
#include <vector>

namespace talvorn {

// Which section of a page the reader is at. Sections report their top edges (in points from the top
// of the page's scroll view, falling as the content scrolls up); the page reports the bottom of its
// content and its own height. Main thread only; nothing is stored.
class V3ScrollSpy final : public QObject {
    Q_OBJECT
public:
    static constexpr qreal readingLine = 160;
    static constexpr qreal scrolledThreshold = 20;
    static constexpr qreal endTolerance = 4;
    static constexpr qreal bottomMargin = 40;
    static constexpr qreal pinReleaseDistance = 6;
    static constexpr int pinDelayMs = 700;

    struct Pin {
        QString id;
        std::optional<qreal> top;
        friend bool operator==(const Pin&, const Pin&) = default;
    };

    explicit V3ScrollSpy(QObject* parent = nullptr);

    // The section the menu marks; none until a section reports.
    std::optional<QString> current() const { return m_current; }
    std::optional<qreal> top(const QString& id) const;
    // The largest top ever reported: the section's place with the content scrolled to its start.
    std::optional<qreal> resting(const QString& id) const;
    std::optional<qreal> end() const { return m_end; }
    qreal viewport() const { return m_viewport; }
    std::optional<Pin> pinned() const { return m_pinned; }

    // Records a section's top edge and recomputes. Non-finite values are ignored.
    void report(const QString& id, qreal top);
    // Records the bottom edge of the content and recomputes. Non-finite values are ignored.
    void setEnd(qreal end);
    // Records the page's height; does not recompute. Non-finite or negative values count as 0.
    void setViewport(qreal height);
    void recompute();
    // Marks `id` at once and holds the mark while the page scrolls there; after `delayMs` the section's
    // position is taken as the pin's rest, and the first report that finds it more than 6 points away
    // releases the pin. A later pin replaces an earlier one.
    void pin(const QString& id, int delayMs = pinDelayMs);
    void settlePin(const QString& id);

Q_SIGNALS:
    void currentChanged();

private:
    struct Entry {
        QString id;
        qreal top = 0;
        qreal resting = 0;
    };
    const Entry* find(const QString& id) const;
    void publish(const std::optional<QString>& candidate);

    std::optional<QString> m_current;
    std::vector<Entry> m_entries; // in the order of their first report
    std::optional<qreal> m_end;
    qreal m_viewport = 0;
    std::optional<Pin> m_pinned;
};

} // namespace talvorn
