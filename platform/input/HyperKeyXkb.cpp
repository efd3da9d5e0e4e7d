/*
 * Changes one key of the X server's keyboard map, the one named CAPS, over an X connection of its
 * own. The operations on the key read a fresh copy of the map through Session::read(); makeHyper()
 * and restore() edit that copy and send the key's part back with write(), so returning before
 * write() leaves the server as it was. Change events take another path: the socket notifier calls
 * drain(), which starts the settle timer, whose timeout calls the handler.
 */
#include "platform/input/HyperKeyXkb.h"

#include <QByteArray>
#include <QSocketNotifier>
#include <QTimer>
#include <cstring>
#include <optional>
// Xlib after Qt: its macros (None, Bool, Status…) would otherwise rewrite Qt's headers.
#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <X11/keysym.h>

namespace talvorn::platform {

namespace {

// The parts of the map that the code below reads or edits. A part left out here may have no array
// in the copy, so touching a new field of `map` or `server` means adding its bit.
constexpr unsigned mapParts = XkbKeyTypesMask | XkbKeySymsMask | XkbKeyActionsMask | XkbModifierMapMask
                              | XkbExplicitComponentsMask | XkbVirtualModMapMask | XkbVirtualModsMask;
constexpr char capsName[] = "CAPS";
// A burst of changes (setxkbmap sends several) is answered once.
constexpr int settleMs = 150;

PlatformError unreadable() {
    return {QStringLiteral("The keyboard map couldn't be read, so Caps Lock stays as it is.")};
}

// Xlib's default error handler ends the process; a refused change here must only fail.
thread_local int g_lastError = 0;
// Runs inside Xlib, so it just notes the code; ErrorTrap::error() picks it up.
int rememberError(Display*, XErrorEvent* event) {
    g_lastError = event->error_code;
    return 0;
}

// Catches X errors for its lifetime. Xlib has one error handler for the whole process, so the
// previous one is put back at the end, and traps must be undone in reverse order of their making.
class ErrorTrap {
public:
    ErrorTrap() : m_previous(XSetErrorHandler(rememberError)) { g_lastError = 0; }
    ~ErrorTrap() { XSetErrorHandler(m_previous); }
    // Errors arrive some time after the request that caused them. The sync waits until the server
    // has handled everything sent, so 0 then means nothing was refused.
    int error(Display* display) {
        XSync(display, False);
        return g_lastError;
    }

private:
    int (*m_previous)(Display*, XErrorEvent*);
};

// A local copy of the keyboard map, freed with this object, which is why it can't be copied. Edits
// to it stay local until Session::write() sends them.
struct Keymap {
    explicit Keymap(Display* display) : display(display) {
        xkb = XkbGetMap(display, mapParts, XkbUseCoreKbd);
        // Names come with a request of their own. Without them neither the Caps Lock key nor the
        // types and virtual modifiers could be found, so a failure here discards the map too.
        if (xkb && XkbGetNames(display, XkbKeyNamesMask | XkbKeyTypeNamesMask | XkbVirtualModNamesMask, xkb) != Success) {
            XkbFreeKeyboard(xkb, 0, True);
            xkb = nullptr;
        }
        caps = capsKey();
    }
    // Both the map and its Caps Lock key were read.
    bool usable() const { return xkb && caps; }
    ~Keymap() {
        if (xkb)
            XkbFreeKeyboard(xkb, 0, True);
    }
    Keymap(const Keymap&) = delete;
    Keymap& operator=(const Keymap&) = delete;

    // The key named CAPS, 0 when the map has none.
    int capsKey() const {
        if (!xkb || !xkb->names || !xkb->names->keys)
            return 0;
        // Key names fill a fixed four bytes and have no terminator when all four are used, as with
        // CAPS, so the comparison must be limited to that length.
        for (int key = xkb->min_key_code; key <= xkb->max_key_code; ++key)
            if (std::strncmp(xkb->names->keys[key].name, capsName, XkbKeyNameLength) == 0)
                return key;
        return 0;
    }

    QString atomName(Atom atom) const {
        // Zero means "no name". Asking the server for it would raise an X error, which the default
        // handler answers by ending the process.
        if (atom == 0)
            return {};
        char* name = XGetAtomName(display, atom);
        const QString text = QString::fromLatin1(name ? name : "");
        XFree(name);
        return text;
    }

    // The real modifiers behind a virtual one ("Alt", "Super"), or `fallback` when the map names none.
    unsigned realModifiers(const char* virtualName, unsigned fallback) const {
        // A virtual modifier that is named but bound to no real one is passed over, so the
        // fallback serves for it as well.
        if (xkb->names && xkb->server)
            for (int i = 0; i < XkbNumVirtualMods; ++i)
                if (atomName(xkb->names->vmods[i]) == QLatin1String(virtualName) && xkb->server->vmods[i])
                    return xkb->server->vmods[i];
        return fallback;
    }

