#pragma once

#include "TALVORN/output/ArchiveRecords.h"
#include "TALVORN/files/shelf/ShelfFileTool.h"

#include <QMetaObject>
#include <QObject>
#include <QUuid>
#include <expected>
#include <functional>
#include <memory>
#include <optional>

namespace talvorn {

// Why a tool's finished output was not handed to the Shelf; `message` is the sentence the user reads.
struct ShelfOutputError {
    enum class Case { sourceChanged, destinationChanged, noCollection };
    Case error = Case::sourceChanged;
    QString message;

    static ShelfOutputError sourceChanged();
    static ShelfOutputError destinationChanged();
    static ShelfOutputError noCollection();

    friend bool operator==(const ShelfOutputError& a, const ShelfOutputError& b) { return a.error == b.error; }
};

// The output a tool offered when a review opened, and the tool's revision then.
struct ShelfOutputReceipt {
    QUuid revision;
    ArchiveOutput output;
};

// One tool whose finished output can go on the Shelf. Its revision is renewed at every change the
// tool announces, so a receipt taken before any change (even of progress) no longer holds. Main thread.
class ShelfOutputSource final {
public:
    // `currentOutput`: the tool's output when it may be handed over now (on, idle, not quitting).
    // `announcer` and its `changed` signal renew the revision; the source stops listening when either
    // goes.
    template <typename Announcer, typename Signal>
    static std::shared_ptr<ShelfOutputSource> make(ShelfFileTool tool, Announcer* announcer, Signal changed,
                                                   std::function<std::optional<ArchiveOutput>()> currentOutput) {
        auto source = std::shared_ptr<ShelfOutputSource>(new ShelfOutputSource(tool, std::move(currentOutput)));
        std::weak_ptr<ShelfOutputSource> weak = source;
        source->m_observation = QObject::connect(announcer, changed, announcer, [weak] {
            if (const auto self = weak.lock())
                self->renew();
        });
        return source;
    }
    ~ShelfOutputSource();

    ShelfFileTool tool() const { return m_tool; }
    const QUuid& revision() const { return m_revision; }
    std::optional<ArchiveOutput> currentOutput() const { return m_currentOutput ? m_currentOutput() : std::nullopt; }
    void renew() { m_revision = QUuid::createUuid(); }

    // A receipt of the output offered now; `sourceChanged` when there is none or it is no local file.
    std::expected<ShelfOutputReceipt, ShelfOutputError> receipt() const;
    // `sourceChanged` unless the tool announced nothing since the receipt and offers the same output.
    std::expected<void, ShelfOutputError> verify(const ShelfOutputReceipt& receipt) const;

private:
    ShelfOutputSource(ShelfFileTool tool, std::function<std::optional<ArchiveOutput>()> currentOutput);

    ShelfFileTool m_tool;
    QUuid m_revision = QUuid::createUuid();
    std::function<std::optional<ArchiveOutput>()> m_currentOutput;
    QMetaObject::Connection m_observation;
};

} // namespace talvorn
