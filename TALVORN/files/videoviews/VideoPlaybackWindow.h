#pragma once

#include "TALVORN/files/video/VideoPlayback.h"

#include <QPointer>
#include <QWidget>

#include <functional>

class QCheckBox;
class QSlider;

namespace talvorn {

class KitBorderedButton;
class KitText;

// The content of a preview window: the prepared video's name, the player, its error, Play/Pause
// (Space), "Mute preview" and "Done" (Escape). Closing the window only asks its owner to close.
class VideoPlaybackView final : public QWidget {
    Q_OBJECT

public:
    VideoPlaybackView(VideoPlaybackSession& session, std::function<void()> close, QWidget* parent = nullptr);
    ~VideoPlaybackView() override;

    KitBorderedButton* playButton() const { return m_play; }
    QCheckBox* muteSwitch() const { return m_mute; }
    KitText* soundlessNote() const { return m_soundless; }
    KitBorderedButton* doneButton() const { return m_done; }
    QWidget* videoWidget() const { return m_video; }
    QSlider* seekBar() const { return m_seek; }
    // What the window's close button does: ask, never close itself.
    std::function<void()> requestClose;

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void refresh();

    QPointer<VideoPlaybackSession> m_session;
    KitText* m_error = nullptr;
    KitText* m_soundless = nullptr;
    KitBorderedButton* m_play = nullptr;
    QCheckBox* m_mute = nullptr;
    KitBorderedButton* m_done = nullptr;
    QWidget* m_video = nullptr;
    QSlider* m_seek = nullptr;
    KitText* m_time = nullptr;
};

// The window of one preview, a top-level window of 760 × 560 (at least 680 × 460) titled
// "Video Preview: " and the name.
class VideoPlaybackWindow final : public VideoPlaybackPresenter {
public:
    ~VideoPlaybackWindow() override;
    void open(VideoPlaybackSession& session, std::function<void()> requestClose) override;
    void show() override;
    void close() override;
    VideoPlaybackView* view() const { return m_view; }

private:
    QPointer<VideoPlaybackView> m_view;
};

} // namespace talvorn
