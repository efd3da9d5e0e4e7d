#pragma once

#include "TALVORN/extras/nowlist/TalvornEffect.h"

#include <QTimer>
#include <QWidget>
#include <functional>

class QVBoxLayout;

namespace talvorn {

class AppModel;
class KeepAwakeController;
class Navigation;

// What the tools' controllers say they are doing now, for the effects. A module that is off, and a tool
// this build does not have, add nothing. Main thread.
TalvornEffectInputs readEffectInputs(AppModel& model);

// What TALVORN runs now, on the Home page in full and in the panel in its compact form: one row per effect with the button that ends, stops,
// clears, pauses, skips or opens it, then what was left from before and waits for the user (outputs a
// killed job left, an interrupted rename, a result or removal record to review), or "All quiet" when
// there is none of these. Redrawn whenever one of the controllers it reads announces a change. Main thread.
class NowList final : public QWidget {
public:
    // `compact`: only what TALVORN changes, at most `limit` rows, nothing at all when none is left.
    NowList(AppModel& model, Navigation& router, bool compact, int limit, std::function<void()> onNavigate,
            QWidget* parent = nullptr);

    const QList<TalvornEffect>& effects() const { return m_effects; }
    // The row of an effect, by id; none when it is not listed.
    QWidget* row(const QString& id) const;
    bool showsEmptyState() const;
    // Redraws now instead of with the next event loop turn.
    void redraw();

    // The buttons a row has, by effect id: ("End"), ("Skip", "Stop"), ("Open") …
    static QStringList buttonTitles(const QString& id);
    // The compact keep-awake row's detail: "Until you end it" while a session has no end, else the
    // time left ("25m left", "1h 05m left").
    static QString compactAwakeDetail(const KeepAwakeController& awake);

private:
    void scheduleRedraw();
    void act(const TalvornEffect& effect, const QString& button);
    void open(const TalvornEffect& effect);
    bool isDisabled(const QString& id) const;

    AppModel& m_model;
    Navigation& m_router;
    bool m_compact;
    int m_limit;
    std::function<void()> m_onNavigate;
    QList<TalvornEffect> m_effects;
    QVBoxLayout* m_rows = nullptr;
    QTimer m_coalesce;
};

} // namespace talvorn
