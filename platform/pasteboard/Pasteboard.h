#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <chrono>
#include <expected>
#include <functional>
#include <memory>
#include <optional>
#include <utility>

namespace talvorn::platform {

// The desktop's clipboard (the CLIPBOARD selection; PRIMARY only where a paste into a terminal needs
// it). Main thread.
//
// An X11 selection holds one item at a time: the set of types (targets) its owner offers. Writing
// makes TALVORN the owner, which serves the data until another client copies something. Type names
// are the owners' target names ("UTF8_STRING", "text/html", "image/png" …).
class Pasteboard {
public:
    // One item: the types in the order they are offered, each with its data.
    struct Item {
        QList<std::pair<QString, QByteArray>> entries;
        bool operator==(const Item&) const = default;
    };
    // The saved contents, to be put back after a paste: no item when the clipboard was empty.
    struct Snapshot {
        QList<Item> items;
        // The process whose copy these contents are (ownerProcessID() when captured), so that putting
        // them back keeps who copied them.
        std::optional<qint64> originProcessID;
        bool operator==(const Snapshot&) const = default;
    };
    // Keeps an announcement of changes going; dropping it ends the announcements.
    class ChangeWatch {
    public:
        virtual ~ChangeWatch() = default;
    };

    // The type under which plain text is offered first; reading plain text accepts the others too.
    static constexpr const char* plainTextType = "UTF8_STRING";
    static const QStringList& plainTextTypes();
    // `text` offered under every plain-text type, for a plain copy.
    static Item plainTextItem(const QString& text);
    // Types whose presence marks a copy as secret or passing: password managers' hints, other clipboard
    // tools' markers and our own typing shortcuts' transient writes. Such copies are never rewritten
    // and never recorded.
    static const QStringList& privateTypes();
    // The marker type that restored contents offer besides their own.
    static const QString& restoredMarkerType();
    // `item` with the restored marker added once.
    static Item markedRestored(Item item);
    // `item` marked as passing through the clipboard, for text that TALVORN puts there only to paste
    // it: the nspasteboard.org transient marker and KDE's password-manager hint, which Klipper, GPaste,
    // CopyQ and our own history honour, each added once.
    static Item markedTransient(Item item);

    virtual ~Pasteboard() = default;

    // Rises by one with every new owner or new contents of the clipboard, ours included.
    virtual qint64 changeCount() const = 0;
    // The types on the clipboard now; an empty list when it is empty; nothing when the owner did not
    // answer.
    virtual std::optional<QStringList> types() const = 0;
    // The data of one type; nothing when the owner does not offer it or did not answer.
    virtual std::optional<QByteArray> data(const QString& type) const = 0;
    // The clipboard's plain text: the first text type the owner offers, decoded.
    std::optional<QString> string() const;
    // The window through which another client owns the clipboard now, to tell which application
    // copied; 0 when the clipboard is empty, holds our own contents, or the server did not answer.
    virtual quint32 ownerWindow() const = 0;
    // Makes `item` the clipboard's contents (an empty item empties it). False when the server refused
    // the ownership, in which case the clipboard is as it was.
    virtual bool write(const Item& item) = 0;
    // As write, for contents that carry on another program's copy (a cleaned or restored copy):
    // ownerProcessID() then names `originProcessID`, so exclusions decided by who copied still hold.
    virtual bool writeCarrying(const Item& item, std::optional<qint64> originProcessID) = 0;
    // Calls `changed` on the main thread soon after the change count rose, for as long as the handle
    // lives; nothing when this clipboard announces no changes, and the caller polls instead.
    virtual std::unique_ptr<ChangeWatch> watchChanges(std::function<void()> changed) = 0;
    // Every type of the current contents with its data, types that cannot be read left out, bounded so
    // that a huge owner never stalls the caller.
    virtual Snapshot capture() const = 0;
    // As capture, with `done` called once on the main thread, which is not held meanwhile: the owner
    // may be a field of this very program, which answers only through the main thread's event loop.
    virtual void capture(std::function<void(Snapshot snapshot)> done) const { done(capture()); }
    // Puts `snapshot` back when the change count is still `expectedChangeCount` (nobody copied since
    // our own write); otherwise touches nothing. False when it did not restore. The restored contents
    // carry the snapshot's origin and offer the restored marker type too, so clipboard history does not
    // take them for a new copy.
    virtual bool restore(const Snapshot& snapshot, qint64 expectedChangeCount) = 0;
    // Calls `done` once on the main thread: with true shortly after the client that owns `window`
    // fetched the text of our write that gave `changeCount`, with false when the contents changed
    // meanwhile or `limit` passed first.
    virtual void whenFetched(qint64 changeCount, quint32 window, std::chrono::milliseconds limit,
                             std::function<void(bool fetched)> done) = 0;

