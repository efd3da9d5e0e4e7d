#pragma once

#include "platform/accessibility/AccessibilityBus.h"
#include "platform/selection/SelectionReader.h"

#include <QString>
#include <functional>
#include <memory>
#include <optional>

namespace talvorn::platform {

// Selected text as the focused application tells it over AT-SPI, the desktop's accessibility bus: the
// focused object's role is asked first and a password field is never read; then its selection, the
// text of that range and where the range is on screen. The object must belong to the process of the
// active window. Where no accessible text answers, the X selection is read instead when the request
// allows it. The session's lock comes from the X selection's reader as well.
//
// The focus is followed on the main thread from the applications' own focus events; reads and
// replacements run on the blocking-call thread, each call to the application bounded by
// `callMilliseconds`.
class SelectionReaderAtspi final : public SelectionReader {
public:
    static constexpr int callMilliseconds = 150;

    // `primary`: the X selection's reader. `activeProcess`: the process of the active window, asked on
    // the reading thread. `sessionBusAddress` empty: the session bus.
    SelectionReaderAtspi(std::shared_ptr<SelectionReader> primary, std::function<std::optional<qint64>()> activeProcess,
                         QString sessionBusAddress = {}, AccessibilityBusJoin when = AccessibilityBusJoin::now);
    ~SelectionReaderAtspi() override;

    // Looks for the accessibility bus and joins it, on another thread; once.
    void join();

    bool isAvailable() const override;
    QString unavailableReason() const override;
    bool isSessionLocked() const override;
    void watchLock(std::function<void()> locked) override;
    std::optional<SelectedText> read(const Request& request) override;
    // Only the X selection behind keeps a selection across gestures; an accessible text needs nothing noted.
    void notePress(const Request& request) override;
    bool replace(const SelectedText& read, const QString& text) override;
    bool readsAccessibleText() const override;

    // Whether the accessibility bus was joined and focus events are heard.
    bool isListening() const;

private:
    class Watch;
    std::shared_ptr<SelectionReader> m_primary;
    std::function<std::optional<qint64>()> m_activeProcess;
    std::unique_ptr<Watch> m_watch;
};

} // namespace talvorn::platform
