#pragma once

#include <QWidget>
#include <expected>
#include <functional>
#include <optional>

class QMenu;
class QProgressBar;
class QToolButton;
class QVBoxLayout;

namespace talvorn {

namespace platform {
class Pasteboard;
}
class DSStatusStrip;
class KitBorderedButton;
class KitSegmentedControl;
class KitText;
class LiteralTextEditor;
class OCRController;
class OCRDropArea;
class V3Card;
class OCRPreview;

// The text-recognition page: a drop area or the action row, the screen-access strip, the messages, the
// busy row, the picture with its options, and the text card with its codes, copy and export. It holds
// no recognition logic: every action is the controller's; what is its own is asking before text is
// replaced, bringing a picture in and writing the export. Updated in place on each change.
class OCRView final : public QWidget {
    Q_OBJECT

public:
    enum class Replacement { choose, capture, recognize, clear };

    struct Dependencies {
        OCRController& controller;
        // Where Copy Text and a code's Copy write; null: nothing is copied and the page says so.
        platform::Pasteboard* pasteboard = nullptr;
        // Asks for a picture file; a file dialog when empty.
        std::function<void(std::function<void(QString path)> chosen)> chooseImage = {};
        // Asks "Replace Current Text?" with the destructive button `action`; a message box when empty.
        std::function<void(const QString& action, std::function<void()> confirmed)> confirm = {};
        // Asks where to save the export; nothing when cancelled. A save dialog when empty.
        std::function<void(std::function<void(std::optional<QString> path)> chosen)> chooseExport = {};
        // Opens a code's web link; the desktop's opener when empty.
        std::function<void(const QUrl& link)> openLink = {};
        // Text Actions, where "Send to Text Actions" hands the text; none: the button is not shown.
        struct TextActions {
            std::function<bool()> isEnabled;
            // Takes the text or answers why not, in a sentence.
            std::function<std::expected<void, QString>(const QString& text)> receive;
            // Calls `changed` (with `context` alive) whenever isEnabled may have changed.
            std::function<void(QObject* context, std::function<void()> changed)> watch;
        };
        std::optional<TextActions> textActions = std::nullopt;
    };

    static inline const QString exportName = QStringLiteral("TALVORN-Recognized-Text");
    // Where the image dialog opens: the user's Pictures folder, else home.
    static QString imageFolder();

    explicit OCRView(Dependencies dependencies, QWidget* parent = nullptr);

    // Runs the action now, or asks first when it would replace text.
    void requestReplacement(Replacement action);
    void performReplacement(Replacement action);
    // Takes the first dropped file as the new picture; whether one was taken.
    bool acceptDrop(const QList<QUrl>& urls);
    void exportText();
    // The save dialog's outcome: the file written, or why not.
    void finishExport(const std::optional<QString>& path);

    const std::optional<QString>& exportMessage() const { return m_exportMessage; }
    std::optional<Replacement> pending() const { return m_pending; }

private:
    void refresh();
    void refreshImageCard();
    void refreshTextCard();
    void rebuildCodes();
    void rebuildLanguageMenu();
    void moduleSwitchedOff();

    OCRController& m_controller;
    Dependencies m_dependencies;
    bool m_wasEnabled = false;
    std::optional<Replacement> m_pending;
    std::optional<QByteArray> m_document;
    std::optional<QString> m_exportMessage;
    int m_editorFocus = 0;
    QString m_shownImage;
    QString m_shownCodes;

    QWidget* m_off = nullptr;
    QWidget* m_on = nullptr;
    OCRDropArea* m_drop = nullptr;
    KitBorderedButton* m_dropCapture = nullptr;
    QWidget* m_actions = nullptr;
    KitBorderedButton* m_rowCapture = nullptr;
    KitBorderedButton* m_clear = nullptr;
    DSStatusStrip* m_access = nullptr;
    QWidget* m_accessButtons = nullptr;
    KitText* m_message = nullptr;
    KitText* m_exportLine = nullptr;
    QWidget* m_busy = nullptr;
    QProgressBar* m_progress = nullptr;
    KitText* m_phase = nullptr;
    V3Card* m_imageCard = nullptr;
    OCRPreview* m_preview = nullptr;
    KitText* m_caption = nullptr;
    QWidget* m_optionsRow = nullptr;
    KitSegmentedControl* m_quality = nullptr;
    KitSegmentedControl* m_output = nullptr;
    QToolButton* m_language = nullptr;
    QMenu* m_languageMenu = nullptr;
    KitBorderedButton* m_read = nullptr;
    KitText* m_qualityHint = nullptr;
    KitText* m_resultLine = nullptr;
    KitText* m_optionsChanged = nullptr;
    V3Card* m_textCard = nullptr;
    KitText* m_edited = nullptr;
    KitBorderedButton* m_editText = nullptr;
    QWidget* m_codes = nullptr;
    QVBoxLayout* m_codeRows = nullptr;
    KitText* m_lowConfidence = nullptr;
    LiteralTextEditor* m_editor = nullptr;
    KitText* m_bytes = nullptr;
    KitBorderedButton* m_copy = nullptr;
    KitBorderedButton* m_export = nullptr;
    KitBorderedButton* m_send = nullptr;
};

} // namespace talvorn
