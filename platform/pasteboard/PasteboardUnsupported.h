#pragma once

#include "platform/pasteboard/Pasteboard.h"

namespace talvorn::platform {

// Where TALVORN cannot reach the clipboard on a connection of its own (no X server): nothing can be
// read, every write is refused, and nothing is ever fetched.
class PasteboardUnsupported final : public Pasteboard {
public:
    qint64 changeCount() const override { return 0; }
    std::optional<QStringList> types() const override { return std::nullopt; }
    std::optional<QByteArray> data(const QString&) const override { return std::nullopt; }
    quint32 ownerWindow() const override { return 0; }
    bool write(const Item&) override { return false; }
    bool writeCarrying(const Item&, std::optional<qint64>) override { return false; }
    std::unique_ptr<ChangeWatch> watchChanges(std::function<void()>) override { return nullptr; }
    Snapshot capture() const override { return {}; }
    bool restore(const Snapshot&, qint64) override { return false; }
    void whenFetched(qint64, quint32, std::chrono::milliseconds, std::function<void(bool)> done) override {
        if (done)
            done(false);
    }
    bool writeWatched(const Item&, std::function<void(WatchEvent)>) override { return false; }
    std::optional<qint64> ownerProcessID() const override { return std::nullopt; }
    std::expected<QByteArray, DataFailure> largeData(const QString&, qsizetype) const override {
        return std::unexpected(DataFailure::unanswered);
    }
    void offerClipboardAsPrimary(std::function<void(bool)> done) override {
        if (done)
            done(false);
    }
    bool givePrimaryBack() override { return false; }
};

} // namespace talvorn::platform
