/*
 * Puts pictures on the desktop at the user's request, on a timer or when the look turns light or
 * dark, and keeps the settings behind this. A setter hands update a small edit, and save compares
 * the edited copy with the held record to choose what to rebuild or restart. The timer leads to
 * changeNow and the look to applyAppearance; both check files on a worker thread, then return to
 * the main thread through a QFutureWatcher and call apply. There the old pictures go into
 * m_previous for restorePrevious and the new ones into m_chosen, which refreshCurrent consults
 * before asking the desktop.
 */
#include "TALVORN/extras/wallpapers/WallpaperController.h"

#include "TALVORN/extras/wallpapers/WallpaperPictures.h"
#include "platform/appearance/Appearance.h"
#include "platform/defaults/Defaults.h"

#include <QFileInfo>
#include <QFutureWatcher>
#include <QGuiApplication>
#include <QPointer>
#include <QRandomGenerator>
#include <QScreen>
#include <QtConcurrent/QtConcurrentRun>

namespace talvorn {

// The preferences are loaded through m_dependencies, not through the parameter, which has been
// moved from by then. This relies on m_dependencies being declared before m_preferences in the
// class, since members are initialised in declaration order.
WallpaperController::WallpaperController(Dependencies dependencies, QObject* parent)
    : QObject(parent), m_dependencies(std::move(dependencies)),
      m_preferences(WallpaperPreferences::load(m_dependencies.defaults)) {
    // The three fallbacks are filled in before anything else runs, because rebuildCollections at
    // once copies exists into a worker, and later code calls all three without a null check. The
    // other optional dependencies stay null and are tested where they are used.
    if (!m_dependencies.exists)
        m_dependencies.exists = [](const QString& path) { return QFileInfo::exists(path); };
    if (!m_dependencies.findPictures)
        m_dependencies.findPictures = [](const QStringList& folders) { return findWallpaperPictures(folders); };
    if (!m_dependencies.random)
        m_dependencies.random = [](qsizetype bound) { return qsizetype(QRandomGenerator::global()->bounded(qint64(bound))); };
    rebuildCollections();
    refreshCurrent();
    // A display connected, removed or made primary changes what is shown where.
    if (auto* application = qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
        connect(application, &QGuiApplication::screenAdded, this, &WallpaperController::refreshCurrent);
        connect(application, &QGuiApplication::screenRemoved, this, &WallpaperController::refreshCurrent);
        connect(application, &QGuiApplication::primaryScreenChanged, this, &WallpaperController::refreshCurrent);
    }
    // So does switching to another virtual desktop, where the desktop may keep other pictures.
    if (m_dependencies.watchDesktopSwitches) {
        // The callback is handed to code outside this class, so it holds a QPointer, which turns
        // null when the controller is destroyed, rather than a bare this.
        QPointer<WallpaperController> self(this);
        m_desktopSwitches = m_dependencies.watchDesktopSwitches([self] {
            if (self)
                self->refreshCurrent();
        });
    }
    // The time already waited isn't stored anywhere, so each start of the controller begins a
    // whole new interval.
    restartRotation();
    // Following the look starts quietly: nothing is applied until the look changes.
    if (m_preferences.followsAppearance)
        followAppearance();
}

void WallpaperController::setFit(WallpaperFit fit) {
    update([fit](WallpaperPreferences& p) { p.fit = fit; });
}

void WallpaperController::setColor(const QColor& color) {
    // The colour is turned into text here because the record keeps it as text; apply and
    // reapplyCurrentPictures parse it back and use black when that fails.
    update([text = wallpaperColorText(color)](WallpaperPreferences& p) { p.color = text; });
}

void WallpaperController::setSameOnAllDisplays(bool same) {
    update([same](WallpaperPreferences& p) { p.sameOnAllDisplays = same; });
}

void WallpaperController::setRotates(bool rotates) {
    update([rotates](WallpaperPreferences& p) { p.rotates = rotates; });
}

void WallpaperController::setInterval(WallpaperInterval interval) {
    update([interval](WallpaperPreferences& p) { p.interval = interval; });
}

void WallpaperController::setRotationCollection(const QString& collection) {
    update([collection](WallpaperPreferences& p) { p.rotationCollection = collection; });
}

void WallpaperController::setShuffle(bool shuffle) {
    update([shuffle](WallpaperPreferences& p) { p.shuffle = shuffle; });
}

void WallpaperController::setFollowsAppearance(bool follows) {
    update([follows](WallpaperPreferences& p) { p.followsAppearance = follows; });
}

void WallpaperController::setLight(const std::optional<QString>& path) {
    update([path](WallpaperPreferences& p) { p.light = path; });
}

void WallpaperController::setDark(const std::optional<QString>& path) {
    update([path](WallpaperPreferences& p) { p.dark = path; });
}

void WallpaperController::removeFolder(const QString& path) {
    // The folder's listing stays in m_pictures until forgetPictures is called for it. If the
    // folder is added again before that, addFolder finds the old listing and doesn't walk the
    // disk.
    update([path](WallpaperPreferences& p) { p.folders.removeAll(path); });
}

void WallpaperController::toggleFavorite(const QString& path) {
    update([path](WallpaperPreferences& p) {
        if (p.favorites.contains(path))
            p.favorites.removeAll(path);
        else
            p.favorites.prepend(path);
    });
}

void WallpaperController::addFolder(const QString& path) {
    update([path](WallpaperPreferences& p) {
        if (!p.folders.contains(path))
            p.folders.append(path);
    });
    // The search must follow update, because save rebuilds m_collections before it returns and the
    // new folder's collection exists from then on. If the record was rejected as invalid, the
    // search may find nothing and no listing starts. A folder that was already there is listed
    // only if its pictures aren't known yet.
    const auto added = std::ranges::find(m_collections, path, &WallpaperCollection::id);
    if (added != m_collections.end())
        loadPictures(*added, false);
}

void WallpaperController::update(const std::function<void(WallpaperPreferences&)>& change) {
    // The edit is made on a copy so that save can still compare old with new, and so that an edit
    // that makes the record invalid leaves the held one untouched.
    WallpaperPreferences changed = m_preferences;
    change(changed);
    save(changed);
}

void WallpaperController::save(const WallpaperPreferences& changed) {
    if (!changed.isValid() || changed == m_preferences)
        return;
    // The three comparisons must come before m_preferences is overwritten, or old and new would be
    // equal and nothing would follow the change. Fit, colour, shuffle and the rotation collection
    // belong to no group: they are read when a picture is next set or changed, so a new fit
    // reaches the pictures already shown through reapplyCurrentPictures.
    const bool lists = changed.folders != m_preferences.folders || changed.favorites != m_preferences.favorites;
    const bool rotation = changed.rotates != m_preferences.rotates || changed.interval != m_preferences.interval;
    const bool appearance = changed.followsAppearance != m_preferences.followsAppearance
                            || changed.light != m_preferences.light || changed.dark != m_preferences.dark;
    m_preferences = changed;
    emit preferencesChanged();
    // A store that fails leaves the record published; the next save tries again.
    static_cast<void>(m_dependencies.defaults.setValue(WallpaperPreferences::storageKey, m_preferences.encoded()));
    if (lists)
        rebuildCollections();
    // Restarting drops the wait in progress, so a changed interval counts from this moment and the
    // minutes already waited are lost.
    if (rotation) {
        restartRotation();
        emit rotationChanged();
    }
    // The handler is renewed first, then the picture for the present look is applied at once.
    // Choosing another light picture while the look is light and followed therefore shows it
    // without waiting for the look to change.
    if (appearance) {
        followAppearance();
        if (m_preferences.followsAppearance)
            applyAppearance();
        emit appearanceChanged();
    }
}

void WallpaperController::rebuildCollections() {
    m_collections = wallpaperCollections(m_preferences);
    emit collectionsChanged();
    // Which favourites still exist is asked of the disk in the background; missing ones stay marked.
    const quint64 generation = ++m_favoritesGeneration;
    // The watcher is a child of the controller, so it goes when the controller does and its
    // handler then doesn't run. The handler is connected before setFuture, because a quick task
    // could otherwise finish before anyone listens.
    auto* watcher = new QFutureWatcher<QStringList>(this);
    connect(watcher, &QFutureWatcher<QStringList>::finished, this, [this, watcher, generation] {
        watcher->deleteLater();
        if (generation != m_favoritesGeneration)
            return;
        m_pictures.insert(WallpaperCollection::favoritesID, watcher->result());
        emit picturesChanged();
    });
    // The worker gets its own copies of the favourites and of the function, so it reads no member
    // while the main thread may be changing it. The order of the favourites is kept.
    watcher->setFuture(QtConcurrent::run([favorites = m_preferences.favorites, exists = m_dependencies.exists] {
        QStringList present;
        for (const QString& path : favorites)
            if (exists(path))
                present.append(path);
        return present;
    }));
}

void WallpaperController::loadPictures(const WallpaperCollection& collection, bool reload) {
    // Favourites come from the record and not from folders, so they take the other path whatever
    // reload says, and they don't count towards m_loading.
    if (collection.kind == WallpaperCollection::Kind::favorites) {
        rebuildCollections();
        return;
    }
    if (!reload && m_pictures.contains(collection.id))
        return;
    // m_loading counts the listings under way, and the signal marks only the steps from 0 to 1 and
    // from 1 to 0. With two overlapping listings the count goes 0, 1, 2, 1, 0 and loadingChanged
    // is sent twice, not four times.
    if (m_loading++ == 0)
        emit loadingChanged();
    auto* watcher = new QFutureWatcher<QStringList>(this);
    connect(watcher, &QFutureWatcher<QStringList>::finished, this, [this, watcher, id = collection.id] {
        watcher->deleteLater();
        m_pictures.insert(id, watcher->result());
        emit picturesChanged();
        if (--m_loading == 0)
            emit loadingChanged();
    });
    watcher->setFuture(QtConcurrent::run(
        [folders = collection.folders, find = m_dependencies.findPictures] { return find(folders); }));
}

void WallpaperController::forgetPictures(const QString& collection) {
    if (m_pictures.remove(collection) > 0)
        emit picturesChanged();
}

void WallpaperController::thumbnail(const QString& path, std::function<void(const QImage&)> done) {
    // A held thumbnail is delivered before this method returns, while a decoded one comes later
    // from the event loop. A caller must therefore have everything done needs ready before it
    // calls.
    if (const QImage held = m_thumbnails.find(path); !held.isNull()) {
        done(held);
        return;
    }
    // Two requests for the same picture may both decode it; the later one is the one held.
    auto* watcher = new QFutureWatcher<QImage>(this);
    connect(watcher, &QFutureWatcher<QImage>::finished, this, [this, watcher, path, done = std::move(done)] {
        watcher->deleteLater();
        const QImage image = watcher->result();
        if (!image.isNull())
            m_thumbnails.insert(path, image);
        done(image);
    });
    watcher->setFuture(QtConcurrent::run([path] { return decodeWallpaperThumbnail(path); }));
}

std::optional<QString> WallpaperController::nextPicture(const std::optional<QString>& shown, const QStringList& paths,
                                                        bool shuffle, const std::function<qsizetype(qsizetype)>& random) {
    if (paths.isEmpty())
        return std::nullopt;
    // A single entry is returned even when it is the one shown, and the shuffle setting makes no
    // difference to that.
    if (paths.size() == 1)
        return paths.first();
    if (shuffle) {
        QStringList candidates;
        for (const QString& path : paths)
            if (!shown || path != *shown)
                candidates.append(path);
        // Every entry is the one shown (a favourite stored twice): nothing to change to.
        if (candidates.isEmpty())
            return std::nullopt;
        // The clamp keeps the list access in range whatever the supplied function returns: with
        // three candidates, 3 becomes 2 and -1 becomes 0.
        const qsizetype drawn = random(candidates.size());
        return candidates.at(std::clamp<qsizetype>(drawn, 0, candidates.size() - 1));
    }
    // An unlisted or unknown picture gives -1 and so the first entry. The remainder wraps the end
    // around: in a list of three with the last one shown, at is 2 and (2 + 1) % 3 is 0.
    const qsizetype at = shown ? paths.indexOf(*shown) : -1;
    return at < 0 ? paths.first() : paths.at((at + 1) % paths.size());
}

platform::DesktopPictureOptions WallpaperController::desktopOptions(const QColor& color, WallpaperFit fit) {
    using Scaling = platform::DesktopPictureOptions::Scaling;
    // The colour is passed on for just the two fits that showsFillColor names, so the two must
    // change together. There is no default case, which lets a compiler warn when a new fit isn't
    // handled; the return after the switch serves a value outside the enum.
    switch (fit) {
    case WallpaperFit::fill:
        return {Scaling::proportional, true, std::nullopt};
    case WallpaperFit::fit:
        return {Scaling::proportional, false, color};
    case WallpaperFit::stretch:
        return {Scaling::axesIndependently, true, std::nullopt};
    case WallpaperFit::center:
        return {Scaling::none, false, color};
    }
    return {};
}

QList<platform::DesktopScreen> WallpaperController::screens() const {
    return m_dependencies.desktop ? m_dependencies.desktop->screens() : QList<platform::DesktopScreen>{};
}

bool WallpaperController::setsEachDisplay() const {
    return m_dependencies.desktop && m_dependencies.desktop->setsEachDisplay();
}

std::optional<QString> WallpaperController::currentPath(quint32 display) const {
    const auto found = m_current.constFind(display);
    if (found == m_current.constEnd())
        return std::nullopt;
    return *found;
}

std::optional<quint32> WallpaperController::mainDisplay() const {
    for (const platform::DesktopScreen& screen : screens())
        if (screen.isMain)
            return screen.display;
    return std::nullopt;
}

platform::ContinuousClock::Instant WallpaperController::now() const {
    // Instants are only subtracted from one another here, so the epoch of either clock doesn't
    // matter as long as the same source is used throughout.
    if (m_dependencies.clock)
        return m_dependencies.clock->continuousNow();
    return std::chrono::steady_clock::now().time_since_epoch();
}

void WallpaperController::setMessage(const std::optional<QString>& message) {
    if (message == m_message)
        return;
    m_message = message;
    emit messageChanged();
}

void WallpaperController::setPrevious(QHash<quint32, Former> previous) {
    if (previous == m_previous)
        return;
    m_previous = std::move(previous);
    emit previousChanged();
}

// Main thread work in a fixed order: choose the targets, note what they show, set the picture,
// then update the message, the recent list and the trusted choices, and refresh last so that it
// sees those choices.
void WallpaperController::apply(const QString& path, std::optional<quint32> display) {
    platform::DesktopPictures* desktop = m_dependencies.desktop;
    if (!desktop || !desktop->unsupportedReason().isEmpty()) {
        setMessage(desktop ? desktop->unsupportedReason()
                           : QStringLiteral("Setting the desktop picture is not supported here."));
        return;
    }
    const QList<platform::DesktopScreen> all = desktop->screens();
    QList<platform::DesktopScreen> targets;
    // One display is singled out only when a display is given, the same picture isn't kept
    // everywhere, and the desktop can set each display. With displays 1 and 2 and a request for 2,
    // the target is 2 alone, but both when sameOnAllDisplays is on. A number that matches no
    // display leaves no targets.
    for (const platform::DesktopScreen& screen : all)
        if (!display || m_preferences.sameOnAllDisplays || !desktop->setsEachDisplay() || screen.display == *display)
            targets.append(screen);
    const QColor color = wallpaperColor(m_preferences.color).value_or(QColor(Qt::black));
    const platform::DesktopPictureOptions options = desktopOptions(color, m_preferences.fit);

    QHash<quint32, Former> formers;
    bool refused = false;
    bool accepted = false;
    for (const platform::DesktopScreen& screen : std::as_const(targets)) {
        // This has to be read before setPicture, or the new picture would be noted as the former
        // one. It also stands before the skip below, so a desktop with one shared picture still
        // gets a former entry for each target that reports one.
        if (const auto shown = desktop->currentPicture(screen.display))
            formers.insert(screen.display, Former{*shown, desktop->currentOptions(screen.display)});
        // A desktop with one picture for all takes it once for every display.
        if (!desktop->setsEachDisplay() && &screen != &targets.first())
            continue;
        if (desktop->setPicture(screen.display, path, options))
            accepted = true;
        else
            refused = true;
    }
    // When no target reported a picture, the older entries are kept, so restorePrevious still has
    // something to go back to.
    if (!formers.isEmpty())
        setPrevious(std::move(formers));
    // Success clears an earlier message. changeNow depends on this by setting its own message
    // after apply has returned.
    setMessage(refused ? std::optional<QString>(refusedMessage) : std::nullopt);
    // A picture that no display took was never shown: it doesn't become recent.
    if (accepted) {
        // Removing before prepending moves a picture used earlier to the front instead of listing
        // it twice, and the loop then cuts the oldest entries beyond the limit.
        update([path](WallpaperPreferences& p) {
            p.recent.removeAll(path);
            p.recent.prepend(path);
            while (p.recent.size() > WallpaperPreferences::recentLimit)
                p.recent.removeLast();
        });
    }
    // After even one refusal no new choice is noted, so refreshCurrent doesn't take the new
    // picture on trust for a display that may have turned it down.
    if (!targets.isEmpty() && !refused) {
        const auto at = now();
        for (const platform::DesktopScreen& screen : std::as_const(targets))
            m_chosen.insert(screen.display, Chosen{path, at});
    }
    refreshCurrent();
}

void WallpaperController::refreshCurrent() {
    QHash<quint32, QString> current;
    const auto at = now();
    // With no desktop, screens() is empty, which is why the pointer is used in the loop without a
    // check. The map is built afresh, so a display that was disconnected drops out of m_current.
    for (const platform::DesktopScreen& screen : screens()) {
        const auto chosen = m_chosen.constFind(screen.display);
        // The comparison is strict: a choice 119 seconds old still counts, and at 120 seconds the
        // desktop is asked. Expired entries stay in m_chosen until a later choice for that display
        // replaces them.
        if (chosen != m_chosen.constEnd() && at - chosen->at < chosenTrust)
            current.insert(screen.display, chosen->path);
        else if (const auto shown = m_dependencies.desktop->currentPicture(screen.display))
            current.insert(screen.display, *shown);
    }
    if (current == m_current)
        return;
    m_current = std::move(current);
    emit currentChanged();
}

void WallpaperController::changeNow() {
    if (m_collections.isEmpty())
        return;
    // The stored id may name a collection that no longer exists; the first collection then takes
    // its place, also in the messages below.
    auto collection = std::ranges::find(m_collections, m_preferences.rotationCollection, &WallpaperCollection::id);
    if (collection == m_collections.end())
        collection = m_collections.begin();
    // The chosen collection first; when it has nothing to change to (the Favorites of a new user, a
    // folder gone), the others in their order, so the change the user asked for still happens.
    QList<WallpaperCollection> order{*collection};
    for (const WallpaperCollection& other : std::as_const(m_collections))
        if (other.id != collection->id)
            order.append(other);
    // A copy, because m_collections may be rebuilt before the worker finishes, and that would
    // leave the iterator dangling.
    const WallpaperCollection chosen = *collection;
    // The main display stands for all of them, since the change puts one picture on every display.
    const std::optional<QString> shown = [this]() -> std::optional<QString> {
        const auto main = mainDisplay();
        return main ? currentPath(*main) : std::nullopt;
    }();
    // An entry here means the collection was already listed, even if it was found empty; the
    // worker walks the disk only for those without one.
    QHash<QString, QStringList> known;
    for (const WallpaperCollection& each : std::as_const(order))
        if (const auto listed = m_pictures.constFind(each.id); listed != m_pictures.constEnd())
            known.insert(each.id, *listed);
    // Listing and the look at the chosen file read the disk: in the background, so a stale network
    // mount never holds the window. A picture whose file is gone is passed over for the next one.
    struct Outcome {
        QHash<QString, QStringList> listings;
        std::optional<QString> next;
        std::optional<QString> from;
    };
    const quint64 generation = ++m_changeGeneration;
    auto* watcher = new QFutureWatcher<Outcome>(this);
    connect(watcher, &QFutureWatcher<Outcome>::finished, this, [this, watcher, generation, chosen] {
        watcher->deleteLater();
        const Outcome outcome = watcher->result();
        // The check comes before the listings are stored, so an overtaken request leaves neither
        // pictures nor a message behind.
        if (generation != m_changeGeneration)
            return;
        if (!outcome.listings.isEmpty()) {
            for (auto it = outcome.listings.cbegin(); it != outcome.listings.cend(); ++it)
                m_pictures.insert(it.key(), it.value());
            emit picturesChanged();
        }
        if (outcome.next) {
            apply(*outcome.next);
            if (outcome.from && *outcome.from != chosen.name)
                setMessage(QStringLiteral("\u201C%1\u201D has no pictures yet, so the next one came from \u201C%2\u201D.")
                               .arg(chosen.name, *outcome.from));
        } else {
            setMessage(QStringLiteral("No collection has pictures to change to. Add pictures to \u201C%1\u201D, or "
                                      "choose a folder of pictures.")
                           .arg(chosen.name));
        }
    });
    watcher->setFuture(QtConcurrent::run(
        [order, known, favorites = m_preferences.favorites, shown, shuffle = m_preferences.shuffle,
         exists = m_dependencies.exists, find = m_dependencies.findPictures, random = m_dependencies.random]() mutable {
            Outcome outcome;
            for (const WallpaperCollection& each : order) {
                QStringList paths;
                if (const auto listed = known.constFind(each.id); listed != known.constEnd()) {
                    paths = *listed;
                } else {
                    if (each.kind == WallpaperCollection::Kind::favorites) {
                        for (const QString& path : favorites)
                            if (exists(path))
                                paths.append(path);
                    } else {
                        paths = find(each.folders);
                    }
                    // An empty result is recorded too, so the same empty folder isn't walked again
                    // at the next change.
                    outcome.listings.insert(each.id, paths);
                }
                QStringList candidates = paths;
                // Each round either returns or removes every copy of a missing file, so the list
                // shrinks and the loop ends. Without shuffle, with a shown, the list a, b, c and b
                // gone from the disk: b is picked and removed, then the entry after a in a, c is
                // c.
                while (auto next = nextPicture(shown, candidates, shuffle, random)) {
                    if (exists(*next)) {
                        outcome.next = next;
                        outcome.from = each.name;
                        return outcome;
                    }
                    candidates.removeAll(*next);
                }
            }
            return outcome;
        }));
}

// Goes back one step only: the entries are cleared at the end, so a second call finds nothing to
// set. The former placement is restored along with the picture, and the recent list isn't touched.
void WallpaperController::restorePrevious() {
    platform::DesktopPictures* desktop = m_dependencies.desktop;
    if (!desktop)
        return;
    for (const platform::DesktopScreen& screen : desktop->screens()) {
        const auto former = m_previous.constFind(screen.display);
        // A display that refuses is not retried: what it shows stays its own.
        if (former != m_previous.constEnd())
            static_cast<void>(desktop->setPicture(screen.display, former->path, former->options));
    }
    const auto at = now();
    // Without these entries, the choice being undone could still be within chosenTrust, and
    // refreshCurrent would go on reporting it.
    for (auto former = m_previous.cbegin(); former != m_previous.cend(); ++former)
        m_chosen.insert(former.key(), Chosen{former->path, at});
    setPrevious({});
    refreshCurrent();
}

void WallpaperController::reapplyCurrentPictures() {
    platform::DesktopPictures* desktop = m_dependencies.desktop;
    if (!desktop)
        return;
    const QColor color = wallpaperColor(m_preferences.color).value_or(QColor(Qt::black));
    const platform::DesktopPictureOptions options = desktopOptions(color, m_preferences.fit);
    // The picture is read from the desktop and set again directly, not through apply, so a new fit
    // or colour leaves m_previous, the recent list and the message as they were. Where one picture
    // serves all displays, the first pass is enough.
    for (const platform::DesktopScreen& screen : desktop->screens()) {
        if (const auto shown = desktop->currentPicture(screen.display))
            static_cast<void>(desktop->setPicture(screen.display, *shown, options));
        if (!desktop->setsEachDisplay())
            break;
    }
}

void WallpaperController::restartRotation() {
    // The old wake-up is made stale and dropped before the settings are looked at, so turning
    // rotation off also ends a wait in progress.
    ++m_rotationGeneration;
    m_rotation.reset();
    if (!m_preferences.rotates || !m_dependencies.clock)
        return;
    // The interval is read afresh for every wait; the first change comes one whole interval from now.
    const auto wait = std::chrono::minutes(int(m_preferences.interval));
    const quint64 generation = m_rotationGeneration;
    m_rotation = m_dependencies.clock->wakeAt(m_dependencies.clock->continuousNow() + wait,
                                              [self = QPointer(this), generation] {
                                                  if (!self || generation != self->m_rotationGeneration)
                                                      return;
                                                  // The next wait is set up before the change, so
                                                  // rotation goes on even when no picture is found. It
                                                  // counts from now and not from the planned time: if
                                                  // a 60-minute wait fires hours late, one change
                                                  // follows and the next is due 60 minutes later.
                                                  self->restartRotation();
                                                  self->changeNow();
                                              });
}

void WallpaperController::followAppearance() {
    // Deleting the old follower first keeps a single handler registered, however often the
    // settings change. Deleting null is harmless, and the QPointer clears itself.
    delete m_appearanceFollower.data();
    if (!m_preferences.followsAppearance || !m_dependencies.appearance)
        return;
    m_appearanceFollower = new QObject(this);
    m_dependencies.appearance->onChanged(m_appearanceFollower, [self = QPointer(this)](const platform::AppearanceState&) {
        if (self)
            self->applyAppearance();
    });
}

void WallpaperController::applyAppearance() {
    if (!m_preferences.followsAppearance)
        return;
    const bool dark = m_dependencies.appearance
                      && m_dependencies.appearance->current().colorScheme == platform::ColorScheme::dark;
    const std::optional<QString> path = dark ? m_preferences.dark : m_preferences.light;
    // With no picture chosen for the present look, the desktop keeps what it shows.
    if (!path)
        return;
    // Only the main display is compared: if it already shows the picture, the other displays
    // aren't set either.
    if (const auto main = mainDisplay(); main && currentPath(*main) == path)
        return;
    // Whether the file is still there is asked of the disk in the background.
    auto* watcher = new QFutureWatcher<bool>(this);
    connect(watcher, &QFutureWatcher<bool>::finished, this, [this, watcher, path = *path] {
        watcher->deleteLater();
        // The look or the choice changed meanwhile: the later request decides.
        if (!watcher->result() || !m_preferences.followsAppearance)
            return;
        const bool nowDark = m_dependencies.appearance
                             && m_dependencies.appearance->current().colorScheme == platform::ColorScheme::dark;
        if ((nowDark ? m_preferences.dark : m_preferences.light) != path)
            return;
        apply(path);
    });
    // If the file turns out to be gone, the handler above returns without a message and the
    // desktop keeps its picture.
    watcher->setFuture(QtConcurrent::run([exists = m_dependencies.exists, path = *path] { return exists(path); }));
}

} // namespace talvorn