    // With Alt on Mod1 and Super on Mod4 this is 1 + 4 + 8 + 64 = 77. It is worked out from the
    // map at hand, so makeHyper() and hyperInForce() agree as long as those bindings stay.
    unsigned hyperModifiers() const {
        return ShiftMask | ControlMask | realModifiers("Alt", Mod1Mask) | realModifiers("Super", Mod4Mask);
    }

    // A type's index holds for one map, its name across maps. That is why a KeyDefinition stores
    // names and restore() looks the index up here.
    int typeIndex(const QString& name, int fallback) const {
        for (int i = 0; i < xkb->map->num_types; ++i)
            if (atomName(xkb->map->types[i].name) == name)
                return i;
        return fallback;
    }

    Display* display;
    XkbDescPtr xkb = nullptr;
    int caps = 0;
};

// Narrows the change to a single key: for key 66 the ranges start at 66 and have a length of 1.
// The key's symbols, actions, explicit parts and both modifier maps go out together.
void markKey(XkbMapChangesRec& changes, int key) {
    changes.changed |= XkbKeySymsMask | XkbKeyActionsMask | XkbExplicitComponentsMask | XkbModifierMapMask
                       | XkbVirtualModMapMask;
    const auto code = KeyCode(key);
    changes.first_key_sym = changes.first_key_act = changes.first_key_explicit = code;
    changes.first_modmap_key = changes.first_vmodmap_key = code;
    changes.num_key_syms = changes.num_key_acts = changes.num_key_explicit = 1;
    changes.num_modmap_keys = changes.num_vmodmap_keys = 1;
}

} // namespace

// Owns the X connection and what listens on it. The callbacks hold a plain pointer to this object;
// the timer and notifier they hang on are its members, so they end with it.
struct HyperKeyXkb::Session {
    Display* display = nullptr;
    int eventBase = 0;
    std::unique_ptr<QSocketNotifier> notifier;
    QTimer settle;
    std::function<void()> handler;

    ~Session() {
        // The notifier watches the connection's socket, so it has to go before the display closes
        // it.
        notifier.reset();
        if (display)
            XCloseDisplay(display);
    }

    // The live map and its Caps Lock key; null when either can't be read.
    std::unique_ptr<Keymap> read() {
        // Fetching the map waits for replies, and Xlib may queue events while it does. They are
        // drained at once, since the socket may not signal them again.
        auto map = std::make_unique<Keymap>(display);
        drain();
        return map->usable() ? std::move(map) : nullptr;
    }

    // Sends the changed key of `xkb`; false when the server refused it.
    bool write(XkbDescPtr xkb, XkbMapChangesRec& changes, int key) {
        // The sync in error() makes this wait for the server's verdict, so true means the change
        // was accepted. The change's own event is usually drained here too, which leads to a
        // handler call later.
        markKey(changes, key);
        ErrorTrap trap;
        const bool changed = XkbChangeMap(display, xkb, &changes) && !trap.error(display);
        // The sync read what the server had sent meanwhile, which the socket no longer announces.
        drain();
        return changed;
    }

