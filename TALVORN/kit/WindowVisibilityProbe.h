#pragma once

#include <QPointer>
#include <QWidget>
#include <functional>
#include <optional>

namespace talvorn {

// A zero-size view placed behind a view's content that tells whether the window showing it can be seen
// now: shown, not minimised, and exposed (a window wholly covered by others is reported as unexposed
// where the window system says so; with a compositor a shown window counts as seen). The first
// evaluation after the probe enters a window always delivers; later ones deliver only changes, and a
// change overtaken by the opposite one before it was delivered is dropped, so only the latest value
// reaches the action. Deliveries are queued, never made from within the window's own event. Main
// thread only.
class WindowVisibilityProbe final : public QWidget {
public:
    using Action = std::function<void(bool visible)>;

    explicit WindowVisibilityProbe(Action action, QWidget* parent = nullptr);
    ~WindowVisibilityProbe() override;

    // Replaces the action; a delivery already queued goes to the new one.
    void setAction(Action action) { m_action = std::move(action); }
    const std::optional<bool>& reported() const { return m_reported; }

    // Teardown as the probe leaves its view: no later change of the window reaches it, and a delivery
    // still queued is dropped, the not-visible report of a closing window too. The last reported value
    // and the action stay. Repeating it, or destroying the probe afterwards, changes nothing more.
    void dismantle();

    // Whether `window` can be seen now.
    static bool isSeen(const QWidget& window);

protected:
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void observe();
    void stopObserving();
    void evaluate();
    void report(bool visible);

    Action m_action;
    std::optional<bool> m_reported;
    QPointer<QWidget> m_window;
    QPointer<QWindow> m_handle;
    // Each report replaces the one before; a queued delivery of an older one does nothing.
    quint64 m_delivery = 0;
};

} // namespace talvorn
