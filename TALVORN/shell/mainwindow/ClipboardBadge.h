#pragma once

#include <QPointer>
#include <QWidget>

namespace talvorn {

class ClipboardController;

// The clipboard badge of the sidebar: a small violet dot while history watches the clipboard, nothing
// otherwise. Follows the controller at once. Main thread only.
class ClipboardBadge final : public QWidget {
    Q_OBJECT

public:
    static constexpr int side = 6;

    explicit ClipboardBadge(ClipboardController& clipboard, QWidget* parent = nullptr);

    QSize sizeHint() const override;
    void refresh();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QPointer<ClipboardController> m_clipboard;
};

} // namespace talvorn
