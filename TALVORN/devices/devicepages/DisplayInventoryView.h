#pragma once

#include "TALVORN/devices/displays/DisplayInventoryRecord.h"

#include <QDateTime>
#include <QWidget>

#include <functional>
#include <optional>

class QCheckBox;
class QLineEdit;
class QMenu;
class QStandardItemModel;
class QToolButton;
class QTreeView;

namespace talvorn {

class DisplayInventoryController;
class DSStatusStrip;
class EqualGrid;
class KitBorderedButton;
class KitText;
class V2Button;
class V2Empty;

// The "Display Details" sheet: what the last inventory read found — a chooser of the displays, the
// chosen display's facts and identity, its modes with a search and a desktop filter — and the
// commands to read again, export the snapshot, copy one display's details and forget it all. It only
// looks; it changes no display setting and starts no read by itself. Its state lives as long as one
// presentation. Main thread.
class DisplayInventoryView final : public QWidget {
    Q_OBJECT

public:
    struct Dependencies {
        DisplayInventoryController& displays;
        // Puts text on the clipboard; true when the clipboard took it.
        std::function<bool(const QString&)> copyText;
        // Where to save the snapshot; empty when the user cancelled. Null: the save dialog.
        std::function<QString()> chooseExportPath = {};
    };

    explicit DisplayInventoryView(Dependencies dependencies, QWidget* parent = nullptr);
    ~DisplayInventoryView() override;

    // The modes the filters leave, in their stored order: not for the desktop left out while
    // `desktopOnly`, then those whose search text holds `query` (case- and accent-insensitive).
    static QList<DisplayModeRecord> visibleModes(const QList<DisplayModeRecord>& modes, bool desktopOnly,
                                                 const QString& query);
    // "1512 × 982 3024 × 1964 120 Hz".
    static QString searchText(const DisplayModeRecord& mode);
    // "Read 5 minutes ago".
    static QString readTime(const QDateTime& capturedAt, const QDateTime& now);

    // The display shown: the selected one, else the snapshot's first.
    std::optional<DisplayInventoryRecord> selectedDisplay() const;
    void select(quint32 displayID);
    void setQuery(const QString& query);
    void setDesktopModesOnly(bool only);
    void exportSnapshot();
    void copySelected();

private:
    void refresh();
    void refreshModes(const DisplayInventoryRecord& record);

    Dependencies m_deps;
    std::optional<quint32> m_selection;
    QString m_query;
    bool m_desktopOnly = true;
    std::optional<QString> m_exportMessage;
    bool m_wasEnabled = true;

    V2Empty* m_off = nullptr;
    V2Empty* m_empty = nullptr;
    V2Button* m_read = nullptr;
    QWidget* m_content = nullptr;
    QWidget* m_chips = nullptr;
    KitText* m_readTime = nullptr;
    KitBorderedButton* m_readAgain = nullptr;
    QToolButton* m_more = nullptr;
    QMenu* m_menu = nullptr;
    DSStatusStrip* m_stale = nullptr;
    KitText* m_message = nullptr;
    KitText* m_notes = nullptr;
    KitText* m_title = nullptr;
    KitText* m_badges = nullptr;
    QList<std::pair<KitText*, KitText*>> m_facts;
    KitText* m_identityLabel = nullptr;
    KitText* m_identity = nullptr;
    KitText* m_displayNotes = nullptr;
    KitText* m_count = nullptr;
    QCheckBox* m_desktopBox = nullptr;
    QLineEdit* m_search = nullptr;
    V2Empty* m_noMatch = nullptr;
    QTreeView* m_list = nullptr;
    QStandardItemModel* m_rows = nullptr;
    QList<quint32> m_chipIDs;
};

} // namespace talvorn
