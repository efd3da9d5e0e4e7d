#pragma once

#include <QObject>
#include <QPointer>
#include <QRect>
#include <QString>
#include <QTimer>
#include <chrono>
#include <optional>

class QWidget;

namespace talvorn {

class KitText;

// The short notice a refused window hot key leaves by the window it was pressed on: why nothing moved,
// for a moment, without taking the focus or a click. A hot key has no page in front, so without it a
// fixed-size window or a missing front window would change nothing and say nothing. A second refusal
// replaces the first. Main thread only.
class HotKeyRefusalNotice final : public QObject {
    Q_OBJECT

public:
    static constexpr std::chrono::milliseconds defaultShownFor{2600};
    // From the window's top edge down to the notice, in points.
    static constexpr int topInset = 36;
    static constexpr int screenMargin = 8;

    explicit HotKeyRefusalNotice(std::chrono::milliseconds shownFor = defaultShownFor, QObject* parent = nullptr);
    ~HotKeyRefusalNotice() override;

    // Shows `message` over the top of `frame` (root pixels, the window's outer frame), or in the middle
    // of the pointer's screen when there is no window.
    void present(const std::optional<QRect>& frame, const QString& message);

    // Where a notice of `size` goes: centred on the frame, `topInset` below its top, kept on `screen`
    // (all in Qt's points). Without a frame, the middle of the screen.
    static QPoint origin(const QSize& size, const std::optional<QRect>& frame, const QRect& screen);

    // The notice's window while it is shown; null before the first and after it hid.
    QWidget* panel() const;
    QString shownMessage() const;

private:
    std::chrono::milliseconds m_shownFor;
    QPointer<QWidget> m_panel;
    KitText* m_text = nullptr;
    QTimer m_hide;
};

} // namespace talvorn
