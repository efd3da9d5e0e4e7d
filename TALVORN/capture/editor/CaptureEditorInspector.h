#pragma once

#include "TALVORN/capture/editor/CaptureEditorTool.h"

#include <QHash>
#include <QSize>
#include <QUuid>
#include <QWidget>
#include <functional>
#include <optional>

class QAbstractButton;
class QVBoxLayout;

namespace talvorn {

class CaptureDocument;
class CaptureLookDocument;
class KitText;
namespace platform {
class Defaults;
}

// The editor's column on the right: the active tool with its key and what the canvas shows, the tool's
// style controls, "Background & shape", "Your edits" (newest first, with hide, Earlier, Later and
// Remove) and "This picture". It holds no state of its own. Main thread.
class CaptureEditorInspector final : public QWidget {
    Q_OBJECT

public:
    static constexpr int width = 272;

    struct Dependencies {
        CaptureDocument& document;
        // The frame as the background panel edits it, kept in step with the document's frame.
        CaptureLookDocument& look;
        std::function<CaptureEditorStyle()> style;
        std::function<void(const CaptureEditorStyle&)> setStyle;
        std::function<int()> number;
        std::function<void(int)> setNumber;
        // The folder of the capture the document belongs to; nothing for a picture never saved.
        std::function<std::optional<QString>()> currentPath;
        std::function<void()> reveal;
        // Reads the picture's text into the clipboard; empty: "Copy Text" is not offered.
        std::function<void()> copyText = {};
        // The settings of the look controls (the saved look among them); null: none are shown.
        platform::Defaults* defaults = nullptr;
    };

    explicit CaptureEditorInspector(Dependencies dependencies, QWidget* parent = nullptr);

    void setTool(CaptureEditorTool tool);
    // The number of the next step changed elsewhere (a step was placed).
    void showNumber(int number);
    // The capture the document belongs to changed (a first save).
    void refreshPicture();
    // While a reading runs "Copy Text" waits for it.
    void setCopyTextEnabled(bool enabled);
    QString headingTitle() const;
    QString note() const;
    // The rows of "Your edits", top first.
    QList<QWidget*> rows() const;
    QWidget* toolControls() const { return m_controls; }

    static QString noteFor(CaptureEditorTool tool);
    // "Small", "Medium", "Large", "Huge"; "Light", "Medium", "Strong".
    static QString sizeWord(double value);
    static QString strengthWord(double value);
    // The icon of an edit: the symbol of the tool whose title is the edit's; "pencil" for none.
    static QString symbolFor(const QString& title);

private:
    void rebuildControls();
    void fadeInControls();
    void refreshEdits();
    QWidget* makeRow(const QUuid& id);

    Dependencies m_deps;
    CaptureEditorTool m_tool = CaptureEditorTool::select;
    KitText* m_title;
    KitText* m_badge;
    KitText* m_note;
    QWidget* m_controls;
    QVBoxLayout* m_controlColumn;
    std::function<void(int)> m_showNumber;
    QVBoxLayout* m_editColumn;
    KitText* m_empty;
    QHash<QUuid, QWidget*> m_rows;
    KitText* m_folder;
    QAbstractButton* m_reveal;
    QAbstractButton* m_copyText;
    QSize m_shownSize;
};

} // namespace talvorn
