/*
 * Offers emoji suggestions near the caret while the user types, and replaces the typed text with
 * the chosen one. The tap reports typing states and panel keys; handleState searches and fills the
 * model, and showPanel places the view. A key or a click on a row then leads to insert, which
 * hides the panel, resets the tap and hands the deletion and the new text to TypedReplacement.
 * updateTap decides between off, working and needsAccess, and a timer repeats it while access is
 * lacking.
 */
#include "TALVORN/clipboard/snippets/EmojiTypingController.h"

#include "TALVORN/clipboard/snippets/EmojiTypingModel.h"
#include "TALVORN/clipboard/snippets/EmojiTypingView.h"
#include "TALVORN/clipboard/snippets/TextSnippet.h"
#include "TALVORN/kit/TypedReplacement.h"
#include "TALVORN/shortcuts/TextLength.h"
#include "platform/defaults/Defaults.h"
#include "platform/input/CaretLocator.h"
#include "platform/input/KeyListener.h"
#include "platform/input/KeySender.h"

#include <QCursor>
#include <QGuiApplication>
#include <QMetaObject>
#include <QScreen>
#include <QVBoxLayout>

namespace talvorn {

EmojiTypingController::EmojiTypingController(Dependencies dependencies, QObject* parent)
    : QObject(parent), m_dependencies(dependencies), m_model(new EmojiTypingModel(this)),
      m_replacement(new TypedReplacement(dependencies.keys, dependencies.pasteboard, this)) {
    // A setting that was never stored counts as off.
    m_enabled = m_dependencies.defaults.boolean(QString::fromLatin1(key)).value_or(false);
    QPointer<EmojiTypingController> self(this);
    // Both callbacks are queued to this object's event loop, so the tap's callback returns before
    // any searching, model or panel work begins.
    m_tap = std::make_unique<EmojiTypingTap>(
        m_dependencies.listener,
        [self](const EmojiTypingState& state, quint32 window) {
            QMetaObject::invokeMethod(self.data(), [self, state, window] {
                if (self)
                    self->handleState(state, window);
            }, Qt::QueuedConnection);
        },
        [self](EmojiTypingTap::Key key, int deleting) {
            QMetaObject::invokeMethod(self.data(), [self, key, deleting] {
                if (self)
                    self->handleKey(key, deleting);
            }, Qt::QueuedConnection);
        });
    // Every two seconds while access is lacking, this checks whether keys can now be listened to
    // and posted. updateTap stops the timer first and starts it again only if the tap still cannot
    // run.
    m_waiting.setInterval(2000);
    connect(&m_waiting, &QTimer::timeout, this, [this] {
        if (m_dependencies.listener.unsupportedReason().isEmpty() && m_dependencies.keys.canPostKeys())
            updateTap();
    });
    updateTap();
}

EmojiTypingController::~EmojiTypingController() {
    // The tap goes first, so that it cannot report into an object being taken apart. The panel has
    // no parent widget and must be deleted by hand.
    m_tap.reset();
    delete m_panel.data();
}

// The value is stored and updateTap runs even when nothing changed, so enabling again also retries
// a tap that could not start; only the signal is limited to real changes.
void EmojiTypingController::setEnabled(bool enabled) {
    m_dependencies.defaults.setValue(QString::fromLatin1(key), enabled);
    if (enabled != m_enabled) {
        m_enabled = enabled;
        emit enabledChanged();
    }
    updateTap();
}

void EmojiTypingController::updateTap() {
    m_waiting.stop();
    if (!m_enabled) {
        m_tap->stop();
        hidePanel();
        return setState(State::off);
    }
    // The tap is not started unless keys can be posted, since suggestions could not be inserted
    // otherwise.
    if (m_dependencies.keys.canPostKeys() && m_tap->start())
        return setState(State::working);
    setState(State::needsAccess);
    m_waiting.start();
}

void EmojiTypingController::handleState(const EmojiTypingState& state, quint32 window) {
    m_typed = state;
    m_window = window;
    if (!state.capturing || userPerceivedLength(state.query) < 2) {
        // A press on one of the panel's rows resets the typing first; the row's click still comes.
        if (m_panel && m_panel->isVisible() && m_panel->geometry().contains(QCursor::pos()) && !state.capturing) {
            // If capturing has begun again after 400 ms, the panel belongs to the new typing and
            // stays.
            QTimer::singleShot(400, this, [this] {
                if (!m_typed.capturing)
                    hidePanel();
            });
            return;
        }
        return hidePanel();
    }
    QString query = state.query;
    // Names typed with separators are searched as words: "thumbs_up" becomes "thumbs up".
    // state.query itself is left as typed.
    query.replace(u'_', u' ').replace(u'-', u' ');
    const QList<EmojiTypingModel::Match> matches =
        m_dependencies.searchEmoji ? m_dependencies.searchEmoji(query, suggestions) : QList<EmojiTypingModel::Match>{};
    if (matches.isEmpty())
        return hidePanel();
    m_model->setMatches(matches);
    m_model->setSelected(0);
    // Kept for pick, because a click brings no count as a key does. It is one more than the
    // query's perceived length: "smile" gives 6.
    m_shownDeleting = int(userPerceivedLength(state.query)) + 1;
    showPanel();
}

void EmojiTypingController::handleKey(EmojiTypingTap::Key key, int deleting) {
    const int count = int(m_model->matches().size());
    switch (key) {
    case EmojiTypingTap::Key::up:
        // The selection stops at either end instead of wrapping: with five matches it stays
        // between 0 and 4. With none, moving down asks for -1, which accept refuses by its range
        // test.
        m_model->setSelected(std::max(m_model->selected() - 1, 0));
        break;
    case EmojiTypingTap::Key::down:
        m_model->setSelected(std::min(m_model->selected() + 1, count - 1));
        break;
    case EmojiTypingTap::Key::accept:
        if (m_model->selected() >= 0 && m_model->selected() < count)
            insert(m_model->matches().at(m_model->selected()).emoji, deleting);
        else
            hidePanel();
        break;
    case EmojiTypingTap::Key::cancel:
        hidePanel();
        break;
    }
}

void EmojiTypingController::pick(int index) {
    if (index < 0 || index >= m_model->matches().size())
        return;
    insert(m_model->matches().at(index).emoji, m_shownDeleting);
}

void EmojiTypingController::insert(const QString& emoji, int deleting) {
    hidePanel();
    // The typing is reset before the busy test, so a choice made during a running replacement is
    // dropped but still ends the capture.
    m_tap->resetSilently();
    m_typed = EmojiTypingState();
    if (m_replacement->isBusy())
        return;
    TypedReplacement::Request request;
    request.window = m_window;
    // Caps the number of deletions: 6 stays 6, while 40 becomes 32.
    request.deleting = std::min(deleting, 32);
    request.text = emoji;
    request.deletionMark = platform::InjectionMark::emojiTyping;
    request.awaitsKeyRelease = true;
    QPointer<EmojiTypingController> self(this);
    m_replacement->start(request, [self](TypedReplacement::Outcome) {
        if (self)
            emit self->insertionFinished();
    });
}

// Places the panel 6 pixels under the anchor, or above it when the bottom would not fit. On a 1920
// by 800 area, an anchor at y 700 with height 20 and a panel 200 high give 726, which would end at
// 926, so y becomes 494. For a panel 260 wide, an anchor at x 1900 is pulled back to 1654.
QPoint EmojiTypingController::panelPosition(const QRect& anchor, const QSize& panel, const QRect& visible) {
    // Root pixels, y growing downwards: "under the caret" is below its bottom edge.
    int y = anchor.y() + anchor.height() + 6;
    if (y + panel.height() > visible.y() + visible.height())
        y = anchor.y() - panel.height() - 6;
    int x = std::max(anchor.x(), visible.x() + 6);
    x = std::min(x, visible.x() + visible.width() - panel.width() - 6);
    return {x, y};
}

void EmojiTypingController::showPanel() {
    // Built on first use and then reused. The window flags keep it from taking focus, so typing
    // continues in the other application.
    if (!m_panel) {
        auto* panel = new QWidget(nullptr, Qt::ToolTip | Qt::FramelessWindowHint | Qt::WindowDoesNotAcceptFocus
                                               | Qt::WindowStaysOnTopHint);
        panel->setAttribute(Qt::WA_ShowWithoutActivating);
        panel->setAttribute(Qt::WA_TranslucentBackground);
        panel->setObjectName(QStringLiteral("EmojiTypingPanel"));
        auto* layout = new QVBoxLayout(panel);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(new EmojiTypingView(*m_model, [self = QPointer<EmojiTypingController>(this)](int index) {
            if (self)
                self->pick(index);
        }, panel));
        m_panel = panel;
    }
    m_panel->adjustSize();
    const QSize size = m_panel->sizeHint().isValid() ? m_panel->sizeHint() : QSize(260, 200);
    const std::optional<QRect> caret = m_dependencies.caret.focusedCaretBounds();
    // Where the user is typing: the caret where the application publishes it, else the middle of the
    // window that has the focus; the pointer may be anywhere, even on another screen.
    std::optional<QRect> anchor = caret;
    if (!anchor && m_dependencies.focusedWindowFrame)
        if (const std::optional<QRect> frame = m_dependencies.focusedWindowFrame(); frame && frame->isValid())
            anchor = QRect(frame->center(), QSize(0, 0));
    if (!anchor)
        anchor = QRect(QCursor::pos(), QSize(0, 0));
    // screenAt gives null for a point outside every screen, and the primary screen then sets the
    // limits.
    QScreen* screen = QGuiApplication::screenAt(anchor->topLeft());
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    const QRect visible = screen ? screen->availableGeometry() : QRect();
    m_panel->setGeometry(QRect(panelPosition(*anchor, size, visible), size));
    m_panel->show();
    m_tap->setShowing(true);
}

void EmojiTypingController::hidePanel() {
    m_tap->setShowing(false);
    if (m_panel)
        m_panel->hide();
}

void EmojiTypingController::setState(State state) {
    // Without this test, each failed retry of the timer would announce needsAccess again.
    if (state == m_state)
        return;
    m_state = state;
    emit stateChanged();
}

} // namespace talvorn
