#pragma once

#include "TALVORN/clipboard/snippets/EmojiTypingModel.h"
#include "TALVORN/clipboard/snippets/EmojiTypingState.h"
#include "TALVORN/clipboard/snippets/EmojiTypingTap.h"

#include <QObject>
#include <QPointer>
#include <QRect>
#include <functional>
#include <optional>
#include <QTimer>
#include <memory>

#include <QWidget>

namespace talvorn {

namespace platform {
class CaretLocator;
class Defaults;
class KeyListener;
class KeySender;
class Pasteboard;
} // namespace platform

class EmojiTypingModel;
class TypedReplacement;

// Emoji typing: a colon typed after a space or an opening bracket or quote, then the beginning of an
// emoji's name, offers up to six emoji in a small panel under the caret; Up and Down choose, Return,
// Tab or keypad Enter put the emoji in place of the colon and the name, Escape closes. Main thread.
class EmojiTypingController final : public QObject {
    Q_OBJECT

public:
    static constexpr const char* key = "talvorn.emoji.typing.v1";
    static constexpr int suggestions = 6;

    enum class State {
        off,
        // On, but typed keys cannot be read or keys cannot be sent in this session.
        needsAccess,
        working,
    };

    struct Dependencies {
        platform::Defaults& defaults;
        platform::KeyListener& listener;
        platform::KeySender& keys;
        platform::Pasteboard& pasteboard;
        platform::CaretLocator& caret;
        // The frame of the focused window, root pixels: the panel opens at its centre where the
        // application tells no caret; nothing (or null) leaves the pointer.
        std::function<std::optional<QRect>()> focusedWindowFrame = {};
        // At most `limit` emoji whose names match `query`, best first: the launcher's catalogue, which
        // the shell hands in. None: nothing is ever offered.
        std::function<QList<EmojiTypingModel::Match>(const QString& query, int limit)> searchEmoji = {};
    };

    explicit EmojiTypingController(Dependencies dependencies, QObject* parent = nullptr);
    ~EmojiTypingController() override;

    bool enabled() const { return m_enabled; }
    State state() const { return m_state; }
    EmojiTypingModel& model() const { return *m_model; }
    TypedReplacement& replacement() const { return *m_replacement; }
    // The panel, once it was first shown.
    QWidget* panel() const { return m_panel; }
    const EmojiTypingState& typed() const { return m_typed; }

    // From the settings page: stores the switch and applies it.
    void setEnabled(bool enabled);
    // Brings the listening, the panel and the state in line with the switch and the session.
    void updateTap();
    void handleState(const EmojiTypingState& state, quint32 window);
    void handleKey(EmojiTypingTap::Key key, int deleting);
    // Replaces the colon and the name (`deleting` characters) by `emoji` in the focused application.
    void insert(const QString& emoji, int deleting);
    void showPanel();
    void hidePanel();

    // Where the panel goes: under the anchor 6 pixels away, or above it when there is no room below;
    // kept 6 pixels inside the visible area horizontally.
    static QPoint panelPosition(const QRect& anchor, const QSize& panel, const QRect& visible);

signals:
    void enabledChanged();
    void stateChanged();
    // An insertion ended (the emoji pasted, or given up).
    void insertionFinished();

private:
    void setState(State state);
    void pick(int index);

    Dependencies m_dependencies;
    bool m_enabled = false;
    State m_state = State::off;
    std::unique_ptr<EmojiTypingTap> m_tap;
    EmojiTypingModel* m_model;
    TypedReplacement* m_replacement;
    QPointer<QWidget> m_panel;
    EmojiTypingState m_typed;
    quint32 m_window = 0;
    // The characters to delete for the emoji the panel offers, as it was last shown: a click on a row
    // comes after the press already reset the typing state.
    int m_shownDeleting = 0;
    QTimer m_waiting;
};

} // namespace talvorn
