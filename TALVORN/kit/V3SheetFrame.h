#pragma once

#include "TALVORN/kit/V3SheetActions.h"

#include <QPointer>
#include <QWidget>
#include <functional>
#include <optional>

class QPushButton;

namespace talvorn {

class KitText;

// The frame of every page sheet: a header with the title and either one Done button or Cancel and a
// primary button, a divider, and the content, which the frame scrolls and pads by 24 points unless the
// content scrolls by itself. Return presses Done or the primary button (nothing while that is
// disabled), but never Done from a text field, which has used it for its own action; Escape presses
// Cancel, or Done on a sheet that has only Done. The frame dismisses
// nothing itself: its buttons only call back.
class V3SheetFrame final : public QWidget {
public:
    static constexpr int minimumWidth = 640;
    static constexpr int idealWidth = 780;
    static constexpr int minimumHeight = 460;
    static constexpr int idealHeight = 700;

    // Takes over `content`.
    V3SheetFrame(const QString& title, bool scrollsItself, std::optional<V3SheetActions> actions,
                 std::function<void()> done, QWidget* content, QWidget* parent = nullptr);

    // Replaces the footer actions (for example when the primary button becomes enabled).
    void setActions(std::optional<V3SheetActions> actions);
    // The window whose height bounds the frame; without one the active window is used.
    void setHostWindow(QWidget* window);

    QString headingText() const;
    // Gives the keys to the sheet's first control, its content's before the header's buttons, so a
    // reader lands on something it names; to the frame itself only while it shows no control.
    void focusFirstControl();
    QPushButton* doneButton() const { return m_done; }
    QPushButton* cancelButton() const { return m_cancel; }
    QPushButton* primaryButton() const { return m_primary; }
    QWidget* content() const { return m_content; }
    // The scroll view around the content; none when the content scrolls by itself.
    QWidget* scrollView() const { return m_scroll; }

    // The tallest the frame lets itself be: the main window's height less 60, but at least 460; 760
    // without a main window (or, failing that, an active window). The frame keeps within the available
    // area of its screen besides, its minimum giving way there.
    static int heightLimit(const QWidget* mainWindow);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    bool event(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void rebuildButtons();
    void stylePrimary();
    int limit() const;
    QSize screenRoom() const;

    QString m_title;
    std::optional<V3SheetActions> m_actions;
    std::function<void()> m_doneAction;
    QWidget* m_content;
    QWidget* m_scroll = nullptr;
    KitText* m_heading = nullptr;
    QWidget* m_buttonRow = nullptr;
    QPushButton* m_done = nullptr;
    QPushButton* m_cancel = nullptr;
    QPushButton* m_primary = nullptr;
    QPointer<QWidget> m_hostWindow;
};

} // namespace talvorn
