/*
 * Hands scripted keys to the handlers registered through listen(), on the thread that calls
 * type(). The handlers, the capture flag and the refusal sit in one shared block behind a mutex.
 * The listener owns that block and each handle refers to it weakly, so a handle may outlive the
 * listener. Dropping a handle removes its handler, and dropping the last one also ends capturing.
 */
#include "platform/testing/FakeKeyListener.h"

#include <QList>
#include <map>

namespace talvorn::platform {

struct FakeKeyListener::Shared {
    mutable std::mutex mutex;
    std::map<int, Handler> handlers;
    int nextId = 0;
    bool capturing = false;
    int captureChanges = 0;
    std::optional<QString> refusal;
};

namespace {

class FakeListening final : public KeyListener::Listening {
public:
    FakeListening(std::weak_ptr<void> shared, std::function<void()> release)
        : m_shared(std::move(shared)), m_release(std::move(release)) {}
    ~FakeListening() override {
        // Once the listener is gone there is no handler left to remove.
        if (!m_shared.expired())
            m_release();
    }

private:
    std::weak_ptr<void> m_shared;
    std::function<void()> m_release;
};

} // namespace

FakeKeyListener::FakeKeyListener()
    : m_shared(std::make_shared<Shared>()) {}

FakeKeyListener::~FakeKeyListener() = default;

QString FakeKeyListener::unsupportedReason() const {
    std::lock_guard lock(m_shared->mutex);
    return m_shared->refusal.value_or(QString());
}

std::expected<std::unique_ptr<KeyListener::Listening>, PlatformError> FakeKeyListener::listen(Handler handler) {
    std::lock_guard lock(m_shared->mutex);
    if (m_shared->refusal)
        return std::unexpected(PlatformError{*m_shared->refusal});
    // Ids are not reused, so a handle removes its own handler and no later one. They also order
    // the map, so handlers are called in the order they were registered.
    const int id = m_shared->nextId++;
    m_shared->handlers.emplace(id, std::move(handler));
    std::weak_ptr<Shared> weak = m_shared;
    return std::make_unique<FakeListening>(m_shared, [weak, id] {
        if (auto shared = weak.lock()) {
            std::lock_guard lock(shared->mutex);
            shared->handlers.erase(id);
            // Capturing doesn't outlast the last handler, and ending it here counts as a change.
            if (shared->handlers.empty() && shared->capturing) {
                shared->capturing = false;
                ++shared->captureChanges;
            }
        }
    });
}

void FakeKeyListener::captureNavigationKeys(bool on) {
    std::lock_guard lock(m_shared->mutex);
    // With no handler live, a request to capture is turned into one to stop. Calls that leave the
    // flag as it is aren't counted: with a handler live, on, on, off makes two changes.
    if (m_shared->handlers.empty())
        on = false;
    if (m_shared->capturing != on) {
        m_shared->capturing = on;
        ++m_shared->captureChanges;
    }
}

void FakeKeyListener::type(const ObservedKey& key) {
    // The handlers are copied under the lock and called after it is released, because the mutex
    // isn't recursive: a handler that calls back into the listener or drops a handle would
    // otherwise lock it twice.
    std::vector<Handler> handlers;
    ObservedKey delivered = key;
    {
        std::lock_guard lock(m_shared->mutex);
        for (const auto& [id, handler] : m_shared->handlers)
            handlers.push_back(handler);
        const bool navigation = key.key == ObservedKey::Key::returnKey || key.key == ObservedKey::Key::keypadEnter
                                || key.key == ObservedKey::Key::tab || key.key == ObservedKey::Key::up
                                || key.key == ObservedKey::Key::down || key.key == ObservedKey::Key::escape;
        // The mark is worked out here, over whatever the caller set. While capturing, a plain Tab
        // is captured; Tab with a shortcut modifier, or with an injection mark, is not.
        delivered.captured = key.kind == ObservedKey::Kind::key && navigation && m_shared->capturing
                             && !key.shortcutModifiers && key.mark == InjectionMark::none;
    }
    for (const Handler& handler : handlers)
        handler(delivered);
}

void FakeKeyListener::typeText(const QString& text, quint32 window) {
    // Goes by code points, so a character stored as a surrogate pair is one key, not two.
    for (const char32_t c : text.toUcs4()) {
        ObservedKey key;
        key.key = ObservedKey::Key::character;
        key.text = QString::fromUcs4(&c, 1);
        key.window = window;
        type(key);
    }
}

void FakeKeyListener::press(ObservedKey::Key which, quint32 window) {
    ObservedKey key;
    key.key = which;
    key.window = window;
    type(key);
}

void FakeKeyListener::refuse(std::optional<QString> reason) {
    std::lock_guard lock(m_shared->mutex);
    m_shared->refusal = std::move(reason);
}

bool FakeKeyListener::isCapturing() const {
    std::lock_guard lock(m_shared->mutex);
    return m_shared->capturing;
}

int FakeKeyListener::captureChanges() const {
    std::lock_guard lock(m_shared->mutex);
    return m_shared->captureChanges;
}

int FakeKeyListener::liveHandles() const {
    std::lock_guard lock(m_shared->mutex);
    return int(m_shared->handlers.size());
}

} // namespace talvorn::platform
