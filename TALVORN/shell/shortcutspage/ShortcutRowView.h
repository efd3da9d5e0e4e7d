#pragma once

#include "TALVORN/shell/shortcutspage/ShortcutPageRow.h"

#include <QWidget>

class QHBoxLayout;

namespace talvorn {

class KitDivider;
class KitText;
class ShortcutRecorderButton;
class SymbolTile;
class V3IconButton;

// One action's row on the shortcuts page: its title and status note, the recorder, the reset button,
// the message under it and the switcher's Shift hint. It shows a ShortcutPageRow and passes the
// user's acts on as signals; it decides nothing. Main thread only.
class ShortcutRowView final : public QWidget {
    Q_OBJECT

public:
    static constexpr int resetButtonSide = 24;

    // Give the row its parent here: a row made without one and shown is a window of its own.
    explicit ShortcutRowView(const ShortcutPageRow& row, QWidget* parent = nullptr);
    ~ShortcutRowView() override;

    const ShortcutPageRow& row() const { return m_row; }
    void display(const ShortcutPageRow& row);

    KitDivider* divider() const { return m_divider; }
    KitText* titleText() const { return m_title; }
    KitText* noteText() const { return m_note; }
    ShortcutRecorderButton* recorder() const { return m_recorder; }
    V3IconButton* resetButton() const { return m_reset; }
    KitText* messageText() const { return m_message; }
    SymbolTile* messageMark() const { return m_messageMark; }
    KitText* shiftHintText() const { return m_shiftHint; }

signals:
    void changeRequested(const ShortcutActionID& action, const std::optional<KeyboardShortcut>& shortcut);
    void recordingChanged(const ShortcutActionID& action, bool recording);
    void restoreDefaultRequested(const ShortcutActionID& action);

private:
    ShortcutPageRow m_row;
    KitDivider* m_divider;
    KitText* m_title;
    KitText* m_note;
    ShortcutRecorderButton* m_recorder;
    V3IconButton* m_reset;
    QWidget* m_messageLine;
    SymbolTile* m_messageMark;
    KitText* m_message;
    KitText* m_shiftHint;
};

} // namespace talvorn
