#pragma once

#include <QDateTime>
#include <QHash>
#include <QTimer>
#include <QUuid>
#include <QWidget>
#include <functional>

class QVBoxLayout;

namespace talvorn {

class KeepAwakeController;
class KeepAwakeSessionRow;
class TalvornSurface;

// The card of the running and waiting keep-awake sessions: a count with "End All Sessions", one row per
// active session and one line per pending one. It holds no session data: it draws what the controller
// publishes and redraws when it changes; rows are kept by session id so that a row's rename sheet
// survives a redraw. While any active session has an end time the countdowns advance once a second.
// Main thread only.
class KeepAwakeSessionsView final : public QWidget {
    Q_OBJECT

public:
    KeepAwakeSessionsView(KeepAwakeController& controller, std::function<QDateTime()> now, QWidget* parent = nullptr);

    TalvornSurface* surface() const { return m_surface; }
    QList<KeepAwakeSessionRow*> rows() const;
    bool isTicking() const { return m_ticker.isActive(); }
    // Draws everything again from the controller.
    void refresh();
    // Advances every countdown to now.
    void tick();

private:
    QWidget* pendingRow(const QUuid& id, const QString& label, const QString& detail);

    KeepAwakeController& m_controller;
    std::function<QDateTime()> m_now;
    TalvornSurface* m_surface = nullptr;
    QVBoxLayout* m_body = nullptr;
    QHash<QUuid, KeepAwakeSessionRow*> m_rows;
    QTimer m_ticker;
};

} // namespace talvorn
