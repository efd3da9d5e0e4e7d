// What is dragged onto the island and where it goes: the drop zone, the drop tiles, and the hand-offs
// to the shelf, mail, messages, the clipboard and the file recipes.
#include "TALVORN/island/controller/IslandController.h"
#include "TALVORN/island/controller/KdeConnectShare.h"
#include "TALVORN/island/controller/IslandTaskHandle.h"
#include "TALVORN/island/controller/NotchDropTiles.h"
#include "platform/files/MailComposer.h"
#include "platform/pasteboard/DragPasteboard.h"
#include "platform/pasteboard/Pasteboard.h"

#include <QFileInfo>
#include <QMimeDatabase>
#include <algorithm>

namespace talvorn {

namespace {

using Phase = IslandPhase;

} // namespace

// Maps each tile to its visible label. The switch has no default, so a compiler that checks enum
// switches can point out a newly added target; a value outside the enumerators falls through to an
// empty string.
QString dropTileTitle(IslandDropTarget target) {
    switch (target) {
    case IslandDropTarget::shelf:
        return QStringLiteral("Shelf");
    case IslandDropTarget::kdeConnect:
        return QStringLiteral("KDE Connect");
    case IslandDropTarget::copy:
        return QStringLiteral("Copy");
    case IslandDropTarget::mail:
        return QStringLiteral("Mail");
    case IslandDropTarget::messages:
        return QStringLiteral("Messages");
    case IslandDropTarget::fitting:
        return QStringLiteral("Make Smaller");
    case IslandDropTarget::zip:
        return QStringLiteral("Zip");
    case IslandDropTarget::cutOut:
        return QStringLiteral("Remove Background");
    }
    return {};
}

// Gives the area in which a drag counts as being at the island, in screen coordinates with y
// growing upwards. It is small until a drag has entered and larger afterwards, so a pointer near
// the border doesn't make the drop view open and close in turn. Without geometry the rectangle is
// empty.
QRectF IslandController::dropZone() const {
    if (!m_geometry)
        return {};
    // Once the drop view is up, the zone follows the island's present size with a margin of 40, so
    // it has to be computed anew for each look and not cached.
    if (m_isDropping) {
        const QSizeF size = islandSize();
        return grown(m_geometry->islandRect(size.width(), size.height()), 40, 40);
    }
    const QRectF n = m_geometry->notchArea();
    const double top = IslandGeometry::top(m_geometry->screenFrame);
    // Runs 70 past the notch on both sides, 36 below it and 1 above the screen top, so a pointer
    // pushed against the edge still counts. With the top at 1000 and a notch 32 high, y goes from
    // 932 to 1001.
    return QRectF(n.x() - 70, top - n.height() - 36, n.width() + 140, n.height() + 37);
}

// Looks at the pointer while a button is held, then arms itself again at the end. Every early
// return therefore ends the polling for good, until something calls this method again.
void IslandController::pollPressedPointer() {
    retire(m_pressPoll);
    // The time spent is worked out from the number of looks, not from a clock. The count is raised
    // last in the condition, so it stays as it is when geometry or the drag source is missing.
    if (!m_geometry || !m_deps.drags || ++m_pressPolls * pressedPointerPoll > longestPolledPress)
        return;
    // Until a drag takes the drag selection, a held button costs one comparison a look.
    if (m_contentDrag || m_dragCandidate || m_deps.drags->changeCount() != m_dragBoardCount) {
        const QPointF point = pointer();
        // A pointer that hasn't moved needs no new zone test and no surface update.
        if (point != m_polledPointer) {
            m_polledPointer = point;
            dragMoved(point);
            updateSurface();
        }
    }
    m_pressPoll = after(pressedPointerPoll, [this] { pollPressedPointer(); });
}

// Turns pointer movement into drag state. A drag whose content is known only has its zone
// followed; otherwise this decides whether to read the drag selection, and the answer arrives
// later in the callback, which hands the URLs to takeContentDrag.
void IslandController::dragMoved(QPointF point) {
    if (!m_geometry)
        return;
    if (m_contentDrag) {
        followDragZone(point);
        return;
    }
    // A drag is looked at only near the top, and read once, when its source has newly taken the
    // drag selection since the press: moving a window by its title bar never does.
    if (point.y() <= IslandGeometry::top(m_geometry->screenFrame) - dragNoticeDistance || !m_deps.drags ||
        m_readingDrag)
        return;
    const quint64 count = m_deps.drags->changeCount();
    if (count == m_dragBoardCount)
        return;
    // The new count is stored before the read, so further movement during the same drag doesn't
    // start another one. The old count is kept for the retry in the callback.
    const quint64 before = std::exchange(m_dragBoardCount, count);
    ++m_dragReads;
    // The drop zone takes the pointer from now on, so the drag's source tells the island what it
    // drags once it gets there; sources that answer a request before then are read at once.
    m_dragCandidate = true;
    // Set before the call, so a reply delivered from inside read() clears the flag and isn't
    // overwritten afterwards.
    m_readingDrag = true;
    m_deps.drags->read([self = QPointer(this), press = m_pressSerial, before](
                           const std::expected<platform::DragContent, platform::PlatformError>& content) {
        if (!self)
            return;
        // Cleared ahead of the press check: a reply belonging to an earlier press must still
        // release the flag, or dragMoved would go on refusing to read.
        self->m_readingDrag = false;
        // The button was pressed anew since the read began, so this content belongs to a drag that
        // is over.
        if (press != self->m_pressSerial)
            return;
        // Putting the old count back makes the next movement try again. With 7 before and 8 now, a
        // failure restores 7, and the next look sees 8 differ from 7. Once maxDragReads is reached
        // the count stays at 8 and the reading stops.
        if (!content && self->m_dragReads < maxDragReads) {
            self->m_dragBoardCount = before;
            return;
        }
        if (!content || content->urls.isEmpty())
            return;
        self->takeContentDrag(content->urls);
    });
}

// Takes over the content of a drag, once: later calls return while m_contentDrag is set. The URLs
// are stored before draggedChanged is emitted, because dropTileOffer reads both them and
// m_dragged.
void IslandController::takeContentDrag(const QList<QUrl>& urls) {
    if (!m_geometry || m_contentDrag || urls.isEmpty())
        return;
    m_contentDrag = true;
    m_dragURLs = urls;
    // Asked as the drag starts, so that the tiles show it by the time the drag reaches the island.
    if (m_deps.kdeConnect)
        m_deps.kdeConnect->look();
    const IslandDragged dragged = draggedContent(urls);
    if (dragged != m_dragged) {
        m_dragged = dragged;
        emit draggedChanged();
    }
    // Uses the pointer's present position, since it may have moved on while the content was being
    // read.
    followDragZone(pointer());
    updateSurface();
}

// Opens the drop view when the pointer is in the zone and schedules its end when it leaves. Coming
// back before the delay has passed cancels the end, so a short slip outside changes nothing.
void IslandController::followDragZone(QPointF point) {
    if (containsPoint(dropZone(), point)) {
        m_dropEndTask.reset();
        if (!m_isDropping)
            dragEntered(m_dragged);
    } else if (m_isDropping && !m_dropEndTask) {
        scheduleDropEnd(dropEndAfterLeaving);
    }
}

// Ends the drop view after the delay unless m_dropEndTask is reset first. The callback belongs to
// the task in that very member, so it retires the handle before dragEnded resets it.
void IslandController::scheduleDropEnd(std::chrono::milliseconds delay) {
    m_dropEndTask = after(delay, [this] {
        retire(m_dropEndTask);
        dragEnded();
    });
}

// Updates what is shown as dragged on every call, but switches to dropping only once. m_isDropping
// is set before updatePhase, and a pending close is cancelled so that it can't shut the view under
// the drag.
void IslandController::dragEntered(const IslandDragged& dragged) {
    if (!m_geometry)
        return;
    if (dragged != m_dragged) {
        m_dragged = dragged;
        emit draggedChanged();
    }
    if (m_isDropping)
        return;
    m_isDropping = true;
    m_closeTask.reset();
    dismissNotice();
    updatePhase();
}

// Can be called repeatedly: only the call that finds m_isDropping set updates the phase.
// m_contentDrag is left alone, so the same drag returning to the zone enters again through
// followDragZone.
void IslandController::dragEnded() {
    m_dropEndTask.reset();
    if (!std::exchange(m_isDropping, false))
        return;
    updatePhase();
}

// Keeps the order and leaves out everything that isn't a local file, so the result can be shorter
// than the input, or empty for a drag of links.
QStringList IslandController::localFiles(const QList<QUrl>& urls) {
    QStringList files;
    for (const QUrl& url : urls) {
        if (url.isLocalFile())
            files.push_back(url.toLocalFile());
    }
    return files;
}

// Collects what decides which tiles can be offered. It is built afresh on each call, so a device
// becoming ready during the drag shows up the next time the tiles are asked for.
DropTileOffer IslandController::dropTileOffer() const {
    DropTileOffer offer;
    offer.dragged = m_dragged;
    offer.fitting = fittingRecipe(localFiles(m_dragURLs));
    offer.canMail = m_deps.mail != nullptr;
    offer.canShareToDevice = m_deps.kdeConnect && m_deps.kdeConnect->deviceReady();
    offer.hasShelf = bool(m_deps.addToShelf);
    offer.hasRecipes = bool(m_deps.runRecipe);
    return offer;
}

// Computes the tiles and their rectangles from the current offer. dropAt uses the same rectangles
// for its hit test, so a layout change here also moves where drops land.
QList<std::pair<IslandDropTarget, QRectF>> IslandController::dropTiles() const {
    QList<std::pair<IslandDropTarget, QRectF>> tiles;
    if (!m_geometry)
        return tiles;
    const QList<std::pair<NotchDropTile, IslandDropTarget>> offered = offeredDropTiles(m_options.dropTiles, dropTileOffer());
    // Also keeps the width calculation below from dividing by zero.
    if (offered.isEmpty())
        return tiles;
    // Side by side in the drop view's row below the notch: 26 in from the sides, 6 below the header
    // and 20 above the bottom (y grows upwards here), 8 apart.
    constexpr double sides = 26;
    constexpr double below = 6;
    constexpr double above = 20;
    constexpr double gap = 8;
    const QRectF n = m_geometry->notchArea();
    const QSizeF size(560, m_dropHeight + n.height());
    const QRectF island = m_geometry->islandRect(size.width(), size.height());
    const QRectF area(island.x() + sides, island.y() + above, island.width() - 2 * sides,
                      island.height() - n.height() - below - above);
    // Equal widths after taking off the gaps. The row is 560 - 52 = 508 wide, so four tiles get
    // (508 - 24) / 4 = 121 each and start at 0, 129, 258 and 387 from its left end.
    const double width = (area.width() - gap * double(offered.size() - 1)) / double(offered.size());
    for (qsizetype index = 0; index < offered.size(); ++index)
        tiles.push_back({offered[index].second,
                         QRectF(area.x() + double(index) * (width + gap), area.y(), width, area.height())});
    return tiles;
}

// Ends a drag with a drop. The tile under the point gets the items; tiles count only in the drop
// phase, and a point in the gap between two of them hits neither.
void IslandController::dropAt(QPointF point, const QList<QUrl>& urls) {
    // A source that could not hand its items over at the drop itself dragged what it named on the
    // way in.
    const QList<QUrl> dropped = urls.isEmpty() ? m_dragURLs : urls;
    for (const auto& [target, rect] : dropTiles()) {
        if (m_phase == Phase::drop && containsPoint(rect, point)) {
            performDropTile(target, dropped);
            return;
        }
    }
    // Dropped beside the tiles: nothing takes the items.
    m_contentDrag = m_dragCandidate = false;
    dragEnded();
}

// Summarises the dragged URLs for display. When there are files, only they are counted: two files
// and a link give 2, while two links alone give 2 as well. The name is taken from the first URL,
// whatever its kind.
IslandDragged IslandController::draggedContent(const QList<QUrl>& urls) {
    IslandDragged dragged;
    QList<QUrl> files;
    for (const QUrl& url : urls) {
        if (url.isLocalFile())
            files.push_back(url);
    }
    dragged.count = int(files.isEmpty() ? urls.size() : files.size());
    if (!urls.isEmpty()) {
        const QUrl& first = urls.first();
        // A file shows its name, a link its host, and a URL without a host, such as a mailto one,
        // its whole text.
        if (first.isLocalFile())
            dragged.name = QFileInfo(first.toLocalFile()).fileName();
        else if (!first.host().isEmpty())
            dragged.name = first.host();
        else
            dragged.name = first.toString();
    }
    dragged.hasFiles = !files.isEmpty();
    const QMimeDatabase types;
    // The type is judged by the file name's extension, so no file is opened during the drag. The
    // check for emptiness is needed because all_of is true for an empty list.
    dragged.allImages = !files.isEmpty() && std::all_of(files.begin(), files.end(), [&types](const QUrl& file) {
        return types.mimeTypeForFile(file.toLocalFile(), QMimeDatabase::MatchExtension)
            .name()
            .startsWith(QLatin1String("image/"));
    });
    return dragged;
}

// Closes the drop view and hands the items to the chosen target. The drag state is cleared first,
// so the island leaves the drop phase even when there are no items or the hand-off fails.
void IslandController::performDropTile(IslandDropTarget target, const QList<QUrl>& urls) {
    m_dropEndTask.reset();
    m_contentDrag = m_dragCandidate = m_isDropping = m_isOpen = false;
    m_holdHover = true;
    updatePhase();
    if (urls.isEmpty())
        return;
    // Shows a problem notice. The lambda is copied into replies that can arrive after the
    // controller is gone, hence the QPointer in place of a plain this.
    const auto problem = [self = QPointer(this)](const QString& title, std::optional<QString> detail = std::nullopt) {
        if (!self)
            return;
        IslandNotice notice;
        notice.kind = IslandNoticeKind::problem;
        notice.symbol = QStringLiteral("exclamationmark.triangle.fill");
        notice.title = title;
        notice.detail = std::move(detail);
        notice.seconds = 2.6;
        self->showNotice(notice);
    };
    switch (target) {
    // One item carries the same URLs in three forms, so the receiving program can pick: a URI list
    // with each line ended by CRLF, the file manager's list starting with the word copy and
    // without a final newline, and plain text with paths for files and full URLs for the rest.
    case IslandDropTarget::copy: {
        QByteArray list;
        QByteArray nautilus("copy");
        QStringList text;
        for (const QUrl& url : urls) {
            list += url.toEncoded() + "\r\n";
            nautilus += "\n" + url.toEncoded();
            text.push_back(url.isLocalFile() ? url.toLocalFile() : url.toString());
        }
        platform::Pasteboard::Item item{{{QStringLiteral("text/uri-list"), list},
                                         {QStringLiteral("x-special/gnome-copied-files"), nautilus}}};
        item.entries.append(platform::Pasteboard::plainTextItem(text.join(QLatin1Char('\n'))).entries);
        if (m_deps.pasteboard && m_deps.pasteboard->write(item)) {
            IslandNotice notice;
            notice.kind = IslandNoticeKind::file;
            notice.symbol = QStringLiteral("doc.on.doc.fill");
            notice.title = QStringLiteral("Copied");
            notice.detail = QStringLiteral("Paste it anywhere.");
            notice.shortText = QString::number(urls.size());
            notice.seconds = 2.6;
            showNotice(notice);
        } else {
            problem(QStringLiteral("Couldn't copy"));
        }
        return;
    }
    case IslandDropTarget::kdeConnect: {
        // Checked again at the drop, as the device may have gone since the tile was offered.
        if (!m_deps.kdeConnect || !m_deps.kdeConnect->deviceReady()) {
            problem(QStringLiteral("KDE Connect isn't available"), QStringLiteral("Pair a device in KDE Connect first."));
            return;
        }
        // Copied for the reply, because urls is a reference that need not outlive this call.
        const qsizetype count = urls.size();
        m_deps.kdeConnect->share(urls, [self = QPointer(this), problem, count](std::expected<void, QString> sent) {
            if (!self)
                return;
            if (!sent) {
                problem(QStringLiteral("Not sent"), sent.error());
                return;
            }
            IslandNotice notice;
            notice.kind = IslandNoticeKind::file;
            notice.symbol = QStringLiteral("iphone");
            notice.title = QStringLiteral("Sent");
            notice.detail = QStringLiteral("KDE Connect passes it on.");
            notice.shortText = QString::number(count);
            notice.seconds = 2.6;
            self->showNotice(notice);
        });
        return;
    }
    // Linux has no counterpart of the messaging app: its tile is never offered.
    case IslandDropTarget::messages:
        problem(QStringLiteral("Messages isn't available"));
        return;
    case IslandDropTarget::mail: {
        if (!m_deps.mail) {
            problem(QStringLiteral("Mail isn't set up"));
            return;
        }
        // Files are attached, links written into the message.
        QStringList files;
        QList<QUrl> links;
        for (const QUrl& url : urls) {
            if (url.isLocalFile())
                files.push_back(url.toLocalFile());
            else
                links.push_back(url);
        }
        // Only a failure is reported; a successful hand-over shows no notice.
        m_deps.mail->compose(files, links, [problem](std::expected<void, platform::PlatformError> outcome) {
            if (!outcome)
                problem(QStringLiteral("Mail isn't set up"), outcome.error().message);
        });
        return;
    }
    case IslandDropTarget::shelf:
        addToShelf(urls);
        return;
    case IslandDropTarget::fitting:
        // The recipe is chosen from the items actually dropped, which can differ from those the
        // tile was offered for. If none fits, nothing runs.
        if (const std::optional<IslandRecipe> recipe = fittingRecipe(localFiles(urls)))
            runRecipe(*recipe, urls);
        return;
    case IslandDropTarget::zip:
        runRecipe(IslandRecipe::zip, urls);
        return;
    case IslandDropTarget::cutOut:
        runRecipe(IslandRecipe::cutOut, urls);
        return;
    }
}

// Hands over the whole list, links included, and turns the outcome into a notice once the reply
// comes.
void IslandController::addToShelf(const QList<QUrl>& urls) {
    if (!m_deps.addToShelf || urls.isEmpty())
        return;
    m_deps.addToShelf(urls, [self = QPointer(this)](const IslandShelfOutcome& outcome) {
        if (!self)
            return;
        IslandNotice notice;
        notice.seconds = 2.6;
        switch (outcome.kind) {
        case IslandShelfOutcome::Kind::added:
            notice.kind = IslandNoticeKind::file;
            notice.symbol = QStringLiteral("tray.and.arrow.down.fill");
            notice.title = QStringLiteral("On the Shelf");
            if (!outcome.message.isEmpty())
                notice.detail = outcome.message;
            notice.shortText = QString::number(outcome.itemCount);
            break;
        case IslandShelfOutcome::Kind::refused:
            notice.kind = IslandNoticeKind::problem;
            notice.symbol = QStringLiteral("exclamationmark.triangle.fill");
            notice.title = QStringLiteral("Not added to the Shelf");
            break;
        case IslandShelfOutcome::Kind::unusable:
            notice.kind = IslandNoticeKind::problem;
            notice.symbol = QStringLiteral("exclamationmark.triangle.fill");
            notice.title = QStringLiteral("The Shelf can't be used");
            break;
        }
        self->showNotice(notice);
    });
}

// Starts a recipe on the local files among the URLs; links are left out, and with no files nothing
// happens. A progress notice is shown while it runs, and the callback reports the result.
void IslandController::runRecipe(IslandRecipe recipe, const QList<QUrl>& urls) {
    const QStringList files = localFiles(urls);
    if (!m_deps.runRecipe || files.isEmpty())
        return;
    const auto symbol = [recipe] {
        switch (recipe) {
        case IslandRecipe::zip:
            return QStringLiteral("doc.zipper");
        case IslandRecipe::cutOut:
            return QStringLiteral("person.crop.rectangle");
        default:
            return QStringLiteral("arrow.down.right.and.arrow.up.left");
        }
    }();
    // Shared with the callback, which may run inside runRecipe or long after this method has
    // returned. A local flag captured by reference would be gone in the second case.
    auto ended = std::make_shared<bool>(false);
    const std::optional<QString> started = m_deps.runRecipe(
        recipe, files, [self = QPointer(this), ended](const IslandRecipeOutcome& outcome) {
            *ended = true;
            if (!self)
                return;
            IslandNotice notice;
            notice.kind = IslandNoticeKind::file;
            switch (outcome.kind) {
            case IslandRecipeOutcome::Kind::saved:
                notice.symbol = QStringLiteral("checkmark.circle.fill");
                notice.title = QStringLiteral("Saved");
                notice.detail = QFileInfo(outcome.result).fileName();
                notice.shortText = QStringLiteral("\u2713");
                notice.seconds = 4;
                self->showNotice(notice, outcome.reveal);
                return;
            case IslandRecipeOutcome::Kind::failed:
                notice.kind = IslandNoticeKind::problem;
                notice.symbol = QStringLiteral("exclamationmark.triangle.fill");
                notice.title = outcome.title + QStringLiteral(" didn't finish");
                notice.detail = outcome.problem;
                notice.seconds = 5;
                // Choosing the notice closes the island first and then opens the tools, if the
                // outcome supplies them. The controller is checked again, as it may have gone
                // since the notice was shown.
                self->showNotice(notice, [self, tools = outcome.showTools] {
                    if (self)
                        self->close();
                    if (tools)
                        tools();
                });
                return;
            }
        });
    // No title came back, so there is no progress to announce.
    if (!started)
        return;
    // A recipe that ended while it started has said so already.
    if (*ended)
        return;
    IslandNotice notice;
    notice.kind = IslandNoticeKind::file;
    notice.symbol = symbol;
    notice.title = *started + QStringLiteral("…");
    // One file is shown by its name, several by their number, for example "3 files".
    notice.detail = files.size() == 1 ? QFileInfo(files.first()).fileName()
                                      : QStringLiteral("%1 files").arg(files.size());
    // This is how long the notice may stay, not a limit on the recipe, which nothing here stops.
    notice.seconds = 60;
    showNotice(notice);
}

} // namespace talvorn
