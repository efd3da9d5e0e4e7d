#pragma once

#include "TALVORN/devices/radial/RadialPreferences.h"

#include <QList>
#include <QPointer>
#include <QString>
#include <QUuid>
#include <QWidget>
#include <functional>
#include <optional>
#include <vector>

class QAbstractButton;
class QHBoxLayout;
class QMenu;
class QMessageBox;
class QToolButton;
class QVBoxLayout;

namespace talvorn {

class KitText;
class RadialController;
class RadialItemEditor;
class RadialRing;

// A ring level addressed by its ring and the ids of the slices opened from the top level down, and
// the changes of the stored rings that the ring editor makes. Every level holds at most 8 slices.
namespace RadialRings {

// The ring with `menuID`, else the Everywhere ring.
RadialMenu currentMenu(const RadialPreferences& preferences, const std::optional<QUuid>& menuID);
// The slices of the level; empty when a slice of the path is missing.
std::vector<RadialItem> levelItems(const RadialMenu& menu, const QList<QUuid>& path);
// The title of the slice the path ends in; empty when a step is missing.
QString levelTitle(const RadialMenu& menu, const QList<QUuid>& path);
// Applies `change` to the level's list, keeps its first 8 and writes the lists back up the path (each
// slice walked through ends with a present children list). False, and nothing changed, when the ring
// or a slice of the path is missing.
bool editLevel(RadialPreferences& preferences, const QUuid& menuID, const QList<QUuid>& path,
               const std::function<void(std::vector<RadialItem>&)>& change);
// Swaps the slice with the one `offset` places on around the ring (wrapping at the ends).
void moveSlice(std::vector<RadialItem>& items, const QUuid& id, int offset);

// A ready-made set of slices.
struct ReadyMade {
    QString symbol;
    QString title;
    QString text;
    QList<RadialCommand> commands;
};
const QList<ReadyMade>& readyMadeSets();
// One slice per command, each titled with the command's label.
std::vector<RadialItem> slicesOf(const QList<RadialCommand>& commands);

} // namespace RadialRings

// The Slices section of the Radial page: which ring is edited (a chip per ring, "Ring for an App…"),
// the Ring menu (clear, start over, remove an application's ring), and one level of that ring on a live
// ring with Add Slice and the slice editor beside it. It keeps only its position (ring, level, slice);
// every change goes through the controller, which stores it. Main thread.
class RadialRingEditor final : public QWidget {
    Q_OBJECT

public:
    enum class ImportKind { app, file, appMenu };
    // Asks the user for a desktop entry (`app`, `appMenu`) or any file or folder, then calls back with
    // the chosen path, or none when cancelled. The standard one opens a file dialog without blocking.
    using PathChooser = std::function<void(ImportKind kind, std::function<void(std::optional<QString>)> done)>;

    explicit RadialRingEditor(RadialController& controller, QWidget* parent = nullptr);
    ~RadialRingEditor() override;

    PathChooser choosePath;
    // Told when a "Press Keys" recorder starts or stops, so that global shortcuts step aside.
    std::function<void(bool recording)> setShortcutRecording;

    RadialMenu currentMenu() const;
    std::vector<RadialItem> currentItems() const;
    const QList<QUuid>& path() const { return m_path; }
    const std::optional<QUuid>& selected() const { return m_selected; }

    void selectRing(const QUuid& id);
    void removeRing(const QUuid& id);
    void replaceTopLevel(std::vector<RadialItem> items);
    void addSlice(RadialItem item);
    void selectSlice(int index);
    void goBack();
    void replaceSlice(const RadialItem& item);
    void removeSlice(const QUuid& id);
    void moveSlice(const QUuid& id, int offset);
    void openSlice(const QUuid& id);
    void startImport(ImportKind kind);
    void finishImport(ImportKind kind, const std::optional<QString>& path);

    // Parts, for tests and the page.
    QList<QAbstractButton*> ringChips() const { return m_chips; }
    QAbstractButton& ringForAppButton() const { return *m_forApp; }
    QToolButton& ringMenuButton() const { return *m_ringMenuButton; }
    QMenu& ringMenu() const { return *m_ringMenu; }
    QToolButton& addSliceButton() const { return *m_addSlice; }
    QMenu& addSliceMenu() const { return *m_addSliceMenu; }
    RadialRing& ring() const { return *m_ring; }
    KitText& caption() const { return *m_caption; }
    // Null when no slice is selected.
    RadialItemEditor* itemEditor() const { return m_editor; }
    // The texts of the pane while no slice is selected.
    QStringList paneTexts() const;
    // Shown while "Clear All Slices…" asks; null otherwise.
    QMessageBox* clearConfirmation() const;
    // The Ring menu's trailing widget, for the section header.
    QWidget* trailing() const;

Q_SIGNALS:
    // The ring edited changed (the Ready-made text names it).
    void currentMenuChanged();

private:
    void refresh();
    void rebuildChips();
    void rebuildRingMenu();
    void refreshPane();
    void askToClear();
    void change(const std::function<void(std::vector<RadialItem>&)>& edit, bool topLevel = false);

    RadialController& m_controller;
    std::optional<QUuid> m_menuID;
    QList<QUuid> m_path;
    std::optional<QUuid> m_selected;
    ImportKind m_importKind = ImportKind::app;
    QString m_chipsShape;

    QWidget* m_chipsRow;
    QHBoxLayout* m_chipsLayout;
    QList<QAbstractButton*> m_chips;
    QAbstractButton* m_forApp;
    QToolButton* m_ringMenuButton;
    QMenu* m_ringMenu;
    RadialRing* m_ring;
    KitText* m_caption;
    QToolButton* m_addSlice;
    QMenu* m_addSliceMenu;
    QWidget* m_pane;
    QVBoxLayout* m_paneLayout;
    RadialItemEditor* m_editor = nullptr;
    QList<KitText*> m_paneTexts;
    QPointer<QMessageBox> m_confirm;
};

} // namespace talvorn
