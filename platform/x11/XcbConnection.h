#pragma once

#include <QString>
#include <expected>
#include <memory>
#include <span>
#include <string>
#include <unordered_map>
#include <xcb/xcb.h>

namespace talvorn::platform {

// An open connection to an X server, disconnected when it goes, with the root window of the screen
// the display name asks for.
//
// Internal to the X11 backends: only their .cpp files include this header, so xcb stays out of every
// interface the features and the tests' fakes see.
class XcbConnection final {
public:
    enum class Failure {
        // No X server answered on the display, or it refused us.
        unreachable,
        // The server answered but has no screen of the number the display name asks for. libxcb 1.13
        // and later refuse such a connection themselves, which then counts as unreachable.
        noScreen,
    };

    // An empty display name means $DISPLAY.
    static std::expected<XcbConnection, Failure> open(const QString& displayName);

    xcb_connection_t* get() const { return m_connection.get(); }
    xcb_window_t root() const { return m_root; }
    // xcb never recovers a broken connection: once true, every request fails and only a new one helps.
    bool hasError() const;

    // The atom of `name`, created on the server when no client has made it yet; XCB_ATOM_NONE only
    // when the server gave no answer.
    xcb_atom_t internAtom(const char* name) const;
    // The atom of `name` only when some client made it already, else XCB_ATOM_NONE: asking must not
    // create an atom whose absence tells that nobody has published it.
    xcb_atom_t existingAtom(const char* name) const;
    // Interns `names` in one round trip, and keeps them: internAtom and existingAtom then answer for
    // them without asking the server. The backends ask for their atoms one at a time as they are made,
    // each a round trip. Only before the connection is shared: the kept atoms are read without a lock.
    void keepAtoms(std::span<const char* const> names);
    // The atom keepAtoms kept for `name`, else XCB_ATOM_NONE; never asks the server.
    xcb_atom_t keptAtom(const char* name) const;

private:
    struct Disconnect {
        void operator()(xcb_connection_t* connection) const;
    };

    XcbConnection(std::unique_ptr<xcb_connection_t, Disconnect> connection, xcb_window_t root);
    xcb_atom_t atom(const char* name, bool onlyIfExists) const;

    std::unique_ptr<xcb_connection_t, Disconnect> m_connection;
    xcb_window_t m_root;
    std::unordered_map<std::string, xcb_atom_t> m_keptAtoms;
};

} // namespace talvorn::platform
