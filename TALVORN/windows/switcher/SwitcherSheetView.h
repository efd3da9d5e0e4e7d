#pragma once

#include <QPointer>
#include <QWidget>

class QHBoxLayout;
class QLabel;
class QPushButton;

namespace talvorn {

class KitSegmentedControl;
class KitText;
class ShortcutRecorderButton;
class V2Button;
class V3OptionRow;
class WindowSwitcherController;

// The Windows page's "Window Switcher" sheet: what a user needs to start using the switcher. A button
// that opens it at once (beside the shortcut's key caps), the module's switch, the shortcut, the look,
// whether previews show, and help when window pictures cannot be taken. It keeps no state: every
// control shows the controller's (and, for the module's switch, the model's) published value and writes
// through them; a refused change simply shows the stored value again.
class SwitcherSheetView final : public QWidget {
    Q_OBJECT
public:
    explicit SwitcherSheetView(WindowSwitcherController& controller, QWidget* parent = nullptr);

    // The look picker's labels, in segment order.
    static QStringList lookLabels();

    V2Button* tryButton() const { return m_try; }
    bool showsKeyCaps() const;
    V3OptionRow* moduleRow() const { return m_moduleRow; }
    ShortcutRecorderButton* recorder() const { return m_recorder; }
    KitSegmentedControl* lookPicker() const { return m_look; }
    V3OptionRow* previewsRow() const { return m_previewsRow; }
    bool showsScreenNotice() const;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void refresh();

    WindowSwitcherController& m_controller;
    QHBoxLayout* m_header = nullptr;
    QPointer<QWidget> m_keyCaps;
    V2Button* m_try = nullptr;
    V3OptionRow* m_moduleRow = nullptr;
    ShortcutRecorderButton* m_recorder = nullptr;
    KitSegmentedControl* m_look = nullptr;
    V3OptionRow* m_previewsRow = nullptr;
    QWidget* m_notice = nullptr;
};

} // namespace talvorn
