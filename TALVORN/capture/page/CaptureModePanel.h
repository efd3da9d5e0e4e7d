#pragma once

#include "TALVORN/capture/coordinator/CaptureShortcutAction.h"
#include "TALVORN/capture/library/CaptureKinds.h"
#include "TALVORN/capture/library/CapturePreferences.h"

#include <QList>
#include <QMap>
#include <QPointer>
#include <QWidget>
#include <functional>
#include <optional>

class QAbstractButton;

namespace talvorn {

class CaptureCoordinator;
class DSChip;
class KitSegmentedControl;
class KitText;
class ScreenRecordingController;

// The working surface of "New capture": the mode picker, the targets of the mode, its aids (the
// screenshot chips, or the recording chips with the recording's settings in one line), the row of a
// running recording with its Stop & Save, and the coordinator's message. It keeps no state but the mode
// it shows; every click goes to the coordinator or the recording controller. Main thread.
class CaptureModePanel final : public QWidget {
    Q_OBJECT

public:
    struct Inputs {
        // Must outlive the panel.
        CaptureCoordinator& capture;
        // The recording controller; null: no recording row. Must outlive the panel.
        ScreenRecordingController* recording = nullptr;
        // The modes offered, in the picker's order; the picker shows only when there are several.
        QList<CaptureMode> modes = {CaptureMode::screenshot};
    };

    // One choice of the target grid, as the mode shows it.
    struct Target {
        QString title;
        QString symbol;
        QString subtitle;
        bool prominent = false;
        // The shortcut shown as key caps, when one is set for it.
        std::optional<CaptureShortcutAction> shortcut;
        std::function<void(CaptureCoordinator&, CaptureMode)> start;
    };

    static QList<Target> targets(CaptureMode mode);
    static QString subtitle(CaptureMode mode);
    static QString title(CaptureMode mode);
    // The timer chip's cycle 0 → 3 → 5 → 10 → 0; any other value gives 0.
    static int nextTimer(int timer);
    static QString timerTitle(int timer);
    // "Sharp: full screen resolution · 60 fps · stops after 10 min. Change it in Options."
    static QString recordingSummary(const CapturePreferences& preferences);

    CaptureModePanel(Inputs inputs, CaptureMode mode, QWidget* parent = nullptr);

    CaptureMode mode() const { return m_mode; }
    // Shows another mode's targets and aids; the picker follows.
    void showMode(CaptureMode mode);
    // Reads the coordinator and the recording controller again.
    void refresh();

    // Views, for tests and screenshots.
    KitSegmentedControl* picker() const { return m_picker; }
    KitText* subtitleLine() const { return m_subtitle; }
    QList<QAbstractButton*> targetButtons() const { return m_targets; }
    // Timer, Pointer, Copy too, Open editor.
    QList<DSChip*> screenshotChips() const { return m_chips; }
    // The screenshot chips' row; hidden outside screenshot mode.
    QWidget* screenshotAids() const { return m_screenshotAids; }
    // Microphone, Desktop sound, Camera bubble, Clicks, Keys, timer.
    QList<DSChip*> recordingChips() const { return m_recordingChips; }
    QWidget* recordingAids() const { return m_recordingAids; }
    KitText* recordingSummaryLine() const { return m_summary; }
    // Shown only when this desktop cannot record.
    KitText* unsupportedLine() const { return m_unsupported; }
    QWidget* recordingRow() const { return m_recordingRow; }
    KitText* recordingLabel() const { return m_recordingLabel; }
    QAbstractButton* stopButton() const { return m_stop; }
    KitText* messageLine() const { return m_message; }

signals:
    // The user picked a mode in the picker.
    void modeChosen(talvorn::CaptureMode mode);

private:
    void buildTargets();
    void refreshChips();
    void refreshRecording();
    DSChip* chip(const QString& title, const QString& symbol, bool red, std::function<void(CapturePreferences&)> flip,
                 QList<DSChip*>& into, QWidget* flowHost);

    Inputs m_in;
    CaptureMode m_mode;
    QMap<CaptureShortcutAction, QString> m_shownShortcuts;
    KitSegmentedControl* m_picker = nullptr;
    KitText* m_subtitle = nullptr;
    QWidget* m_targetHost = nullptr;
    QWidget* m_targetGrid = nullptr;
    QList<QAbstractButton*> m_targets;
    QWidget* m_screenshotAids = nullptr;
    QList<DSChip*> m_chips;
    QWidget* m_recordingAids = nullptr;
    QList<DSChip*> m_recordingChips;
    KitText* m_summary = nullptr;
    KitText* m_unsupported = nullptr;
    QWidget* m_recordingRow = nullptr;
    KitText* m_recordingLabel = nullptr;
    QAbstractButton* m_stop = nullptr;
    KitText* m_message = nullptr;
};

} // namespace talvorn
