#pragma once

#include "TALVORN/kit/AdaptiveColor.h"
#include "TALVORN/kit/PageSheet.h"
#include "TALVORN/kit/V3Page.h"
#include "TALVORN/kit/V3SectionItem.h"
#include "TALVORN/shortcuts/KeyboardShortcut.h"

#include <QList>
#include <QPointer>
#include <QString>
#include <QUrl>
#include <QWidget>
#include <functional>

class QLineEdit;
class QVBoxLayout;

namespace talvorn {

namespace platform {
class Defaults;
}

class KitBorderedButton;
class KitText;
class LauncherController;
class ShortcutRecorderButton;
class V3Card;
class V3OptionRow;
class V3SwitchTile;

// The Launcher page of the main window: the launcher's shortcuts, its sources, the quicklinks and the
// scripts folder. It keeps no setting of its own: every control shows the controller's preferences and
// changes them through the controller.
class LauncherPage final : public QWidget {
    Q_OBJECT

public:
    struct Dependencies {
        LauncherController& launcher;
        platform::Defaults& defaults;
        // Pauses the global shortcuts while a recorder listens.
        std::function<void(bool recording)> setShortcutRecording;
        // The emoji-typing switch, owned by its own controller; none leaves it out.
        std::function<QWidget*()> emojiTypingOption;
        // Shows a folder in the file manager.
        std::function<void(const QUrl& folder)> openFolder;
    };

    static const AdaptiveColor& tint();
    static const QList<V3SectionItem>& sections();
    static const QList<PageSheet>& sheets();
    // The shortcuts offered while none is set, in the order the buttons show them.
    static QList<KeyboardShortcut> suggestedShortcuts();
    // The title above the recorder: "Press Ctrl+Alt+Space anywhere", or "Pick a shortcut".
    static QString shortcutTitle(const std::optional<KeyboardShortcut>& shortcut);
    static QString shortcutSubtitle(bool hasShortcut, int appCount);
    static constexpr qsizetype quicklinkFieldLimit = 300;

    LauncherPage(V3PageDestination destination, Dependencies dependencies, QWidget* parent = nullptr);

    V3Page* page() const { return m_page; }
    // Creates the scripts folder when it is missing and shows it.
    void openScriptsFolder();

protected:
    void showEvent(QShowEvent* event) override;

private:
    QWidget* buildLauncherSection();
    QWidget* buildFinds();
    QWidget* makeSheet(const PageSheet& sheet);
    QWidget* buildQuicklinks();
    QWidget* buildScripts();
    void rebuildQuicklinkRows();
    void editQuicklink(const QUuid& id, int field, const QString& text);
    void refresh();

    Dependencies m_deps;
    V3Page* m_page = nullptr;
    KitText* m_title = nullptr;
    KitText* m_subtitle = nullptr;
    ShortcutRecorderButton* m_recorder = nullptr;
    QWidget* m_suggestions = nullptr;
    QWidget* m_conflict = nullptr;
    QList<V3SwitchTile*> m_tiles;
    V3Card* m_emojiCard = nullptr;
    ShortcutRecorderButton* m_emojiRecorder = nullptr;
    KitText* m_found = nullptr;
    // The open Quicklinks sheet's rows, rebuilt when quicklinks come or go (not while one is typed in).
    QPointer<QWidget> m_quicklinkRows;
    QList<QUuid> m_shownQuicklinks;
    QPointer<V3OptionRow> m_scriptsSwitch;
};

} // namespace talvorn
