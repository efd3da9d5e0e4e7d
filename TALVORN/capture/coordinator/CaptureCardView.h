#pragma once

#include "TALVORN/capture/library/CaptureItem.h"

#include <QImage>
#include <QList>
#include <QWidget>
#include <expected>
#include <functional>
#include <optional>

class QAbstractButton;
class QLabel;

namespace talvorn {

class CaptureThumbnails;
class KitText;

// The card in the screen's corner after a capture: its picture (a spinner until it is read), what was
// saved and how large it is, and the next steps in one click; the file can be dragged straight into
// another program. It neither places nor times itself: the coordinator does, and the card tells it when
// the pointer rests on it. Main thread.
class CaptureCardView final : public QWidget {
    Q_OBJECT

public:
    static constexpr int width = 300;
    static constexpr QSize previewSize{276, 170};

    struct Actions {
        // Puts the capture on the clipboard and answers later with nothing, or why it is not there.
        std::function<void(std::function<void(std::expected<void, QString>)> done)> copy;
        std::function<void()> reveal;
        std::function<void()> close;
        // Pins a screenshot above the windows; no Pin tile when empty or for a recording.
        std::function<void()> pin = {};
        // Opens the capture in its editor; no Edit tile when empty.
        std::function<void()> edit = {};
        // Opens the file with the desktop's application: Play, and a double-click.
        std::function<void()> open = {};
        // Moves the capture to the Trash; no Delete tile when empty.
        std::function<void()> trash = {};
        // The pointer came onto the card (true) or left it (false).
        std::function<void(bool)> hovered = {};
        // Reads a screenshot's text into the clipboard; no Text tile when empty or for a recording.
        std::function<void()> text = {};
        // Opens a recording in the trimmer; no Trim tile when empty or for a picture.
        std::function<void()> trim = {};
        // Keeps the capture's file on the Shelf and answers later with nothing, or why the Shelf did not
        // take it; no Shelf tile when empty.
        std::function<void(std::function<void(std::expected<void, QString>)> done)> shelf = {};
    };

    CaptureCardView(const CaptureItem& item, Actions actions, QWidget* parent = nullptr);

    const CaptureItem& item() const { return m_item; }
    // "Screenshot saved", "Recording saved", or "Copied" after a screenshot's copy succeeded.
    QString title() const;
    bool copied() const { return m_copied; }
    // Why the last Copy or Shelf put nothing on the clipboard or the Shelf, shown under the tiles; empty after one that worked.
    QString copyFailure() const;
    bool isHovering() const { return m_hovering; }
    bool hasThumbnail() const { return m_thumbnail.has_value(); }
    const std::optional<double>& duration() const { return m_duration; }
    // The action tiles in order, by their titles.
    QList<QAbstractButton*> tiles() const { return m_tiles; }
    QAbstractButton* closeButton() const { return m_close; }
    QWidget* preview() const;
    void copy();
    // The Shelf tile: "Kept" once the Shelf took the file; why not under the tiles otherwise.
    void keepOnShelf();
    bool onShelf() const { return m_onShelf; }

protected:
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    class Preview;
    QAbstractButton* addTile(const QString& symbol, const QString& title, const char* name, std::function<void()> action,
                             bool destructive = false);
    void setHovering(bool hovering);
    void refreshTitle();
    void showCopyFailure(const QString& message);

    CaptureItem m_item;
    Actions m_actions;
    CaptureThumbnails* m_thumbnails;
    Preview* m_preview;
    KitText* m_title;
    KitText* m_copyFailure;
    QAbstractButton* m_close;
    QAbstractButton* m_copyTile = nullptr;
    QAbstractButton* m_shelfTile = nullptr;
    QList<QAbstractButton*> m_tiles;
    std::optional<QImage> m_thumbnail;
    std::optional<double> m_duration;
    bool m_copied = false;
    bool m_onShelf = false;
    bool m_hovering = false;
};

// A short message in the corner, whole however long, with a close control: a warning sign beside a
// failure or hint, a check mark beside a job that ended well ("Recording saved.").
class CaptureNoticeView final : public QWidget {
    Q_OBJECT

public:
    enum class Tone { warning, done };

    CaptureNoticeView(const QString& text, std::function<void()> close, Tone tone = Tone::warning, QWidget* parent = nullptr);
    // The sign's symbol name.
    QString symbol() const { return m_symbol; }

private:
    QString m_symbol;
};

// The seconds left before a capture, large in the middle of the screen; a click asks to cancel.
class CaptureCountdownView final : public QWidget {
    Q_OBJECT

public:
    explicit CaptureCountdownView(QWidget* parent = nullptr);
    void setRemaining(int seconds);
    int remaining() const { return m_remaining; }

signals:
    void cancelRequested();

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    int m_remaining = 0;
};

} // namespace talvorn
