#pragma once

#include <QWidget>

namespace talvorn {

// The picker's floating panel: a frameless tool window above others, on every desktop, that takes the
// keyboard and closes when it loses it. The launcher uses the same panel. Main thread.
class ClipboardPickerPanel final : public QWidget {
    Q_OBJECT

public:
    explicit ClipboardPickerPanel(QWidget* content);

signals:
    // The panel lost the keyboard: the picker closes.
    void deactivated();

protected:
    bool event(QEvent* event) override;
};

} // namespace talvorn
