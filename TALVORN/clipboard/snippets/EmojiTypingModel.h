#pragma once

#include <QList>
#include <QObject>
#include <QString>

namespace talvorn {

// What the emoji suggestion panel shows: up to six matches and the highlighted row. Main thread.
class EmojiTypingModel final : public QObject {
    Q_OBJECT

public:
    struct Match {
        QString emoji;
        QString name;
        bool operator==(const Match&) const = default;
    };

    using QObject::QObject;

    const QList<Match>& matches() const { return m_matches; }
    int selected() const { return m_selected; }
    void setMatches(const QList<Match>& matches);
    void setSelected(int selected);

signals:
    void matchesChanged();
    void selectedChanged();

private:
    QList<Match> m_matches;
    int m_selected = 0;
};

} // namespace talvorn
