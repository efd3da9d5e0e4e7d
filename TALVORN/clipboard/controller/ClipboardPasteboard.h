#pragma once

#include "TALVORN/clipboard/controller/ClipboardForeground.h"
#include "TALVORN/clipboard/controller/ClipboardReading.h"
#include "platform/pasteboard/Pasteboard.h"

#include <QByteArray>
#include <QList>
#include <QSet>
#include <QStringList>
#include <QUrl>
#include <QUuid>
#include <functional>
#include <memory>

namespace talvorn {


// The one reader of the clipboard for history: the change count, one read that turns the contents
// into a snapshot only when history may keep them, and the later check that a snapshot is still
// current. Main thread; the owner's data is fetched on the thread pool, so a slow owner never holds
// the main thread.
//
// X11 has no items: one selection offers one set of targets. A "text/uri-list" of file URLs counts as
// one item per file; anything else is one item.
class ClipboardPasteboard final : public ClipboardReading {
public:
    using ForegroundProvider = std::function<std::optional<ClipboardForeground>()>;
    // The application a process belongs to, as raw identifier (desktop-file id or executable name).
    using ProcessIdentifier = std::function<std::optional<QString>(qint64 pid)>;

    static constexpr qint64 sourceByteLimit = 256;
    static constexpr qsizetype itemLimit = 20;
    static constexpr qint64 fileURLByteLimit = 16'384;
    static constexpr qint64 imageByteLimit = 16'777'216;
    static constexpr qint64 linkByteLimit = 8'192;
    static constexpr qint64 textByteLimit = 65'536;
    static constexpr qsizetype nameLength = 100;
    static constexpr const char* unknownApplicationID = "local.unknown";

    ClipboardPasteboard(platform::Pasteboard& board, ForegroundProvider foreground, ProcessIdentifier identify = {});

    qint64 changeCount() const override;
    ClipboardAccess access() const override { return ClipboardAccess::allowed; }
    void startObserving() override;
    void stopObserving() override;
    QFuture<ReadResult> read(qint64 expectedChangeCount, const ClipboardPreferences& preferences) override;
    bool isCurrent(const ClipboardSnapshot& snapshot, const QSet<QString>& excludedBundleIDs) const override;
    bool announceChanges(std::function<void()> changed) override;

    // The context of a copy that no application can be named for: kept, never dropped.
    static ClipboardForeground unknownApplication();

    // Another application came forward: while observing, the focus token is renewed.
    void applicationActivated();

    // Marker types by which other programs flag a copy that must not be kept (concealed, transient,
    // generated, restored, remote).
    static const QSet<QString>& ignoredPasteboardTypes();
    static bool isIgnoredPasteboardType(const QString& type);
    // Targets that describe the selection rather than offer content.
    static bool isMetaTarget(const QString& type);
    // An application's identifier in the form history keeps: a valid identifier as it is; any other
    // (an executable name such as "xterm") as "local." followed by it with characters outside the
    // allowed set made "-"; nothing for an empty one.
    static std::optional<QString> applicationID(const QString& identifier);

    // The part of a read that asks the owner, on any thread: the payload and the declared source, or
    // nothing, or a failure. Public for tests of the choice of payload.
    struct Contents {
        std::optional<QString> declaredSource;
        ClipboardRawPayload payload;
    };
    static std::expected<std::optional<Contents>, ClipboardError>
    readContents(const platform::Pasteboard& board, const ClipboardPreferences& preferences);

private:
    // The application of the process that owned the clipboard at its last change (carried through our
    // own rewrites of another's copy), in the form history keeps.
    std::optional<QString> ownerApplication() const;
    // Whom a copy is credited to: the application in front; else, as with all windows minimised or a
    // front window that names no process, the clipboard owner's application; else an unknown one.
    ClipboardForeground attribution(const std::optional<QString>& owner) const;

    platform::Pasteboard& m_board;
    ForegroundProvider m_foreground;
    ProcessIdentifier m_identify;
    bool m_observing = false;
    QUuid m_focusRevision = QUuid::createUuid();
    std::unique_ptr<platform::Pasteboard::ChangeWatch> m_changeWatch;
    // Reads still on their way answer "changed" once the reader is gone.
    std::shared_ptr<int> m_alive = std::make_shared<int>(0);
};

} // namespace talvorn
