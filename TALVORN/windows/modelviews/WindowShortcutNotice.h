#pragma once

#include "TALVORN/vocabulary/TalvornModule.h"
#include "TALVORN/vocabulary/SettingsTab.h"

#include <QWidget>
#include <functional>

class QAbstractButton;

namespace talvorn {

class WindowManagementModel;
class KitText;
class TalvornSurface;

// On a window module's page: a notice when one of the module's global shortcuts is held by another
// application, with the two ways out (choose other keys, or free them and register again), and on the
// window-management page the window utilities running beside TALVORN. It holds no state: it is rebuilt
// from the model's published values whenever they change. Main thread only.
class WindowShortcutNotice final : public QWidget {
    Q_OBJECT

public:
    // Opens the settings at `destination`: the switcher's options for the switcher, the Shortcuts tab
    // otherwise. The page that hosts the notice supplies it.
    using OpenSettings = std::function<void(SettingsTab destination)>;

    // `model` must outlive the notice.
    WindowShortcutNotice(WindowManagementModel& model, TalvornModule module, OpenSettings openSettings,
                         QWidget* parent = nullptr);

    // Whether a shortcut of the module is in conflict; inactive and active ones are not.
    bool needsAttention() const;
    // Registers the module's shortcuts again.
    void checkShortcutsAgain();

    // The attention surface; null while it is not shown.
    TalvornSurface* surface() const { return m_surface; }
    QAbstractButton* reviewButton() const { return m_review; }
    QAbstractButton* checkAgainButton() const { return m_checkAgain; }
    // The "Also running" line; null while it is not shown.
    KitText* alsoRunning() const { return m_alsoRunning; }

private:
    void rebuild();

    WindowManagementModel& m_model;
    TalvornModule m_module;
    OpenSettings m_openSettings;
    TalvornSurface* m_surface = nullptr;
    QAbstractButton* m_review = nullptr;
    QAbstractButton* m_checkAgain = nullptr;
    KitText* m_alsoRunning = nullptr;
};

} // namespace talvorn
