#pragma once

#include "TALVORN/capture/library/CaptureItem.h"
#include "TALVORN/capture/library/CaptureKinds.h"
#include "TALVORN/capture/page/CaptureTextFoundSection.h"
#include "TALVORN/kit/PageSheet.h"
#include "TALVORN/kit/V3Page.h"
#include "TALVORN/kit/V3SectionItem.h"
#include "TALVORN/shortcuts/KeyboardShortcut.h"
#include "TALVORN/kit/KitBorderedButton.h"
#include "TALVORN/vocabulary/TalvornModule.h"

#include <QList>
#include <QPointer>
#include <QStringList>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>

class QAbstractButton;
class QInputDialog;

namespace talvorn {

class CaptureCoordinator;
class CaptureLibraryBrowser;
class CaptureModePanel;
class CaptureSharing;
class ScreenRecordingController;
class CaptureThumbnails;
class KitText;
class Navigation;
class ScreenshotController;
class V2Empty;
class V3Card;
class V3Section;
namespace platform {
class Defaults;
class Trash;
} // namespace platform

// The Capture page of the main window: "New capture" (the capture bar, the mode panel with the targets
// and aids of each mode, the how-it-works guide), "Your captures" (the library browser), "More tools",
// and the sheets for the options, a web page and a capture's details. It keeps only view state: every
// capture, file change and setting goes to the coordinator and its library. Main thread.
//
// The screenshot session, when given, adds the screen-access card, "Edit an Image File" and, while a
// picture is open in its editor, "Continue Editing"; the recording controller adds the running
// recording's row, the draft check on appearing and, while drafts are kept, "Recording Drafts"; text
// recognition adds "Text found" and the "Text from an Image" sheet with its menu entry and tool card.
class CapturePageV2 final : public QWidget {
    Q_OBJECT

public:
    struct Dependencies {
        // Both must outlive the page.
        CaptureCoordinator& capture;
        platform::Defaults& defaults;
        // The window's navigation, whose module requests the page answers; null: none come.
        Navigation* router = nullptr;
        // Null: nothing offers Move to Trash.
        platform::Trash* trash = nullptr;
        // Opens a capture in its editor.
        std::function<void(const CaptureItem&)> open = {};
        // The details editor of one capture, a new widget each time; null: no details.
        std::function<QWidget*(const CaptureItem&)> makeDetails = {};
        // The options form and the web page capture for their sheets; null: the entry is left out.
        std::function<QWidget*()> makeOptions = {};
        std::function<QWidget*(std::function<void()> done)> makeWebCapture = {};
        // Asks for a line of text (rename, new collection): title, field label, starting text; nothing
        // when cancelled. A text dialog when empty.
        std::function<std::optional<QString>(QWidget* parent, const QString& title, const QString& label,
                                             const QString& text)>
            askText = {};
        // Pictures and recordings to import; a file dialog when empty.
        std::function<QStringList(QWidget* parent)> chooseFiles = {};
        // Opens a folder or a file with the desktop's application.
        std::function<void(const QString& path)> openPath = {};
        // What each capture's "Share…" offers; null: no Share….
        std::shared_ptr<CaptureSharing> sharing = {};
        // The modes the page can start; Screenshot alone unless the caller offers more.
        QList<CaptureMode> modes = {CaptureMode::screenshot};
        // The recording controller: the running recording's row and Stop & Save, the draft check and
        // "Recording Drafts". Must outlive the page; null: none of them.
        ScreenRecordingController* recording = nullptr;
        // The screenshot session: its screen access and the picture open in its editor. Must outlive
        // the page; null: no access card and no editor tools.
        ScreenshotController* screenshots = nullptr;
        // The desktop's screen-capture check, which never prompts; allowed when empty.
        std::function<bool()> screenAccess = {};
        // Brings the screenshot editor forward, on `picture` when one is given (asking before it
        // replaces an open picture), else on the picture it holds. Null: no editor tools.
        std::function<void(const std::optional<QString>& picture)> editScreenshot = {};
        // Asks for one picture to edit; nothing when cancelled. A file dialog when empty.
        std::function<std::optional<QString>(QWidget* parent)> chooseImageFile = {};
        // Text recognition's state for "Text found", read again at each `refreshTextFound`, and what
        // the section may ask of it. Null: the page has no "Text found".
        std::function<CaptureTextFound()> textFound = {};
        CaptureTextFoundSection::Actions textFoundActions = {};
        // The full text-recognition tool for the "Text from an Image" sheet, a new widget each time;
        // null: no sheet, menu entry, tool card or Edit Text opens it.
        std::function<QWidget*()> makeTextTools = {};
        // The screen recording page for the "Screen Recording" sheet, a new widget each time; null: no
        // sheet or tool card opens it, and a request for recording only picks the video mode.
        std::function<QWidget*()> makeRecording = {};
        // Has text recognition check screen access again; called each time the page comes on screen.
        std::function<void()> refreshTextAccess = {};
        // The colour picker's card, shown after the tool cards; made once. Null: no card.
        std::function<QWidget*()> makeColorCard = {};
    };

