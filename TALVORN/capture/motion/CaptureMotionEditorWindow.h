#pragma once

#include "TALVORN/capture/library/CaptureItem.h"
#include "TALVORN/capture/motion/CaptureMotionDocument.h"

#include <QMap>
#include <QPointer>
#include <QWidget>
#include <functional>

class QAbstractButton;
class QLabel;
class QProgressBar;
class QScrollArea;
class QSlider;
class QVBoxLayout;

namespace talvorn {

class CaptureLibrary;
class DSStatusStrip;
class KitBorderedButton;
class KitSegmentedControl;
class KitSwitch;
class KitText;
class V3Card;

// A labelled slider over a real range that may change while it is shown (the trim bounds follow the
// other end). Writes on every move; the shown value is rounded for display only.
class MotionSliderGroup final : public QWidget {
    Q_OBJECT

public:
    MotionSliderGroup(const QString& title, std::function<QString(double)> format, QWidget* parent = nullptr);
    void show(double value, double lower, double upper);
    double value() const { return m_value; }
    double lower() const { return m_lower; }
    double upper() const { return m_upper; }
    QSlider* slider() const { return m_slider; }
    // Moves the knob as a drag would, clamped to the range.
    void drag(double value);

Q_SIGNALS:
    void edited(double value);

private:
    std::function<QString(double)> m_format;
    KitText* m_valueText;
    QSlider* m_slider;
    double m_value = 0;
    double m_lower = 0;
    double m_upper = 1;
    bool m_showing = false;
};

// The whole content of the motion editor of one recording: header with Start Over, Save as MP4 and
// Done; the preview with the trim card, the export row and the messages; the settings column. It
// computes nothing of the picture: every control writes the document's settings. Main thread.
class CaptureMotionEditorView final : public QWidget {
    Q_OBJECT

public:
    struct Shape {
        const char* name;
        const char* symbol;
    };
    struct Swatch {
        const char* name;
        quint32 colour;
    };
    static const std::array<Shape, 5>& shapes();
    static const std::array<Swatch, 5>& swatches();
    static const std::array<double, 4>& speeds();
    static constexpr int settingsWidth = 272;

    CaptureMotionEditorView(const CaptureItem& item, CaptureLibrary& library, std::function<void()> close,
                            QWidget* parent = nullptr);
    ~CaptureMotionEditorView() override;

    CaptureMotionDocument& document() { return *m_document; }
    QString subtitle() const;
    KitBorderedButton* startOver() const { return m_startOver; }
    KitBorderedButton* save() const { return m_save; }
    KitBorderedButton* done() const { return m_done; }
    MotionSliderGroup* trimStart() const { return m_trimStart; }
    MotionSliderGroup* trimEnd() const { return m_trimEnd; }
    MotionSliderGroup* padding() const { return m_padding; }
    MotionSliderGroup* zoomStart() const { return m_zoomStart; }
    MotionSliderGroup* zoomEnd() const { return m_zoomEnd; }
    KitSegmentedControl* speed() const { return m_speed; }
    KitSwitch* muted() const { return m_muted; }
    KitSwitch* fade() const { return m_fade; }
    const QList<QAbstractButton*>& shapeTiles() const { return m_shapeTiles; }
    const QList<QAbstractButton*>& swatchButtons() const { return m_swatchButtons; }
    QWidget* settingsColumn() const;
    QWidget* trimCard() const;
    QWidget* exportRow() const { return m_exportRow; }
    QProgressBar* progressBar() const { return m_progress; }
    QAbstractButton* cancelButton() const { return m_cancel; }
    DSStatusStrip* issueStrip() const { return m_issueStrip; }
    DSStatusStrip* noticeStrip() const { return m_noticeStrip; }
    // Moves the preview through the output: the picture at that moment, composed as the export does.
    QSlider* scrubber() const { return m_scrubber; }

    // Seconds with one decimal, the locale's separator, then " s".
    static QString secondsText(double seconds);

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void refresh();
    void change(const std::function<void(CaptureMotionSettings&)>& edit);
    QWidget* buildSettings();

    CaptureItem m_item;
    CaptureLibrary& m_library;
    std::function<void()> m_close;
    CaptureMotionDocument* m_document;
    bool m_loaded = false;
    KitText* m_subtitle;
    KitBorderedButton* m_startOver;
    KitBorderedButton* m_save;
    KitBorderedButton* m_done;
    QWidget* m_player;
    QSlider* m_scrubber;
    V3Card* m_trimCard;
    KitText* m_recordingLength;
    MotionSliderGroup* m_trimStart;
    MotionSliderGroup* m_trimEnd;
    QWidget* m_exportRow;
    QProgressBar* m_progress;
    QLabel* m_percent;
    QAbstractButton* m_cancel;
    QVBoxLayout* m_messages;
    DSStatusStrip* m_issueStrip = nullptr;
    DSStatusStrip* m_noticeStrip = nullptr;
    std::optional<QString> m_shownIssue;
    std::optional<QString> m_shownNotice;
    QScrollArea* m_settings;
    KitSegmentedControl* m_speed = nullptr;
    KitSwitch* m_muted = nullptr;
    KitSwitch* m_fade = nullptr;
    QList<QAbstractButton*> m_shapeTiles;
    QList<QAbstractButton*> m_swatchButtons;
    MotionSliderGroup* m_padding = nullptr;
    MotionSliderGroup* m_zoomStart = nullptr;
    MotionSliderGroup* m_zoomEnd = nullptr;
    MotionSliderGroup* m_focusX = nullptr;
    MotionSliderGroup* m_focusY = nullptr;
};

// The window around the view: refuses to close while an export runs (the close guard), Escape is Done.
class CaptureMotionEditorWindow final : public QWidget {
    Q_OBJECT

public:
    CaptureMotionEditorWindow(const CaptureItem& item, CaptureLibrary& library, QWidget* parent = nullptr);
    CaptureMotionEditorView& view() { return *m_view; }
    const QString& path() const { return m_path; }

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    QString m_path;
    CaptureMotionEditorView* m_view;
};

// The open motion editors, one per recording: opening one again brings it forward. Main thread.
class CaptureMotionEditors final : public QObject {
    Q_OBJECT

public:
    explicit CaptureMotionEditors(QObject* parent = nullptr);
    ~CaptureMotionEditors() override;
    CaptureMotionEditorWindow* open(const CaptureItem& item, CaptureLibrary& library);
    CaptureMotionEditorWindow* window(const QString& path) const;
    // False while any editor exports, whose window then comes forward: quitting would cut the new file short.
    bool allowQuit() const;
    void closeAll();

private:
    QMap<QString, QPointer<CaptureMotionEditorWindow>> m_windows;
};

} // namespace talvorn
