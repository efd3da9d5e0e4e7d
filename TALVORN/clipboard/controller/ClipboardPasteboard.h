#pragma once

#include "TALVORN/clipboard/controller/ClipboardForeground.h"
#include "TALVORN/clipboard/controller/ClipboardReading.h"
#include "TALVORN/clipboard/controller/ClipboardSkip.h"
#include "platform/apps/ApplicationIdentity.h"
#include "platform/pasteboard/Pasteboard.h"

#include <QByteArray>
#include <QList>
#include <QSet>
#include <QStringList>
#include <QUrl>
#include <QUuid>
#include <functional>
#include <memory>
#include <utility>
#include <variant>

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
    // The application of the clipboard's owner, as raw identifiers (desktop-file id or executable name),
    // with what ran it: `pid` is the process the server named for the owner's client, `window` the
    // owner's window (0 when not asked). Nothing when neither names an application. A bare identifier
    // converts: a copier told by nothing but itself.
    using Copier = platform::CopierIdentity;
    using CopierIdentifier = std::function<std::optional<Copier>(std::optional<qint64> pid, quint32 window)>;
    // The name an application shows, by its identifier in the form history keeps; nothing for none.
    using ApplicationNamer = std::function<std::optional<QString>(const QString& bundleID)>;
    // Whether an application, by its identifier in the form history keeps, may copy through a copier
    // for others (xclip, xsel) rather than a window of its own (see copiesThroughCopiers).
    using CopyingTest = std::function<bool(const QString& bundleID)>;

    static constexpr qint64 sourceByteLimit = 256;
    static constexpr qsizetype itemLimit = 20;
    static constexpr qint64 fileURLByteLimit = 16'384;
    static constexpr qint64 imageByteLimit = 16'777'216;
    static constexpr qint64 linkByteLimit = 8'192;
    static constexpr qint64 textByteLimit = 65'536;
    static constexpr qsizetype nameLength = 100;
    static constexpr const char* unknownApplicationID = "local.unknown";

    // Without `identify` no owner is ever named, nor counted as unknown: copies go to the front
    // application (tests that leave identity aside).
    // Without `copiesThroughCopiers` every exclusion counts as one with windows of its own.
    ClipboardPasteboard(platform::Pasteboard& board, ForegroundProvider foreground, CopierIdentifier identify = {},
                        ApplicationNamer name = {}, CopyingTest copiesThroughCopiers = {});

    qint64 changeCount() const override;
    ClipboardAccess access() const override { return ClipboardAccess::allowed; }
    void startObserving() override;
    void stopObserving() override;
    QFuture<ReadResult> read(qint64 expectedChangeCount, const ClipboardPreferences& preferences) override;
    bool isCurrent(const ClipboardSnapshot& snapshot, const QSet<QString>& excludedBundleIDs,
                   bool askFront) const override;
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
    static std::expected<std::variant<Contents, ClipboardSkip>, ClipboardError>
    readContents(const platform::Pasteboard& board, const ClipboardPreferences& preferences);

    // Who made the clipboard's contents at its last change (carried through our own rewrites of
    // another's copy): no other client (empty, or our own contents), an application named in the form
    // history keeps, or a client that no process or window property names. Any thread; may ask the X
    // server.
    struct Owner {
        enum class Kind { none, named, unnamed };
        Kind kind = Kind::none;
        QString bundleID;
        qint64 pid = 0;
        // The copier and what was found to have run it, in the form history keeps (for an unnamed owner,
        // what runs around every process that may have made it).
        QStringList starters = {};
        // Its maker is not identified: a copier for others whose starters nothing that lasts tells, or
        // an owner nothing names.
        bool startersUnknown = false;
        friend bool operator==(const Owner&, const Owner&) = default;
    };
    static Owner identifyOwner(const platform::Pasteboard& board, const CopierIdentifier& identify);
    // Whom a copy is credited to: the application that made it, when it is named; else the one in
    // front; else an unknown one.
    static ClipboardForeground attribution(const std::optional<ClipboardForeground>& front, const Owner& owner);
    // Why history must leave out a copy by who made it, whatever its contents. A copy is kept when its
    // maker is identified and not excluded, or when no excluded application could have made it: the
    // owner, or anything found to have run its copier, is excluded; or the maker is not identified
    // (startersUnknown) while an exclusion may copy through copiers for others. Nothing when history
    // may keep it. (ApplicationIdentityLinux tells what is found, and when.)
    static std::optional<ClipboardSkip> ownerSkip(const Owner& owner, const QSet<QString>& excludedBundleIDs,
                                                  const CopyingTest& copiesThroughCopiers);
    // The first excluded application, in identifier order, that may copy through copiers for others:
    // while there is one, a copy whose maker is not identified is not kept. Nothing when none may.
    static std::optional<QString> untracedCause(const QSet<QString>& excludedBundleIDs,
                                                const CopyingTest& copiesThroughCopiers);
    // The identity's answer for an identifier in the form history keeps. An executable's name
    // ("local.pass") that nothing answers to may still be a program run by its name elsewhere; any
    // other identifier nothing installed answers to runs nothing.
    static bool copiesThroughCopiers(const platform::ApplicationIdentity& identity, const QString& bundleID);

private:
    QString nameOf(const QString& bundleID) const;

    platform::Pasteboard& m_board;
    ForegroundProvider m_foreground;
    CopierIdentifier m_identify;
    ApplicationNamer m_name;
    CopyingTest m_copiesThroughCopiers;
    // The owner as the last read found it, with the change count it was read at.
    std::optional<std::pair<qint64, Owner>> m_owner;
    // The change count of the last read whose every answer came from that change's owner.
    std::optional<qint64> m_readWhole;
    bool m_observing = false;
    QUuid m_focusRevision = QUuid::createUuid();
    std::unique_ptr<platform::Pasteboard::ChangeWatch> m_changeWatch;
    // Reads still on their way answer "changed" once the reader is gone.
    std::shared_ptr<int> m_alive = std::make_shared<int>(0);
};

} // namespace talvorn
