#pragma once

#include "TALVORN/capture/editor/CaptureEditorTool.h"
#include "TALVORN/capture/library/CaptureItem.h"
#include "TALVORN/output/ScreenshotImage.h"

#include <QImage>
#include <QUuid>
#include <QWidget>
#include <functional>
#include <optional>

class QAbstractButton;
class QLabel;
class QMenu;
class QScrollArea;
class QToolButton;
class QVariantAnimation;

namespace talvorn {

class CaptureDocument;
struct CapturePictureInfo;
class CaptureEditorCanvas;
class CaptureEditorInspector;
class CaptureEditorToolbar;
class CaptureLibrary;
class CaptureLookDocument;
class OCRController;
class KitText;
class ToolKeys;
namespace platform {
class Defaults;
class Pasteboard;
class Trash;
} // namespace platform

// The content of one screenshot editor window: the title and status line, zoom, undo and redo, Copy,
// "Save a Copy", Pin, Save and Done over the picture area with its tool picker and the inspector. It
// owns the window's document, opens the capture into it once, and keeps the window open while there
// are unsaved changes or work in progress. Main thread.
class CaptureEditorView final : public QWidget {
    Q_OBJECT

public:
    static constexpr double zoomStep = 1.5;
    static constexpr double zoomLimit = 6;
    static constexpr double motionSeconds = 6;
    static constexpr int jpegQuality = 88;

    enum class Question { saveChanges, moveToTrash };
    enum class Answer { confirm, decline, dismiss };
    enum class CopyFormat { png, jpeg };

    struct Dependencies {
        // Must outlive the view.
        CaptureLibrary& library;
        // Null: Copy answers "Couldn't copy. Try again."
        platform::Pasteboard* pasteboard = nullptr;
        // Null: "Move to Trash…" is not offered.
        platform::Trash* trash = nullptr;
        // Where the look controls keep the saved look and their open sections, for every editor
        // window; null: the inspector offers only the background panel.
        platform::Defaults* defaults = nullptr;
        // The picture of a screenshot session, opened when there is no capture.
        std::optional<ScreenshotImage> picture = {};
        std::function<void(const CaptureItem&)> pin = {};
        std::function<void(const CaptureItem&)> reveal = {};
        std::function<void(const CaptureItem&)> openMotionEditor = {};
        // Text recognition, asked when "Copy Text" is pressed (switched on by then); empty: "Copy Text"
        // is not offered. What it answers must outlive the view.
        std::function<OCRController*()> textReader = {};
        // Asks a question of the window and answers later; a window-modal message box when empty.
        std::function<void(Question, std::function<void(Answer)>)> ask = {};
        // Where a copy goes, suggested name and folder given; nothing when cancelled. A save dialog
        // when empty.
        std::function<std::optional<QString>(CopyFormat, const QString& suggested, const QString& folder)> chooseCopy = {};
    };

    CaptureEditorView(std::optional<CaptureItem> item, Dependencies dependencies, std::function<void()> close,
                      QWidget* parent = nullptr);
    ~CaptureEditorView() override;

    CaptureDocument& document() const { return *m_document; }
    CaptureEditorCanvas& canvas() const { return *m_canvas; }
    // Shown instead of the canvas while there is no picture: "Image unavailable" with the document's
    // issue after a failed open, a busy bar while it opens.
    QWidget* unavailableView() const { return m_unavailable; }
    QWidget* openingView() const { return m_opening; }
    CaptureEditorInspector& inspector() const { return *m_inspector; }
    CaptureEditorToolbar& toolPicker() const { return *m_tools; }
    CaptureEditorTool tool() const { return m_tool; }
    const CaptureEditorStyle& style() const { return m_style; }
    double zoom() const { return m_zoom; }
    bool exporting() const { return m_exporting; }
    const std::optional<QString>& status() const { return m_status; }
    // The capture the document now belongs to: after a first save, the library's item of that file.
    std::optional<CaptureItem> currentItem() const;
    // The file edited now: the one saved to last (a picture that can't be written back is saved as a
    // new file), else the one opened; none for a capture not saved yet.
    std::optional<QString> editedPath() const;
    QString title() const;
    QString statusLine() const;
    QString zoomLabel() const;
    static QString zoomLabel(double zoom);
    static QString pictureSummary(const CapturePictureInfo& picture, bool unsaved);
    // Blocks a close: unsaved changes, a render or a command that writes.
    bool closeBlocked() const;

    // The commands, as the toolbar runs them.
    void openDocument();
    void pickTool(CaptureEditorTool tool);
    void setStyle(const CaptureEditorStyle& style);
    void setZoom(double zoom);
    void requestClose();
    void done();
    void saveDocument(std::function<void(bool)> saved = {});
    void copyPicture();
    // Reads the text of the finished picture, as Copy would put it on the clipboard, and copies it as
    // plain text; the reading's phase, progress and outcome show in the status line.
    void copyText();
    bool readingText() const { return m_readingText.has_value(); }
    void saveCopy(CopyFormat format);
    void makeMotionClip();
    void pinCapture();
    void moveCaptureToTrash();

    // The controls, by their labels, for tests and the window.
    QAbstractButton* button(const QString& label) const;
    QMenu* copyMenu() const { return m_copyMenu; }

signals:
    void statusChanged();
    void stateChanged();

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void setStatus(const std::optional<QString>& status);
    void setExporting(bool exporting);
    void refresh();
    void followReader(OCRController& reader);
    void showPicture();
    void ask(Question question, std::function<void(Answer)> answered);
    QString saveBaseName() const;
    // What the save question says happens to the opened file.
    QString saveNote() const;

    std::optional<CaptureItem> m_item;
    Dependencies m_deps;
    std::function<void()> m_close;
    CaptureDocument* m_document;
    CaptureLookDocument* m_look;
    CaptureEditorTool m_tool = CaptureEditorTool::select;
    CaptureEditorStyle m_style;
    double m_zoom = 1;
    QVariantAnimation* m_zoomMotion = nullptr;
    bool m_exporting = false;
    // The text reading this view started, while it runs.
    std::optional<QUuid> m_readingText;
    bool m_followsReader = false;
    bool m_loaded = false;
    bool m_syncingLook = false;
    std::optional<QString> m_status;
    QImage m_picture;
    QImage m_composed;
    KitText* m_title;
    KitText* m_statusText;
    QScrollArea* m_scroll;
    CaptureEditorCanvas* m_canvas;
    QWidget* m_unavailable = nullptr;
    QLabel* m_unavailableReason = nullptr;
    QWidget* m_opening = nullptr;
    CaptureEditorToolbar* m_tools;
    CaptureEditorToolbar* m_compactTools;
    CaptureEditorInspector* m_inspector;
    QMenu* m_copyMenu;
    QList<QAbstractButton*> m_buttons;
    ToolKeys* m_keys;
};

} // namespace talvorn
