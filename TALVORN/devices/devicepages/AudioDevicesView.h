#pragma once

#include "TALVORN/vocabulary/AudioDeviceSnapshot.h"

#include <QPointer>
#include <QStringList>
#include <QWidget>
#include <functional>
#include <optional>

class QLabel;
class QProgressBar;
class QTableWidget;
class QToolButton;
class QVBoxLayout;

namespace talvorn::platform {
class Pasteboard;
} // namespace talvorn::platform

namespace talvorn {

class AudioDeviceController;
class KitBorderedButton;
class KitSearchField;
class KitText;
class MediaControlsController;
class V2Empty;

// The Audio Devices module's page: the three default routes, a searchable table of every device of
// the last read with the selected device's details and actions, the preferred lists, and the routing
// explanations, folded away. Its own state is only the search, the selected row and the search focus;
// everything else is the controller's, and every action is one call of it. Main thread only.
class AudioDevicesView final : public QWidget {
    Q_OBJECT
public:
    struct Dependencies {
        AudioDeviceController& audio;
        // Null: no media card.
        MediaControlsController* media = nullptr;
        // Null: no "Copy Device Details".
        platform::Pasteboard* pasteboard = nullptr;
        std::function<void(bool)> setShortcutRecording = {};
    };

    explicit AudioDevicesView(Dependencies dependencies, QWidget* parent = nullptr);

    // The devices whose name, maker, connection or UID holds `query`, ignoring case; all for an empty
    // query (a query of blanks is not empty).
    static QList<AudioDeviceRecord> filtered(const std::optional<AudioDeviceSnapshot>& snapshot, const QString& query);
    // "Built-in · USB · 48,000 Hz" or "… · Sample rate unavailable".
    static QString detailCaption(const AudioDeviceRecord& device);

    QTableWidget* table() const { return m_table; }
    KitSearchField* search() const { return m_search; }
    const std::optional<QString>& selection() const { return m_selection; }
    // The selected device, when the search still shows it.
    std::optional<AudioDeviceRecord> selectedDevice() const;
    QWidget* detail() const { return m_detail; }
    QToolButton* routingDetails() const { return m_routingToggle; }

private:
    void redraw();
    void redrawMessages();
    void redrawDefaults();
    void redrawTable();
    void redrawDetail();
    void redrawPreferred();
    QWidget* preferredBox(AudioDeviceRole role);
    void repairSelection();

    Dependencies m_dependencies;
    QString m_query;
    std::optional<QString> m_selection;
    // The UIDs of the last read, in order; none while there is no read.
    std::optional<QStringList> m_uids;
    bool m_wasEnabled = false;
    bool m_filling = false;

    QVBoxLayout* m_messages = nullptr;
    QWidget* m_media = nullptr;
    V2Empty* m_off = nullptr;
    QWidget* m_on = nullptr;
    KitBorderedButton* m_refresh = nullptr;
    QProgressBar* m_progress = nullptr;
    KitBorderedButton* m_cancel = nullptr;
    QLabel* m_monitoring = nullptr;
    V2Empty* m_unavailable = nullptr;
    QWidget* m_deviceArea = nullptr;
    QVBoxLayout* m_defaults = nullptr;
    KitText* m_count = nullptr;
    KitSearchField* m_search = nullptr;
    QTableWidget* m_table = nullptr;
    KitText* m_showing = nullptr;
    QVBoxLayout* m_detailLayout = nullptr;
    QWidget* m_detail = nullptr;
    QVBoxLayout* m_preferred = nullptr;
    QToolButton* m_routingToggle = nullptr;
};

} // namespace talvorn
