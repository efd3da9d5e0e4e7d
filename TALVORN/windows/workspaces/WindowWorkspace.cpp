/*
 * Checks a saved workspace, plans which open windows go back to which places, and turns the record
 * into JSON and back. Reading and checking are separate steps: fromJson() itself looks at
 * structure and types, while isValid() holds the limits, so a caller that reads a record needs
 * both. matchWindows() makes two passes, first by process run or title, then by order within an
 * application. The passes share the set of window numbers already taken and the result being
 * filled.
 */
#include "TALVORN/windows/workspaces/WindowWorkspace.h"

#include "TALVORN/shortcuts/TextLength.h"
#include "TALVORN/vocabulary/RecordJson.h"

#include <QHash>
#include <algorithm>
#include <QJsonArray>

namespace talvorn {

namespace {

const QString record = QStringLiteral("saved workspace");

bool within(const QString& text, int limit) {
    return userPerceivedLength(text, limit) <= limit;
}

// Only the bundle ID has to be filled in. The app name and the title may be empty, which is why
// appOf() and savedName() have a fallback and matchWindows() tests the title before using it.
bool isValidWindow(const WorkspaceWindow& window) {
    return !window.bundleID.isEmpty() && within(window.bundleID, WindowWorkspace::longestBundleID) &&
           within(window.appName, WindowWorkspace::longestAppName) &&
           within(window.title, WindowWorkspace::longestTitle) &&
           within(window.displayIdentity, WindowWorkspace::longestDisplayIdentity) && window.windowID != 0 &&
           window.processID > 0 && window.region.isWithinUnitSquare();
}

// Texts another program reported compare as the same text whatever their Unicode composition.
bool sameText(const QString& a, const QString& b) {
    // The plain comparison comes first, so equal texts are not normalized. An "é" stored as U+00E9
    // equals one stored as "e" plus U+0301, since both compose to U+00E9; upper and lower case
    // still differ.
    return a == b || a.normalized(QString::NormalizationForm_C) == b.normalized(QString::NormalizationForm_C);
}

} // namespace

bool WindowWorkspace::isValid() const {
    if (name.trimmed().isEmpty() || !within(name, longestName))
        return false;
    // An absent list passes like an empty one here, but matchesDisplays() treats the two
    // differently.
    const QStringList identities = displayIdentities.value_or(QStringList());
    if (identities.size() > mostDisplayIdentities)
        return false;
    for (const QString& identity : identities) {
        if (identity.isEmpty() || !within(identity, longestDisplayIdentity))
            return false;
    }
    if (windows.isEmpty() || windows.size() > mostWindows)
        return false;
    QSet<QUuid> seen;
    for (const WorkspaceWindow& window : windows) {
        if (!isValidWindow(window))
            return false;
    }
    // Placements refer to a saved window by its identifier alone, so two windows with the same one
    // could not be told apart in the result.
    for (const WorkspaceWindow& window : windows) {
        if (seen.contains(window.id))
            return false;
        seen.insert(window.id);
    }
    return true;
}

bool WindowWorkspace::matchesDisplays(const QSet<QString>& identities) const {
    if (!offerOnDisplayReconnect.value_or(false))
        return false;
    // Comparing sets makes order and repeats irrelevant: a list of A, B, A matches the connected
    // set B, A, but not A alone and not A, B, C. A list that is present but empty matches only
    // when no display is connected; the windows' displays stand in only when the list is absent.
    QSet<QString> own;
    if (displayIdentities) {
        own = QSet<QString>(displayIdentities->cbegin(), displayIdentities->cend());
    } else {
        for (const WorkspaceWindow& window : windows)
            own.insert(window.displayIdentity);
    }
    return own == identities;
}

namespace {

QString savedName(const WorkspaceWindow& saved) {
    const QString title = saved.title.trimmed();
    const QString app = saved.appName.isEmpty() ? saved.bundleID : saved.appName;
    // The two-argument arg() fills both places in one pass, so a title that itself contains "%2"
    // is kept as it is. A title of spaces only counts as none: with the app "Editor" the result is
    // "A window of Editor".
    return title.isEmpty() ? QStringLiteral("A window of %1").arg(app)
                           : QStringLiteral("\u201c%1\u201d (%2)").arg(title, app);
}

QString appOf(const WorkspaceWindow& saved) {
    return saved.appName.isEmpty() ? saved.bundleID : saved.appName;
}

} // namespace

// Each saved window ends either as one placement or as one count in unavailable or ambiguous with
// its sentence in problems; fallback counts a subset of the placements. The first pass must finish
// before the second starts, so that a window handed out by order is never one that a later saved
// window identifies by number or title.
WorkspaceMatch WindowWorkspace::matchWindows(const QList<WorkspaceCandidate>& candidates,
                                             const QList<WorkspaceDisplay>& displays,
                                             const QSet<QString>& excluded, const QSet<QString>& reopened) const {
    WorkspaceMatch match;
    QSet<quint32> used;
    const auto notPlaced = [&match](const WorkspaceWindow& saved, const QString& why) {
        match.problems.append(QStringLiteral("%1 was not placed: %2").arg(savedName(saved), why));
    };
    // Needs at least one display, because it falls back to the first. The check for an empty
    // display list in the first pass guarantees this for both passes, as only windows that got
    // past it can reach the second.
    const auto place = [&](const WorkspaceWindow& saved, const WorkspaceCandidate& candidate) {
        const WorkspaceDisplay* display = nullptr;
        for (const WorkspaceDisplay& connected : displays) {
            if (sameText(connected.identity, saved.displayIdentity)) {
                display = &connected;
                break;
            }
        }
        const bool fellBack = display == nullptr;
        if (fellBack)
            display = &displays.first();
        const std::optional<QRectF> frame = saved.region.frame(display->geometry.visibleFrame, 0);
        // Leaving before the number is marked as used keeps the candidate free for another saved
        // window.
        if (!frame) {
            ++match.unavailable;
            notPlaced(saved, QStringLiteral("its saved place does not fit on the display."));
            return;
        }
        used.insert(candidate.window.windowID);
        match.placements.append(WorkspacePlacement{saved.id, candidate.window, *frame});
        if (fellBack)
            ++match.fallback;
    };

    // Saved windows whose own window is not open under the same number or title: a reopened
    // application, or one whose window changed its title (a terminal names itself after its program).
    QList<const WorkspaceWindow*> untitled;
    for (const WorkspaceWindow& saved : windows) {
        if (excluded.contains(saved.bundleID)) {
            ++match.unavailable;
            notPlaced(saved, QStringLiteral("its application is excluded from window management."));
            continue;
        }
        // Has to come before any matching, since place() takes displays.first() without a check of
        // its own.
        if (displays.isEmpty()) {
            ++match.unavailable;
            notPlaced(saved, QStringLiteral("no display is connected."));
            continue;
        }
        QList<const WorkspaceCandidate*> exact;
        QList<const WorkspaceCandidate*> titled;
        for (const WorkspaceCandidate& candidate : candidates) {
            if (!sameText(candidate.bundleID, saved.bundleID))
                continue;
            // A saved window without a launch date cannot prove it is the same process run.
            if (candidate.window.windowID == saved.windowID && candidate.window.processID == saved.processID &&
                saved.launchDate && candidate.launchDate && *saved.launchDate == *candidate.launchDate)
                exact.append(&candidate);
            // An empty title would match every untitled window of the application, so it is no
            // evidence at all.
            if (!saved.title.isEmpty() && sameText(candidate.window.title, saved.title))
                titled.append(&candidate);
        }
        // The same process run outranks the title. If window 41 was saved as "Untitled" and
        // windows 41 and 57 both have that title now, titled holds two entries but exact holds
        // one, and 41 is chosen instead of being reported as ambiguous.
        const QList<const WorkspaceCandidate*>& chosen = exact.isEmpty() ? titled : exact;
        if (chosen.isEmpty()) {
            untitled.append(&saved);
            continue;
        }
        // Also covers two saved windows that share one title while a single such window is open:
        // the first takes it and the second finds it used. chosen then has one entry, so the
        // sentence gives 2 as the number.
        if (chosen.size() > 1 || used.contains(chosen.first()->window.windowID)) {
            ++match.ambiguous;
            notPlaced(saved, QStringLiteral("%1 windows of %2 have this title, so which one it is cannot be told.")
                                 .arg(chosen.size() > 1 ? chosen.size() : 2)
                                 .arg(appOf(saved)));
            continue;
        }
        place(saved, *chosen.first());
    }

    // Matched by application and order: the first such saved window of an application takes its first
    // window left over, the second the second, and so on, front to back. Only for an application the
    // restore opened, and only while it has no more windows left over than saved windows waiting; with
    // more, or with windows the user already had open, which is which would be a guess, and a guess
    // is never made.
    QHash<QString, QList<const WorkspaceWindow*>> waiting;
    // QHash has no defined iteration order. This list keeps the applications in the order they
    // were first met, so placements and sentences come out the same on each run.
    QStringList order;
    for (const WorkspaceWindow* saved : std::as_const(untitled)) {
        // Composing the key puts saved windows whose bundle IDs differ only in composition into
        // one group; separate groups would each compete for the same leftover windows.
        const QString key = saved->bundleID.normalized(QString::NormalizationForm_C);
        if (!waiting.contains(key))
            order.append(key);
        waiting[key].append(saved);
    }
    for (const QString& key : std::as_const(order)) {
        const QList<const WorkspaceWindow*>& saved = waiting.value(key);
        // Gathered anew for each application, so numbers taken in the first pass are already left
        // out.
        QList<const WorkspaceCandidate*> left;
        for (const WorkspaceCandidate& candidate : candidates) {
            if (sameText(candidate.bundleID, key) && !used.contains(candidate.window.windowID))
                left.append(&candidate);
        }
        const bool opened = std::ranges::any_of(reopened, [&key](const QString& id) { return sameText(id, key); });
        // With nothing left over there is nothing to mix up, so that case goes on to the loop
        // below, which reports each saved window as unavailable.
        if (!opened && !left.isEmpty()) {
            for (const WorkspaceWindow* window : saved) {
                ++match.unavailable;
                notPlaced(*window, QStringLiteral("no open window of %1 has its title, and its other windows were "
                                                  "already open, so none is moved in its place.")
                                       .arg(appOf(*window)));
            }
            continue;
        }
        // With two saved windows waiting and three left over, none of the three is placed and both
        // saved windows count as ambiguous. With three waiting and two left over, the first two
        // are placed and the third is unavailable.
        if (left.size() > saved.size()) {
            for (const WorkspaceWindow* window : saved) {
                ++match.ambiguous;
                notPlaced(*window, QStringLiteral("no window of %1 has its title, and %2 others are open, so which "
                                                  "one it is cannot be told.")
                                       .arg(appOf(*window))
                                       .arg(left.size()));
            }
            continue;
        }
        // Pairs strictly by position: when place() refuses a pair, its window is not passed on to
        // the next saved window.
        for (qsizetype i = 0; i < saved.size(); ++i) {
            if (i < left.size()) {
                place(*saved[i], *left[i]);
                continue;
            }
            ++match.unavailable;
            notPlaced(*saved[i], left.isEmpty()
                                     ? QStringLiteral("no window of %1 is open.").arg(appOf(*saved[i]))
                                     : QStringLiteral("%1 has fewer windows open than were saved.").arg(appOf(*saved[i])));
        }
    }
    return match;
}

QJsonObject WindowWorkspace::toJson() const {
    QJsonArray savedWindows;
    for (const WorkspaceWindow& window : windows)
        savedWindows.append(window.toJson());
    QJsonObject object{
        {QStringLiteral("id"), recordjson::uuidText(id)},
        {QStringLiteral("name"), name},
        {QStringLiteral("launchMissingApps"), launchMissingApps},
        {QStringLiteral("windows"), savedWindows},
    };
    // Leaving the key out keeps an absent list distinct from an empty one, a difference
    // matchesDisplays() depends on after the record is read back.
    if (displayIdentities)
        object.insert(QStringLiteral("displayIdentities"), QJsonArray::fromStringList(*displayIdentities));
    if (offerOnDisplayReconnect)
        object.insert(QStringLiteral("offerOnDisplayReconnect"), *offerOnDisplayReconnect);
    return object;
}

// Stops at the first field that fails and returns that error, so a partly read workspace never
// reaches the caller. The limits on counts and lengths are left to isValid(), which
// decodeArchive() calls right afterwards.
std::expected<WindowWorkspace, WindowRecordError> WindowWorkspace::fromJson(const QJsonValue& value) {
    if (!value.isObject())
        return std::unexpected(WindowRecordError{QStringLiteral("The saved workspace is not a JSON object.")});
    const QJsonObject object = value.toObject();
    WindowWorkspace workspace;

    const auto idText = recordjson::string(object, QStringLiteral("id"), record);
    if (!idText)
        return std::unexpected(idText.error());
    const std::optional<QUuid> id = recordjson::uuidFromText(*idText);
    if (!id)
        return std::unexpected(
            WindowRecordError{QStringLiteral("The saved workspace’s identifier is not a valid UUID.")});
    workspace.id = *id;

    auto name = recordjson::string(object, QStringLiteral("name"), record);
    if (!name)
        return std::unexpected(name.error());
    workspace.name = std::move(*name);
    const auto launch = recordjson::boolean(object, QStringLiteral("launchMissingApps"), record);
    if (!launch)
        return std::unexpected(launch.error());
    workspace.launchMissingApps = *launch;
    const auto offer = recordjson::optionalBoolean(object, QStringLiteral("offerOnDisplayReconnect"), record);
    if (!offer)
        return std::unexpected(offer.error());
    workspace.offerOnDisplayReconnect = *offer;

    // Without the key the list stays unset, and matching falls back to the displays of the
    // windows.
    if (recordjson::isPresent(object, QStringLiteral("displayIdentities"))) {
        const auto identities = recordjson::array(object, QStringLiteral("displayIdentities"), record);
        if (!identities)
            return std::unexpected(identities.error());
        QStringList list;
        for (const QJsonValue& identity : *identities) {
            // toString() gives an empty text for a value of another type, so without this test a
            // number in the list would pass as an empty identity.
            if (!identity.isString())
                return std::unexpected(
                    WindowRecordError{QStringLiteral("A display identity of the saved workspace is not text.")});
            list.append(identity.toString());
        }
        workspace.displayIdentities = list;
    }

    const auto savedWindows = recordjson::array(object, QStringLiteral("windows"), record);
    if (!savedWindows)
        return std::unexpected(savedWindows.error());
    // One unreadable window rejects the whole workspace rather than quietly shortening it.
    for (const QJsonValue& entry : *savedWindows) {
        auto window = WorkspaceWindow::fromJson(entry);
        if (!window)
            return std::unexpected(window.error());
        workspace.windows.append(std::move(*window));
    }
    return workspace;
}

} // namespace talvorn
