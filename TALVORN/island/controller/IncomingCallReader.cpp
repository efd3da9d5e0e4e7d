/*
 * Finds an incoming call in the accessibility tree of the programs that show one, and presses its
 * answer or decline control. read() goes through the watched programs, their processes and windows
 * in order and stops at the first window that readWindow() accepts, which needs exactly one
 * control for each action. It keeps those controls in m_targets under the call's id. press() takes
 * such an id, reads again and acts only if the fresh read gives the same id.
 */
#include "TALVORN/island/controller/IncomingCallReader.h"

#include <QCryptographicHash>
#include <QLocale>

namespace talvorn {

namespace {

using platform::AccessibleElement;

const QString notificationCentre = QStringLiteral("com.apple.notificationcenterui");
const QString phoneProgram = QStringLiteral("com.apple.mobilephone");

// Controls are read in English and Czech, the languages the programs label them in.
const QHash<QString, IncomingCallAction>& controlTitles() {
    // Keys must be lower case, since incomingCallActionFromTitle() lowers a title before the
    // lookup.
    static const QHash<QString, IncomingCallAction> titles{
        {QStringLiteral("answer"), IncomingCallAction::answer},
        {QStringLiteral("accept"), IncomingCallAction::answer},
        {QStringLiteral("accept audio"), IncomingCallAction::answer},
        {QStringLiteral("accept with audio"), IncomingCallAction::answer},
        {QStringLiteral("answer call"), IncomingCallAction::answer},
        {QStringLiteral("accept call"), IncomingCallAction::answer},
        {QStringLiteral("přijmout"), IncomingCallAction::answer},
        {QStringLiteral("přijmout hovor"), IncomingCallAction::answer},
        {QStringLiteral("decline"), IncomingCallAction::decline},
        {QStringLiteral("decline call"), IncomingCallAction::decline},
        {QStringLiteral("reject call"), IncomingCallAction::decline},
        {QStringLiteral("odmítnout"), IncomingCallAction::decline},
        {QStringLiteral("odmítnout hovor"), IncomingCallAction::decline},
    };
    return titles;
}

// Sign-in and licence windows carry buttons titled like a call's.
const QStringList& excludedPhrases() {
    // These are searched for anywhere in a lowered text, so they must be lower case too. A window
    // titled "Sign in to continue" is refused because of "sign in".
    static const QStringList phrases{QStringLiteral("terms and conditions"), QStringLiteral("terms of service"),
                                     QStringLiteral("license agreement"), QStringLiteral("privacy policy"),
                                     QStringLiteral("sign in")};
    return phrases;
}

// One answer and one decline, no more and no less. A lone answer button gives a size of 1 and
// fails, as do the emptied counts that a duplicate leaves.
bool isBothControls(const QHash<IncomingCallAction, int>& counts) {
    return counts.size() == 2 && counts.value(IncomingCallAction::answer) == 1 &&
           counts.value(IncomingCallAction::decline) == 1;
}

} // namespace

QString incomingCallActionName(IncomingCallAction action) {
    return action == IncomingCallAction::answer ? QStringLiteral("answer") : QStringLiteral("decline");
}

std::optional<IncomingCallAction> incomingCallActionFromTitle(const QString& title) {
    // The whole title must match: " Accept Call " becomes "accept call" and means answer, while
    // "Accept all" means nothing.
    const auto found = controlTitles().constFind(title.trimmed().toLower());
    if (found == controlTitles().cend())
        return std::nullopt;
    return *found;
}

// Takes the title from between the "Name:" prefix and the first line break. "Name:Decline"
// followed by further lines gives "Decline", while a name such as "AXPress" gives nothing.
std::optional<IncomingCallAction> incomingCallActionFromActionName(const QString& name) {
    const QLatin1String prefix("Name:");
    if (!name.startsWith(prefix))
        return std::nullopt;
    const QString rest = name.mid(prefix.size());
    const qsizetype lineEnd = rest.indexOf(QLatin1Char('\n'));
    return incomingCallActionFromTitle(lineEnd < 0 ? rest : rest.left(lineEnd));
}

// The order is the search order of read(), so the earlier program wins when two ring. The
// notification centre has no application set here, because readWindow() takes it from the banner's
// description.
const QList<IncomingCallReader::WatchedProgram>& IncomingCallReader::watchedPrograms() {
    const QString faceTime = QStringLiteral("com.apple.FaceTime");
    static const QList<WatchedProgram> programs{
        // GNOME Calls (phone calls through a modem, and SIP), KDE's Plasma Dialer, Linphone and Jami
        // ring in a window of their own with an answer and a decline button.
        {QStringLiteral("org.gnome.Calls"), QStringLiteral("Calls"), QStringLiteral("org.gnome.Calls")},
        {QStringLiteral("org.kde.plasma.dialer"), QStringLiteral("Dialer"), QStringLiteral("org.kde.plasma.dialer")},
        {QStringLiteral("linphone"), QStringLiteral("Linphone"), QStringLiteral("linphone")},
        {QStringLiteral("net.jami.Jami"), QStringLiteral("Jami"), QStringLiteral("net.jami.Jami")},
        {faceTime, QStringLiteral("FaceTime"), faceTime},
        {phoneProgram, QStringLiteral("Phone"), phoneProgram},
        {QStringLiteral("com.apple.MacHelper"), QStringLiteral("FaceTime"), faceTime},
        {notificationCentre, QString(), QString()},
    };
    return programs;
}

IncomingCallReader::IncomingCallReader(platform::AccessibilityTree& tree)
    : m_tree(tree) {}

// Walks depth first, a parent before its children, limited by depth, by children per element and
// by a budget for the whole walk. The pointers lead into the tree passed in, so they hold only
// while it lives unchanged.
std::vector<const AccessibleElement*> IncomingCallReader::elements(const AccessibleElement& under, int depth,
                                                                   int& budget) {
    if (depth > deepest || budget <= 0)
        return {};
    // The budget is shared by reference, so each element listed leaves one less for the rest. Take
    // a budget of 3 and a root with two children, the first with two of its own: the result is the
    // root, that first child and its first child.
    --budget;
    std::vector<const AccessibleElement*> found{&under};
    const std::size_t children = std::min<std::size_t>(under.children.size(), childrenRead);
    for (std::size_t index = 0; index < children; ++index) {
        const auto below = elements(under.children[index], depth + 1, budget);
        found.insert(found.end(), below.begin(), below.end());
    }
    return found;
}

std::optional<QString> IncomingCallReader::appName(const std::optional<QString>& description) {
    if (!description)
        return std::nullopt;
    // Only the text before the first comma matters: "Phone, incoming" gives "Phone". An empty
    // first piece is dropped, so ",Phone" gives "Phone" as well. Other names give nothing, and the
    // banner is then not taken as a call.
    const qsizetype comma = description->indexOf(QLatin1Char(','));
    QStringList pieces;
    if (comma < 0)
        pieces = {*description};
    else
        pieces = {description->left(comma), description->mid(comma + 1)};
    pieces.removeAll(QString());
    if (pieces.isEmpty())
        return std::nullopt;
    const QString name = pieces.first().trimmed();
    if (name == QLatin1String("FaceTime") || name == QLatin1String("Phone"))
        return name;
    return std::nullopt;
}

// Hashes the four parts joined with a bar, so an unchanged call gets the same id at each read and
// press() can recognise it. A change in any part, such as the caller's text, makes it a different
// call.
QString IncomingCallReader::identity(qint64 pid, const QString& app, const QString& identifier,
                                     const QString& caller) {
    const QString joined = QStringList{QString::number(pid), app, identifier, caller}.join(QLatin1Char('|'));
    return QString::fromLatin1(QCryptographicHash::hash(joined.toUtf8(), QCryptographicHash::Sha256).toHex());
}

std::optional<IncomingCallReader::Target> IncomingCallReader::readWindow(const WatchedProgram& watched, qint64 pid,
                                                                         const AccessibleElement& window) const {
    const QString& program = watched.program;
    int budget = windowBudget;
    const std::vector<const AccessibleElement*> walked = elements(window, 0, budget);
    QHash<IncomingCallAction, Control> buttons;
    QHash<IncomingCallAction, int> counts;
    const AccessibleElement* banner = nullptr;
    std::optional<QString> bannerApp;

    if (program == notificationCentre) {
        for (const AccessibleElement* element : walked) {
            if (element->subrole != QLatin1String("AXNotificationCenterBanner") || !element->actionNames)
                continue;
            QHash<IncomingCallAction, Control> collected;
            for (const QString& name : *element->actionNames) {
                const std::optional<IncomingCallAction> action = incomingCallActionFromActionName(name);
                if (!action)
                    continue;
                if (collected.contains(*action)) {
                    // Two of one kind: not a call's pair.
                    collected.clear();
                    // This leaves only the loop over names. The emptied collected then fails the
                    // size test below, and the search goes on with the next element.
                    break;
                }
                collected.insert(*action, Control{element->handle, name});
            }
            const std::optional<QString> app = appName(element->description);
            if (collected.size() == 2 && app) {
                banner = element;
                bannerApp = app;
                buttons = collected;
                break;
            }
        }
        if (!banner)
            return std::nullopt;
        for (auto it = buttons.cbegin(); it != buttons.cend(); ++it)
            counts.insert(it.key(), 1);
    } else {
        for (const AccessibleElement* element : walked) {
            if (element->role != QLatin1String("AXButton"))
                continue;
            const QString title = element->title ? *element->title : element->description.value_or(QString());
            const std::optional<IncomingCallAction> action = incomingCallActionFromTitle(title);
            if (!action || element->enabled == false)
                continue;
            // Two enabled buttons for one action, such as "Answer" and "Accept", make the window
            // ambiguous. Clearing both maps makes the test below refuse it.
            if (buttons.contains(*action)) {
                buttons.clear();
                counts.clear();
                break;
            }
            buttons.insert(*action, Control{element->handle, QStringLiteral("AXPress")});
            counts.insert(*action, 1);
        }
    }
    if (!isBothControls(counts))
        return std::nullopt;

    const QString app = bannerApp ? *bannerApp : watched.app;
    std::vector<const AccessibleElement*> texts;
    if (banner) {
        // A banner is walked again from its own root with a fresh budget, so the texts of other
        // notifications in the same window are not taken for the caller.
        int bannerLeft = bannerBudget;
        texts = elements(*banner, 0, bannerLeft);
    } else {
        texts = walked;
    }
    QStringList callerTexts;
    for (const AccessibleElement* element : texts) {
        if (element->role != QLatin1String("AXStaticText") || !element->value)
            continue;
        const QString text = element->value->trimmed().left(callerTextLength);
        // The application's name and control labels are left out, so that the first text that
        // remains can serve as the caller.
        if (!text.isEmpty() && text != app && !incomingCallActionFromTitle(text))
            callerTexts.push_back(text);
    }
    QStringList checked{window.title.value_or(QString())};
    checked.append(callerTexts);
    const QLocale locale;
    for (const QString& text : checked) {
        const QString folded = locale.toLower(text);
        for (const QString& phrase : excludedPhrases()) {
            if (folded.contains(phrase))
                return std::nullopt;
        }
    }
    const QString caller = callerTexts.isEmpty() ? QStringLiteral("Incoming call") : callerTexts.first();
    // The banner's identifier comes first, then the window's; the fixed word lets a window with
    // neither still get an id.
    QString identifier = QStringLiteral("call");
    if (banner && banner->identifier)
        identifier = *banner->identifier;
    else if (window.identifier)
        identifier = *window.identifier;
    Target target;
    target.pid = pid;
    target.buttons = buttons;
    // A banner names its application; a window is its program's.
    const QString bundleID = !bannerApp                         ? watched.bundleID
                             : app == QLatin1String("Phone") ? phoneProgram
                                                             : QStringLiteral("com.apple.FaceTime");
    target.call = IncomingCall{identity(pid, app, identifier, caller), bundleID, caller, app};
    return target;
}

std::optional<IncomingCall> IncomingCallReader::read() {
    // Old targets go first, so a read that finds nothing leaves no control of an earlier call
    // behind. The map thus holds at most one entry.
    m_targets.clear();
    if (!m_tree.isTrusted())
        return std::nullopt;
    for (const WatchedProgram& watched : watchedPrograms()) {
        const QList<qint64> pids = m_tree.instances(watched.program).mid(0, instancesRead);
        for (const qint64 pid : pids) {
            const std::vector<AccessibleElement> windows = m_tree.windows(pid);
            const std::size_t count = std::min<std::size_t>(windows.size(), windowsRead);
            for (std::size_t index = 0; index < count; ++index) {
                if (std::optional<Target> target = readWindow(watched, pid, windows[index])) {
                    // Copied before target is moved into the map, since the call is still needed
                    // for the key and the result.
                    const IncomingCall call = target->call;
                    m_targets.insert(call.id, std::move(*target));
                    return call;
                }
            }
        }
    }
    return std::nullopt;
}

bool IncomingCallReader::press(IncomingCallAction action, const QString& id) {
    // A press acts only on what a read of its own found: the call may have changed since the notice.
    const std::optional<IncomingCall> call = read();
    if (!call || call->id != id)
        return false;
    const Target& target = m_targets.value(id);
    const auto control = target.buttons.constFind(action);
    if (control == target.buttons.cend())
        return false;
    // The action is "AXPress" for a window's button and the full action name, prefix included, for
    // a banner. Both come from the read just made.
    return m_tree.perform(target.pid, control->element, control->action);
}

void IncomingCallReader::reset() { m_targets.clear(); }

} // namespace talvorn