    CapturePageV2(V3PageDestination destination, Dependencies dependencies, QWidget* parent = nullptr);
    ~CapturePageV2() override;

    static QList<V3SectionItem> sectionItems(bool showsText, bool offersWeb, bool offersTextTools, bool offersOptions);
    static std::optional<PageSheet> sheetFor(const QString& id);
    // The mode after the page came on screen with `requested` waiting on the router: the remembered
    // mode first, then the request, so a request for recording is never undone by the remembered mode.
    static CaptureMode modeOnAppearing(CaptureMode remembered, std::optional<TalvornModule> requested,
                                       const QList<CaptureMode>& offered);
    // "Pictures › TALVORN Captures" for the standard folder, else the folder's own name.
    static QString folderLabel(const QString& folder);
    // The Capture Bar button's help text for the bar's shortcut (none: a pointer to Options).
    static QString barHelp(const std::optional<QString>& shortcut);
    // The question behind Rename and New Collection, not yet shown: its field wide enough for a
    // capture's whole name ("Screenshot 2026-12-29 at 17.21.39"), wider for a longer one, up to a limit.
    static constexpr int questionWidth = 420;
    static constexpr int questionWidthLimit = 720;
    static QInputDialog* makeQuestion(QWidget* parent, const QString& title, const QString& label, const QString& text);

    V3Page& page() const { return *m_page; }
    CaptureLibraryBrowser& browser() const { return *m_browser; }
    CaptureMode mode() const { return m_mode; }
    void setMode(CaptureMode mode);
    void openSheet(const V3SectionItem& item);
    void showDetails(const CaptureItem& item);
    void renameCapture(const CaptureItem& item);
    void createCollection();
    void preview(const CaptureItem& item);
    // "Edit an Image File": asks for a picture, adds a PNG copy named after it to the captures (read
    // and written off the main thread) and opens the copy in the screenshot editor. A file that is too
    // large, unreadable or no picture is dropped without a word.
    void editImageFile();
    void editImageFile(const QString& path);
    // "Continue Editing": the editor on the picture it still holds; nothing once it was closed.
    void continueEditing();
    // Whether the screen-access card asks for access now.
    bool needsScreenAccess() const;
    // Text recognition published: "Text found" and its menu item follow.
    void refreshTextFound();
    // What the page does each time it comes on screen.
    void pageAppeared();

    // Views, for tests and screenshots.
    QAbstractButton* howToButton() const { return m_howTo; }
    QAbstractButton* barButton() const { return m_bar; }
    // The bar shortcut's key caps inside the button's label; null without a shortcut.
    QWidget* barKeys() const;
    QWidget* guide() const { return m_guide; }
    CaptureModePanel& modePanel() const { return *m_panel; }
    // The mode's target choices and the screenshot chips of the mode panel.
    QList<QAbstractButton*> targets() const;
    QList<QAbstractButton*> screenshotChips() const;
    KitText* messageLine() const;
    // "Recording Drafts": the folder it shows now, none while no drafts are kept.
    const std::optional<QString>& draftsFolder() const { return m_draftsFolder; }
    // The "More tools" cards shown now, in their order.
    QList<QAbstractButton*> toolCards() const;
    V2Empty* accessCard() const { return m_access; }
    // "Text found"; null without text recognition.
    V3Section* textSection() const { return m_textSection; }
    CaptureTextFoundSection* textFound() const { return m_textFound; }
    QWidget* previewWindow() const { return m_preview; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    QWidget* buildTake();
    QWidget* buildGuide();
    QWidget* buildTools();
    QWidget* sheetContent(const PageSheet& sheet);
    void refreshTake();
    void refreshAccess();
    void refreshTools();
    QList<V3SectionItem> currentSectionItems() const;
    void answerNavigation();
    std::optional<QString> ask(const QString& title, const QString& label, const QString& text);

    Dependencies m_deps;
    CaptureThumbnails* m_thumbnails;
    V3Page* m_page = nullptr;
    CaptureLibraryBrowser* m_browser = nullptr;
    CaptureMode m_mode = CaptureMode::screenshot;
    std::optional<CaptureItem> m_details;
    bool m_appeared = false;

    QAbstractButton* m_howTo = nullptr;
    KitBorderedButton* m_bar = nullptr;
    std::optional<KeyboardShortcut> m_shownBarKey;
    QWidget* m_guide = nullptr;
    QWidget* m_guideLabelHost = nullptr;
    KitText* m_guideFolder = nullptr;
    CaptureModePanel* m_panel = nullptr;
    std::optional<QString> m_draftsFolder;
    V2Empty* m_access = nullptr;
    V3Section* m_textSection = nullptr;
    CaptureTextFoundSection* m_textFound = nullptr;
    bool m_showsText = false;
    // Every "More tools" card with whether it shows now; the grid holds the shown ones in this order.
    struct Tool {
        QAbstractButton* card;
        std::function<bool()> shown;
    };
    QList<Tool> m_tools;
    QWidget* m_toolsHost = nullptr;
    QPointer<QWidget> m_preview;
};

} // namespace talvorn
