#pragma once

#include "TALVORN/devices/displays/DisplayDesktopContext.h"
#include "TALVORN/devices/displays/DisplayInventoryError.h"
#include "TALVORN/devices/displays/DisplayInventorySnapshot.h"

#include <QFuture>
#include <QHash>
#include <QThreadPool>
#include <atomic>
#include <expected>
#include <memory>

namespace talvorn {

namespace platform {
class DisplayServer;
class WindowSystem;
struct DisplayTopology;
} // namespace platform

// Reads every online display with its modes into one snapshot, off the main thread, one read at a
// time; a read stops at the next display or mode once its flag is set.
class DisplayInventoryReader final {
public:
    using Result = std::expected<DisplayInventorySnapshot, DisplayInventoryError>;
    using Desktop = QHash<quint32, DisplayDesktopContext>;
    using Cancel = std::shared_ptr<std::atomic_bool>;

    static constexpr int displayLimit = 64;
    static constexpr int modeLimit = 1024;

    // `server` outlives the reader.
    explicit DisplayInventoryReader(platform::DisplayServer& server);
    ~DisplayInventoryReader();

    // Runs on the reader's own thread; the future ends once the read has.
    QFuture<Result> read(Desktop desktop, Cancel cancel);
    // The read itself, on the calling thread.
    Result readNow(const Desktop& desktop, const Cancel& cancel) const;

    // The screens the desktop knows now, by display id. Main thread.
    static Desktop desktopContext(const platform::WindowSystem& windows);
    // Connectors of panels built into the machine.
    static bool isBuiltInConnector(const QString& connector);

private:
    platform::DisplayServer& m_server;
    QThreadPool m_pool;
};

} // namespace talvorn
