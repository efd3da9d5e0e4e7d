#pragma once

#include "TALVORN/devices/audio/AudioAppActivity.h"

#include <QHash>
#include <QTimer>
#include <QWidget>

class QAbstractButton;

namespace talvorn {

class AppSoundRow;
class AppVolumeMixer;
class KitSwitch;
class KitText;
class V2Empty;
class V3List;
class V3Section;

// "Sound by app" of the Sound page: the applications that play or record, each with its own volume
// while per-app volume is on. It keeps no state of the mixer's; rows are keyed by application and
// updated in place when the mixer publishes, so a drag in progress survives a refresh.
class AppSoundSection final : public QWidget {
    Q_OBJECT
public:
    explicit AppSoundSection(AppVolumeMixer& mixer, QWidget* parent = nullptr);

    V3Section* section() const { return m_section; }
    KitSwitch* enabledSwitch() const { return m_switch; }
    // The rows shown now, in order.
    QList<AppSoundRow*> rows() const;
    V2Empty* emptyBlock() const { return m_empty; }
    KitText* noteText() const { return m_note; }
    KitText* issueText() const { return m_issue; }
    QAbstractButton* resetButton() const { return m_reset; }
    QWidget* microphoneNote() const { return m_microphoneNote; }
    // "Hide Apps That Aren't Playing" / "Show All Open Apps · N".
    QAbstractButton* showAllButton() const { return m_showAll; }

    // The applications that play, record, or have a level waiting for them, in the mixer's order.
    static QList<AudioAppActivity> activeApps(const AppVolumeMixer& mixer);
    // The open applications that are not active, by name.
    static QList<AudioAppActivity> quietApps(const AppVolumeMixer& mixer);

    // The rows as last read while the sound server is gone: dimmed and still, until it answers again.
    void setCurrent(bool current);
    bool isCurrent() const { return m_current; }

    // How often the rows' loudness is redrawn while the section is seen: the meters' own rate.
    static constexpr int loudnessMilliseconds = 40;
    bool isShowingLoudness() const { return m_loudnessTimer.isActive(); }

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void refresh();

    AppVolumeMixer& m_mixer;
    V3Section* m_section = nullptr;
    QWidget* m_switchRow = nullptr;
    KitSwitch* m_switch = nullptr;
    V3List* m_list = nullptr;
    QHash<QString, AppSoundRow*> m_rows;
    QList<AppSoundRow*> m_order;
    V2Empty* m_empty = nullptr;
    KitText* m_emptyText = nullptr;
    KitText* m_note = nullptr;
    QAbstractButton* m_reset = nullptr;
    QWidget* m_microphoneNote = nullptr;
    QAbstractButton* m_showAll = nullptr;
    // View state only: list the quiet open applications after the active ones.
    bool m_showsAllApps = true;
    bool m_current = true;
    KitText* m_issue = nullptr;
    QTimer m_loudnessTimer;
};

} // namespace talvorn