    // What a watched write learns about its contents, on the main thread.
    enum class WatchEvent {
        // The application in front fetched the text: a request from a window of the program that owns
        // the active window. Requests of clipboard managers, of our own process and of programs in the
        // background are not counted.
        fetchedByFront,
        // Another client took the clipboard: these contents are gone.
        released,
    };
    // As write, and then tells `onEvent` what becomes of these contents until they are released or
    // replaced by a later write of ours (which ends the watch silently).
    virtual bool writeWatched(const Item& item, std::function<void(WatchEvent event)> onEvent) = 0;
    // The process of the client that owned the clipboard when its contents last changed, learnt when
    // the change was announced, so focus moving on afterwards cannot disguise who copied; for our own
    // contents the origin they carry (writeCarrying, restore); nothing for our own other contents or
    // when the server cannot tell.
    virtual std::optional<qint64> ownerProcessID() const = 0;
    // Why largeData gave nothing: the owner offers more than the limit, or gave no answer in time.
    enum class DataFailure { tooLarge, unanswered };
    // As data, also for data the owner sends in increments (large images); tooLarge as soon as the
    // owner offers more than `limit` bytes, before the rest is taken.
    virtual std::expected<QByteArray, DataFailure> largeData(const QString& type, qsizetype limit) const = 0;
    // Offers the clipboard's current contents as the PRIMARY selection too, for a paste key that reads
    // PRIMARY (a stock xterm's Shift+Insert). The clipboard and its change count are untouched; a read
    // of the text through PRIMARY counts as a fetch for whenFetched. Calls `done` once on the main
    // thread: false when the clipboard is empty or unreadable, or the server refused the ownership.
    //
    // What PRIMARY held before (the user's selected text) is kept from the first offer on, until
    // givePrimaryBack. The main thread is never held meanwhile: PRIMARY's owner may be a field of this
    // very program, which answers only through the main thread's event loop.
    virtual void offerClipboardAsPrimary(std::function<void(bool lent)> done) = 0;
    // Puts back what PRIMARY held before the first offerClipboardAsPrimary since the last give-back
    // (or leaves PRIMARY without an owner when it had none), so a middle-click pastes what the user
    // selected again and never the text that passed through. Nothing when nobody selected anything
    // meanwhile was offered or someone else selected text since; false then.
    virtual bool givePrimaryBack() = 0;

    // Lends the clipboard to a text passing through it into another program (an expansion, a
    // dictated text, a text service's result): `item` goes on it, and `lent` runs once on the main
    // thread with the change count of that write, or nothing when the server refused it (no loan is
    // out then, and the clipboard is as it was).
    //
    // Every tool lends through here, so the user's contents are read once, when no loan is out or the
    // user copied since the latest one, and put back once, when the last loan out ends, and only while
    // the clipboard still holds our latest write: overlapping loans never put back each other's text,
    // and nobody puts anything back over a copy the user made meanwhile. The reading never holds the
    // main thread, as the owner may be a field of this very program.
    void lend(const Item& item, std::function<void(std::optional<qint64> changeCount)> lent);
    // Ends one loan that lend gave out.
    void endLoan();
    // How many loans are out.
    int loansOut() const { return m_loans->out; }
    // As offerClipboardAsPrimary, counted as a loan of PRIMARY: the user's selection is given back
    // once, when the last PRIMARY loan out ends, so one paste's give-back never takes the text from
    // under another paste still waiting to be read.
    void lendPrimary(std::function<void(bool lent)> done);
    // Ends one PRIMARY loan that lendPrimary gave out (one it reported lent).
    void endPrimaryLoan();

private:
    struct Loans {
        int out = 0;
        int primaryOut = 0;
        // The change count of our latest lent write.
        qint64 latest = -1;
        // The user's contents, from before the loans out.
        std::optional<Snapshot> kept;
        bool reading = false;
        // Lends asked for while the user's contents are being read, in the order asked.
        QList<std::pair<Item, std::function<void(std::optional<qint64>)>>> waiting;
    };
    void lendWhileKept(const Item& item, std::function<void(std::optional<qint64>)> lent);
    std::shared_ptr<Loans> m_loans = std::make_shared<Loans>();
};

} // namespace talvorn::platform
