#pragma once

#include "TALVORN/files/studio/StudioStepParts.h"

#include <QUuid>
#include <QWidget>

#include <functional>
#include <optional>

class QAbstractButton;
class QCheckBox;
class QHBoxLayout;
class QProgressBar;
class QScrollArea;

namespace talvorn {

class KitBorderedButton;
class KitText;
class StudioChips;
class StudioDone;
class StudioFiles;
class StudioSaveBar;
class StudioStep;
class VideoQuickConverter;
class VideoToolController;
class VideoToolsView;

// The video page of the file studio: drop or choose videos, pick what to make, the size, a GIF's
// smoothness and whether the sound goes, see what it will weigh, and convert every video into a new
// file. All state is the quick converter's; the page shows it and calls it. Main thread only.
class VideoStudioView final : public QWidget {
    Q_OBJECT

public:
    struct Dependencies {
        VideoQuickConverter& converter;
        std::function<void(const QString& path)> reveal = {};
        // The panels; tests replace them. Empty / none: the user cancelled.
        std::function<QStringList(QWidget* parent)> chooseVideos = {};
        std::function<std::optional<QString>(QWidget* parent)> chooseFolder = {};
        // The classic tool the page switches to; null: no link is offered.
        VideoToolController* classic = nullptr;
        // Opens on the classic tool (a request for an exact size limit).
        bool showsClassic = false;
        // Makes the classic page's Shelf button.
        std::function<QWidget*()> addToShelf = {};
    };

    explicit VideoStudioView(Dependencies dependencies, QWidget* parent = nullptr);

    // "2 videos · 184.3 MB".
    QString headerText() const;
    QString estimateText() const;
    QString estimateDetail() const;
    // The arrow beside the estimate: "↘" smaller, "↗" larger, "→" the same.
    QString estimateArrow() const;
    // The caption under a row's tile, in list order.
    QStringList tileCaptions() const;
    StudioFiles* files() const { return m_files; }
    StudioChips* formats() const { return m_formats; }
    StudioChips* sizes() const { return m_size.chips; }
    StudioChips* rates() const { return m_rate.chips; }
    QCheckBox* muteSwitch() const { return m_mute; }
    StudioSaveBar* saveBar() const { return m_saveBar; }
    StudioDone* done() const { return m_done; }
    KitBorderedButton* addButton() const { return m_add; }
    KitBorderedButton* clearButton() const { return m_clear; }
    QWidget* sizeStep() const { return m_size.step; }
    QWidget* rateStep() const { return m_rate.step; }
    QWidget* estimatePanel() const { return m_estimate.panel; }
    QString sizeStepTitle() const;
    bool showsClassic() const { return m_classic.shown; }
    void setShowsClassic(bool classic);
    VideoToolsView* classicView() const { return m_classic.view; }
    QAbstractButton* classicLink() const { return m_classic.link; }
    QAbstractButton* backLink() const { return m_classic.backLink; }
    QString sizeStepHint() const;

    // A row's caption, as its tile shows it.
    static QString caption(const struct VideoQuickItem& item);
    // "1:23", "1:02:05".
    static QString timeSpan(double seconds);

private:
    void refresh();
    void rebuildTiles();
    void choose();

    VideoQuickConverter& m_converter;
    Dependencies m_dependencies;

    StudioFiles* m_files = nullptr;
    KitText* m_header = nullptr;
    QProgressBar* m_loading = nullptr;
    KitBorderedButton* m_add = nullptr;
    KitBorderedButton* m_clear = nullptr;
    // One tile a video, in a row that scrolls sideways, with the captions the tiles show.
    struct Tiles {
        QScrollArea* scroller = nullptr;
        QHBoxLayout* row = nullptr;
        QStringList captions;
    };
    Tiles m_tiles;

    QWidget* m_steps = nullptr;
    StudioChips* m_formats = nullptr;
    StudioStepParts m_size;
    // The size step's title: "Width" for a GIF, "Size" otherwise.
    KitText* m_sizeTitle = nullptr;
    StudioStepParts m_rate;
    QCheckBox* m_mute = nullptr;
    struct Estimate {
        QWidget* panel = nullptr;
        KitText* line = nullptr;
        KitText* detail = nullptr;
        KitText* arrow = nullptr;
    };
    Estimate m_estimate;
    StudioSaveBar* m_saveBar = nullptr;
    StudioDone* m_done = nullptr;

    // The classic tool on the same page, and the links between the two.
    struct Classic {
        bool shown = false;
        QAbstractButton* link = nullptr;
        QAbstractButton* backLink = nullptr;
        QWidget* panel = nullptr;
        VideoToolsView* view = nullptr;
    };
    Classic m_classic;
};

} // namespace talvorn
