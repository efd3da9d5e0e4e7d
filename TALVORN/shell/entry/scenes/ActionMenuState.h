#pragma once

#include <QObject>
#include <QPointer>
#include <functional>
#include <vector>

namespace talvorn {

class AppModel;

// Which items of the application's menus are enabled, condensed into flags so that the menus never
// ask a controller while they are drawn.
//
// Every watched change signal is re-delivered on a later turn of the event loop, and each delivery
// recomputes the flags; flagsChanged is emitted only when at least one flag differs, so the menus are
// updated rarely however often the watched objects change. The model is held weakly: once it is gone
// the flags stay as they were. Main thread only.
class ActionMenuState final : public QObject {
    Q_OBJECT

public:
    // One flag per enabling condition of a menu item, compared field by field.
    struct Flags {
        // The Battery module's state exists and it is on.
        bool battery = false;
        // Some screen is darkened or a darkening preview runs.
        bool dimming = false;
        // A camera preview is starting or live.
        bool camera = false;
        // The microphone's mute may be flipped now; a microphone hold runs (or its restore failed).
        bool microphoneCanChange = false;
        bool microphoneHeld = false;

        friend bool operator==(const Flags&, const Flags&) = default;
    };

    // Subscribes to the model and computes the flags once, so they are current from the start.
    explicit ActionMenuState(AppModel& model, QObject* parent = nullptr);

    const Flags& flags() const { return m_flags; }

    // Recomputes the flags now; publishes them only when they differ.
    void refresh();

signals:
    void flagsChanged();

private:
    // One condition: the flag it sets and how it is read from the model. Controller-backed flags add
    // a row here and their controller's change signal to the watched sources.
    struct FlagRow {
        bool Flags::*flag;
        std::function<bool(const AppModel&)> read;
    };
    static const std::vector<FlagRow>& flagRows();

    QPointer<AppModel> m_model;
    Flags m_flags;
};

} // namespace talvorn
