#pragma once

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
    // The caption under a row's tile, in list order.
    QStringList tileCaptions() const;
    StudioFiles* files() const { return m_files; }
    StudioChips* formats() const { return m_formats; }
    StudioChips* sizes() const { return m_sizes; }
    StudioChips* rates() const { return m_rates; }
    QCheckBox* muteSwitch() const { return m_mute; }
    StudioSaveBar* saveBar() const { return m_saveBar; }
    StudioDone* done() const { return m_done; }
    KitBorderedButton* addButton() const { return m_add; }
    KitBorderedButton* clearButton() const { return m_clear; }
    QWidget* sizeStep() const { return m_sizeStep; }
    QWidget* rateStep() const { return m_rateStep; }
    QWidget* estimatePanel() const { return m_estimate; }
    QString sizeStepTitle() const;
    bool showsClassic() const { return m_showsClassic; }
    void setShowsClassic(bool classic);
    VideoToolsView* classicView() const { return m_classicView; }
    QAbstractButton* classicLink() const { return m_classicLink; }
    QAbstractButton* backLink() const { return m_backLink; }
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
    QScrollArea* m_scroller = nullptr;
    QWidget* m_tiles = nullptr;
    QHBoxLayout* m_tilesRow = nullptr;
    QStringList m_captions;
    QWidget* m_steps = nullptr;
    StudioChips* m_formats = nullptr;
    QWidget* m_sizeStep = nullptr;
    KitText* m_sizeTitle = nullptr;
    KitText* m_sizeHint = nullptr;
    StudioChips* m_sizes = nullptr;
    QWidget* m_rateStep = nullptr;
    StudioChips* m_rates = nullptr;
    QCheckBox* m_mute = nullptr;
    QWidget* m_estimate = nullptr;
    KitText* m_estimateLine = nullptr;
    KitText* m_estimateDetail = nullptr;
    StudioSaveBar* m_saveBar = nullptr;
    StudioDone* m_done = nullptr;
    bool m_showsClassic = false;
    QAbstractButton* m_classicLink = nullptr;
    QAbstractButton* m_backLink = nullptr;
    QWidget* m_classicPanel = nullptr;
    VideoToolsView* m_classicView = nullptr;
};

} // namespace talvorn