    // Reads what the server sent; a keyboard map event starts the settle timer.
    void drain() {
        bool changed = false;
        // XPending() doesn't wait for events, so the loop ends once the queue is empty.
        while (XPending(display) > 0) {
            XEvent event;
            XNextEvent(display, &event);
            // XKB events share this one type number. Just the two kinds chosen in
            // Connection::open() are selected, so the subtype needn't be looked at.
            if (event.type == eventBase)
                changed = true;
        }
        // Starting a running timer restarts it: events at 0, 40 and 100 ms give one handler call
        // at about 250 ms.
        if (changed)
            settle.start();
    }
};

// Returns a connection without a display when opening fails. An empty name becomes null, with
// which Xlib takes the display from the environment.
HyperKeyXkb::Connection HyperKeyXkb::Connection::open(const QString& display) {
    const QByteArray name = display.toLocal8Bit();
    int major = XkbMajorVersion;
    int minor = XkbMinorVersion;
    int eventBase = 0;
    int errorBase = 0;
    int reason = 0;
    Connection connection;
    connection.m_display = {XkbOpenDisplay(name.isEmpty() ? nullptr : const_cast<char*>(name.constData()), &eventBase,
                                           &errorBase, &major, &minor, &reason),
                            &XCloseDisplay};
    if (!connection.m_display)
        return connection;
    connection.m_eventBase = eventBase;
    const unsigned events = XkbNewKeyboardNotifyMask | XkbMapNotifyMask;
    XkbSelectEvents(connection.m_display.get(), XkbUseCoreKbd, events, events);
    // Selecting events has no reply, so without the flush the request could wait in the buffer and
    // early changes would go unnoticed.
    XFlush(connection.m_display.get());
    return connection;
}

// Without a display there is no session: the handler is then ignored and the operations on the key
// return errors.
HyperKeyXkb::HyperKeyXkb(Connection connection) {
    if (!connection.m_display)
        return;
    m_session = std::make_unique<Session>();
    // Ownership moves from the connection's deleter to ~Session(), so the display is closed once.
    m_session->display = connection.m_display.release();
    m_session->eventBase = connection.m_eventBase;
    m_session->settle.setSingleShot(true);
    m_session->settle.setInterval(settleMs);
    QObject::connect(&m_session->settle, &QTimer::timeout, [session = m_session.get()] {
        session->drain();
        if (session->handler)
            session->handler();
    });
    m_session->notifier = std::make_unique<QSocketNotifier>(ConnectionNumber(m_session->display), QSocketNotifier::Read);
    QObject::connect(m_session->notifier.get(), &QSocketNotifier::activated,
                     [session = m_session.get()] { session->drain(); });
}

HyperKeyXkb::~HyperKeyXkb() = default;

void HyperKeyXkb::onKeymapChanged(std::function<void()> handler) {
    if (m_session)
        m_session->handler = std::move(handler);
}

// Records all that restore() needs to rebuild the key, also on a map whose types are numbered
// differently. It must be called before makeHyper(), as afterwards it describes the hyper key.
std::expected<KeyDefinition, PlatformError> HyperKeyXkb::capsDefinition() const {
    const std::unique_ptr<Keymap> map = m_session ? m_session->read() : nullptr;
    if (!map)
        return std::unexpected(unreadable());
    XkbDescPtr xkb = map->xkb;
    const int key = map->caps;
    KeyDefinition definition;
    definition.keyName = QString::fromLatin1(capsName);
    definition.groupInfo = xkb->map->key_sym_map[key].group_info;
    const int groups = XkbKeyNumGroups(xkb, key);
    const int width = XkbKeyGroupsWidth(xkb, key);
    if (groups < 1 || width < 1)
        return std::unexpected(unreadable());
    for (int group = 0; group < groups; ++group)
        definition.types.append(map->atomName(XkbKeyKeyType(xkb, key, group)->name));
    const KeySym* symbols = XkbKeySymsPtr(xkb, key);
    // Symbols lie group after group, `width` to each: with two groups of width 2, the first level
    // of the second group is at index 2. The actions below follow the same order.
    for (int i = 0; i < groups * width; ++i)
        definition.symbols.append(quint32(symbols[i]));
    // A key without actions leaves the list empty, and restore() reads that as "no actions".
    if (XkbKeyHasActions(xkb, key)) {
        const XkbAction* actions = XkbKeyActionsPtr(xkb, key);
        for (int i = 0; i < groups * width; ++i) {
            KeyDefinition::Action bytes{};
            std::memcpy(bytes.data(), &actions[i], bytes.size());
            definition.actions.append(bytes);
        }
    }
    definition.modifiers = xkb->map->modmap[key];
    definition.virtualModifiers = xkb->server->vmodmap[key];
    definition.explicitComponents = xkb->server->c_explicit[key];
    return definition;
}

// An unreadable map is an error and not "false", so the caller can tell the two apart. If Alt or
// Super has since moved to another real modifier, the masks differ and the answer is false.
std::expected<bool, PlatformError> HyperKeyXkb::hyperInForce() const {
    const std::unique_ptr<Keymap> map = m_session ? m_session->read() : nullptr;
    if (!map)
        return std::unexpected(unreadable());
    XkbDescPtr xkb = map->xkb;
    const int key = map->caps;
    if (!XkbKeyHasActions(xkb, key) || (xkb->map->modmap[key] & LockMask))
        return false;
    const XkbAction& action = XkbKeyActionsPtr(xkb, key)[0];
    return action.type == XkbSA_SetMods && action.mods.mask == map->hyperModifiers();
}

std::expected<void, PlatformError> HyperKeyXkb::makeHyper() {
    const PlatformError refused{QStringLiteral("Caps Lock couldn't be remapped.")};
    const std::unique_ptr<Keymap> map = m_session ? m_session->read() : nullptr;
    if (!map)
        return std::unexpected(refused);
    XkbDescPtr xkb = map->xkb;
    const int key = map->caps;
    XkbMapChangesRec changes{};
    // One group with one level, so the key does the same whatever the layout or Shift state. This
    // comes first because it sets the key's shape, which the symbol and action arrays must fit.
    int types[XkbNumKbdGroups] = {XkbOneLevelIndex, 0, 0, 0};
    if (XkbChangeTypesOfKey(xkb, key, 1, XkbGroup1Mask, types, &changes) != Success)
        return std::unexpected(refused);
    KeySym* symbols = XkbResizeKeySyms(xkb, key, 1);
    XkbAction* actions = XkbResizeKeyActions(xkb, key, 1);
    if (!symbols || !actions)
        return std::unexpected(refused);
    symbols[0] = XK_Hyper_L;
    XkbAction hyper{};
    hyper.mods.type = XkbSA_SetMods;
    hyper.mods.flags = XkbSA_ClearLocks;
    // Alt and Super are already resolved to real modifiers, so the real and the effective mask are
    // equal and the virtual part stays zero.
    hyper.mods.mask = hyper.mods.real_mods = static_cast<unsigned char>(map->hyperModifiers());
    actions[0] = hyper;
    // Explicit, so that the server never derives the key's action and type from its symbol again.
    xkb->server->c_explicit[key] = XkbExplicitInterpretMask | XkbExplicitKeyType1Mask;
    // Takes the key out of Lock. Left in, hyperInForce() would answer false.
    xkb->map->modmap[key] = 0;
    xkb->server->vmodmap[key] = 0;
    if (!m_session->write(xkb, changes, key))
        return std::unexpected(refused);
    return {};
}

std::expected<void, PlatformError> HyperKeyXkb::restore(const KeyDefinition& definition) {
    const PlatformError refused{QStringLiteral("Caps Lock couldn't be put back as it was.")};
    // An empty definition is refused before anything is read or indexed.
    if (definition.groups() < 1 || definition.width() < 1)
        return std::unexpected(refused);
    const std::unique_ptr<Keymap> map = m_session ? m_session->read() : nullptr;
    if (!map)
        return std::unexpected(refused);
    XkbDescPtr xkb = map->xkb;
    const int key = map->caps;
    XkbMapChangesRec changes{};
    int types[XkbNumKbdGroups] = {};
    unsigned groupMask = 0;
    for (int group = 0; group < definition.groups(); ++group) {
        // When this map has no type of that name, the width picks a basic one: one level for width
        // 1, otherwise two. The group mask gets a bit per group, so two groups give 1 + 2 = 3.
        types[group] = map->typeIndex(definition.types.at(group),
                                     definition.width() == 1 ? XkbOneLevelIndex : XkbTwoLevelIndex);
        groupMask |= 1u << group;
    }
    if (XkbChangeTypesOfKey(xkb, key, definition.groups(), groupMask, types, &changes) != Success)
        return std::unexpected(refused);
    // Read back from the map, since the types just set decide the width. If a definition of width
    // 2 meets a type of width 4, its symbol 2, the second group's first, moves to index 4, and
    // levels 3 and 4 of both groups get NoSymbol.
    const int groups = XkbKeyNumGroups(xkb, key);
    const int width = XkbKeyGroupsWidth(xkb, key);
    KeySym* symbols = XkbResizeKeySyms(xkb, key, groups * width);
    if (!symbols)
        return std::unexpected(refused);
    // A type with another width on this map than on the one the definition came from keeps each
    // group's first levels.
    for (int group = 0; group < groups; ++group)
        for (int level = 0; level < width; ++level)
            symbols[group * width + level] =
                level < definition.width() ? definition.symbols.at(group * definition.width() + level) : NoSymbol;
    if (definition.actions.isEmpty()) {
        // A zero offset is how the map marks a key that has no actions.
        xkb->server->key_acts[key] = 0;
    } else {
        XkbAction* actions = XkbResizeKeyActions(xkb, key, groups * width);
        if (!actions)
            return std::unexpected(refused);
        for (int group = 0; group < groups; ++group)
            for (int level = 0; level < width; ++level) {
                // Starts as zeros, which is "no action", for levels that the definition doesn't
                // have.
                XkbAction action{};
                if (level < definition.width())
                    std::memcpy(&action, definition.actions.at(group * definition.width() + level).data(), 8);
                actions[group * width + level] = action;
            }
    }
    // The low four bits hold the number of groups, the high four how groups out of range are
    // treated. The definition supplies the high part, the map the count: 0x81 with one group stays
    // 0x81.
    xkb->map->key_sym_map[key].group_info = quint8((definition.groupInfo & 0xf0) | (groups & 0x0f));
    // Replaces the explicit marks that makeHyper() set, and the two lines after it give back the
    // key's modifiers, Lock among them if the definition had it.
    xkb->server->c_explicit[key] = definition.explicitComponents;
    xkb->map->modmap[key] = definition.modifiers;
    xkb->server->vmodmap[key] = definition.virtualModifiers;
    if (!m_session->write(xkb, changes, key))
        return std::unexpected(refused);
    return {};
}

} // namespace talvorn::platform
