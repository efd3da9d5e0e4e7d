#pragma once

#include <QRect>
#include <QString>
#include <QtGlobal>
#include <functional>
#include <optional>

namespace talvorn::platform {

// What the user just selected with the mouse in another application, as the application that owns
// it gave it.
struct SelectedText {
    QString text;
    // The selected range on screen in root-window pixels; absent when the application does not say.
    std::optional<QRect> bounds;
    // The process that owns the text: exclusions are checked against it, not against whatever was in
    // front before the read.
    qint64 ownerProcess = 0;
    // Where an accessible application holds the text, so that it can be replaced in place: the
    // object on the accessibility bus and the selected character range. Absent for the X selection.
    struct Place {
        QString service;
        QString path;
        int start = 0;
        int end = 0;
        bool editable = false;
        friend bool operator==(const Place&, const Place&) = default;
    };
    std::optional<Place> place;
};

// Reads another application's text selection for the bar over selected text. The X selection
// (PRIMARY) carries no role, so password fields cannot be told apart there: it is read only for a
// selection made by the window in front, after the gesture began.
//
// read() and isSessionLocked() block for a bounded time and run on the blocking-call thread; the
// rest may be asked anywhere.
class SelectionReader {
public:
    struct Request {
        // The server time, in milliseconds, of the mouse-down that began the gesture: a selection
        // owned since before it is someone else's, possibly from minutes ago. 0: no gesture (a key
        // asked), and a selection of any age will do.
        quint32 pressedAt = 0;
        // The server time of the first press of the gesture's series of clicks (a double-click's
        // first press, a drag's only one); 0 when there was none. What notePress() found then is
        // what the selection at the release is told apart from.
        quint32 seriesPressedAt = 0;
        // The application's own process: its own selections are never read.
        qint64 ownProcess = 0;
        // The longest text read, in UTF-16 units; longer selections give none.
        int longest = 10000;
        // Whether the X selection may stand in where the focused application exposes no accessible
        // text. It tells no password field from any other, so it is read only when the user chose it.
        bool primaryFallback = false;
    };

    virtual ~SelectionReader() = default;

    virtual bool isAvailable() const = 0;
    // Why selections cannot be read in this session; empty when they can.
    virtual QString unavailableReason() const = 0;
    // Whether the session's screen is locked now; nothing is read or shown then.
    virtual bool isSessionLocked() const = 0;
    // Calls `locked` on the main thread whenever the session's screen locks from now on, so a bar
    // already shown leaves the locker's way. The last handler given replaces the one before.
    virtual void watchLock(std::function<void()> locked) = 0;
    // The selection of the active window's application, when it made one after the gesture began and
    // it is no longer than the request allows; none otherwise, and on any failure.
    virtual std::optional<SelectedText> read(const Request& request) = 0;
    // A series of clicks began at `request.pressedAt`. Some applications keep PRIMARY for every
    // selection made in a window and clear it at the press (Tk): what it holds now lets read() tell
    // a text this gesture selected, even the same text selected again, from one that merely stayed.
    // Blocks for a bounded time, as read() does.
    virtual void notePress(const Request& request) { (void)request; }
    // Puts `text` in place of a selection read from an accessible, editable text, only while that
    // object still holds the focus and the same selection; whether it did. Blocks for a bounded time.
    virtual bool replace(const SelectedText& read, const QString& text) {
        (void)read;
        (void)text;
        return false;
    }
    // Whether selections are read with their role, so password fields are told apart and never read.
    virtual bool readsAccessibleText() const { return false; }
};

class SelectionReaderUnsupported final : public SelectionReader {
public:
    explicit SelectionReaderUnsupported(QString reason) : m_reason(std::move(reason)) {}
    bool isAvailable() const override { return false; }
    QString unavailableReason() const override { return m_reason; }
    bool isSessionLocked() const override { return false; }
    void watchLock(std::function<void()>) override {}
    std::optional<SelectedText> read(const Request&) override { return std::nullopt; }

private:
    QString m_reason;
};

} // namespace talvorn::platform
