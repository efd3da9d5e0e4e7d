#include "TALVORN/clipboard/controller/ClipboardPasteboard.h"

#include "TALVORN/clipboard/store/ClipboardText.h"
#include "TALVORN/kit/QueuedContinuation.h"
#include "platform/pasteboard/Pasteboard.h"

#include <QCoreApplication>
#include <QStringDecoder>
#include <QtConcurrent/QtConcurrentRun>
#include <future>

namespace talvorn {

namespace {

using Kind = ClipboardError::Kind;
using Result = std::expected<std::variant<ClipboardPasteboard::Contents, ClipboardSkip>, ClipboardError>;
using Skip = ClipboardSkip::Kind;

ClipboardSkip skip(Skip kind, QString detail = {}) {
    return ClipboardSkip::of(kind, std::move(detail));
}

// "images, which the options leave out".
ClipboardSkip kindLeftOut(const char* what) {
    return skip(Skip::unsupported, QString::fromLatin1(what) + QStringLiteral(", which the options leave out"));
}

std::unexpected<ClipboardError> fail(Kind kind) {
    return std::unexpected(ClipboardError::of(kind));
}

// "64 KB", "16 MB": a limit as the user reads it (binary units, as the limits are).
QString sizeText(qint64 bytes) {
    if (bytes >= 1024 * 1024 && bytes % (1024 * 1024) == 0)
        return QStringLiteral("%1 MB").arg(bytes / (1024 * 1024));
    if (bytes >= 1024 && bytes % 1024 == 0)
        return QStringLiteral("%1 KB").arg(bytes / 1024);
    return QStringLiteral("%1 bytes").arg(bytes);
}

// Contents the owner did not hand over: more than history keeps of that kind (`kept`, "texts of up to
// 64 KB"), or no answer in time.
ClipboardSkip unfetched(platform::Pasteboard::DataFailure failure, const QString& kept) {
    return failure == platform::Pasteboard::DataFailure::tooLarge ? skip(Skip::tooLarge, kept) : skip(Skip::unanswered);
}

std::optional<QString> decodeUtf8(const QByteArray& bytes) {
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString text = decoder.decode(bytes);
    if (decoder.hasError())
        return std::nullopt;
    return text;
}

const QStringList& uriListTypes() {
    static const QStringList types{QStringLiteral("text/uri-list"), QStringLiteral("x-special/gnome-copied-files"),
                                   QStringLiteral("application/x-kde4-urilist")};
    return types;
}

const QStringList& imageTypes() {
    static const QStringList types{QStringLiteral("image/png"), QStringLiteral("image/tiff"),
                                   QStringLiteral("image/jpeg")};
    return types;
}

const QStringList& linkTypes() {
    static const QStringList types{QStringLiteral("text/x-moz-url"), QStringLiteral("_NETSCAPE_URL")};
    return types;
}

const QString sourceType = QStringLiteral("org.nspasteboard.source");

// The lines of a URI list: CR LF or LF ends a line, "#" starts a comment; GNOME's list starts with the
// operation ("copy" or "cut").
QStringList uriLines(const QString& type, const QByteArray& bytes) {
    QStringList lines;
    const QList<QByteArray> raw = bytes.split('\n');
    for (qsizetype i = 0; i < raw.size(); ++i) {
        QByteArray line = raw[i];
        if (line.endsWith('\r'))
            line.chop(1);
        if (line.isEmpty() || line.startsWith('#'))
            continue;
        if (i == 0 && type == QLatin1String("x-special/gnome-copied-files") && (line == "copy" || line == "cut"))
            continue;
        lines.append(QString::fromLatin1(line));
    }
    return lines;
}

// One file URL of the list; `item` for anything else.
std::expected<QUrl, ClipboardError> fileURL(const QString& line) {
    if (line.size() > ClipboardPasteboard::fileURLByteLimit)
        return fail(Kind::item);
    const QUrl url(line, QUrl::StrictMode);
    if (!url.isValid() || url.scheme().compare(QLatin1String("file"), Qt::CaseInsensitive) != 0)
        return fail(Kind::item);
    const QString host = url.host();
    if (!host.isEmpty() && host.compare(QLatin1String("localhost"), Qt::CaseInsensitive) != 0)
        return fail(Kind::item);
    return url;
}

// The address out of a Mozilla URL (UTF-16: the address, a line feed, the title) or a Netscape one.
std::optional<QByteArray> linkAddress(const QString& type, const QByteArray& bytes) {
    QString text;
    if (type == QLatin1String("text/x-moz-url")) {
        if (bytes.size() % 2 != 0)
            return std::nullopt;
        text = QString::fromUtf16(reinterpret_cast<const char16_t*>(bytes.constData()), bytes.size() / 2);
    } else {
        const auto decoded = decodeUtf8(bytes);
        if (!decoded)
            return std::nullopt;
        text = *decoded;
    }
    return text.section(QLatin1Char('\n'), 0, 0).trimmed().toUtf8();
}

} // namespace

ClipboardPasteboard::ClipboardPasteboard(platform::Pasteboard& board, ForegroundProvider foreground,
                                         CopierIdentifier identify, ApplicationNamer name,
                                         CopyingTest copiesThroughCopiers)
    : m_board(board)
    , m_foreground(std::move(foreground))
    , m_identify(std::move(identify))
    , m_name(std::move(name))
    , m_copiesThroughCopiers(std::move(copiesThroughCopiers)) {}

qint64 ClipboardPasteboard::changeCount() const {
    return m_board.changeCount();
}

void ClipboardPasteboard::startObserving() {
    m_observing = true;
    m_focusRevision = QUuid::createUuid();
}

void ClipboardPasteboard::stopObserving() {
    m_observing = false;
    m_focusRevision = QUuid::createUuid();
}

void ClipboardPasteboard::applicationActivated() {
    if (m_observing)
        m_focusRevision = QUuid::createUuid();
}

const QSet<QString>& ClipboardPasteboard::ignoredPasteboardTypes() {
    static const QSet<QString> types{
        QStringLiteral("org.nspasteboard.ConcealedType"),
        QStringLiteral("org.nspasteboard.TransientType"),
        QStringLiteral("org.nspasteboard.AutoGeneratedType"),
        QStringLiteral("org.nspasteboard.RestoredType"),
        QStringLiteral("de.petermaurer.TransientPasteboardType"),
        QStringLiteral("com.typeit4me.clipping"),
        QStringLiteral("Pasteboard generator type"),
        QStringLiteral("com.agilebits.onepassword"),
        QStringLiteral("com.apple.is-remote-clipboard"),
    };
    return types;
}

bool ClipboardPasteboard::isIgnoredPasteboardType(const QString& type) {
    return ignoredPasteboardTypes().contains(type);
}

bool ClipboardPasteboard::isMetaTarget(const QString& type) {
    static const QSet<QString> meta{QStringLiteral("TARGETS"),       QStringLiteral("MULTIPLE"),
                                    QStringLiteral("TIMESTAMP"),     QStringLiteral("SAVE_TARGETS"),
                                    QStringLiteral("DELETE"),        QStringLiteral("INSERT_SELECTION"),
                                    QStringLiteral("INSERT_PROPERTY")};
    return meta.contains(type);
}

std::optional<QString> ClipboardPasteboard::applicationID(const QString& identifier) {
    if (identifier.isEmpty())
        return std::nullopt;
    if (ClipboardText::isValidBundleIdentifier(identifier))
        return identifier;
    QString made = QStringLiteral("local.");
    for (const QChar c : identifier) {
        const bool allowed = c.unicode() < 128
                             && (c.isLetterOrNumber() || c == QLatin1Char('-') || c == QLatin1Char('.') || c == QLatin1Char('_'));
        made.append(allowed ? c : QLatin1Char('-'));
    }
    if (!ClipboardText::isValidBundleIdentifier(made))
        return std::nullopt;
    return made;
}

Result ClipboardPasteboard::readContents(const platform::Pasteboard& board, const ClipboardPreferences& preferences) {
    // Targets first: a concealed or transient copy is recognised without fetching its content.
    const auto offered = board.types();
    if (!offered)
        return skip(Skip::unanswered);
    QStringList types;
    for (const QString& type : *offered)
        if (!isMetaTarget(type))
            types.append(type);
    if (types.isEmpty())
        return skip(Skip::empty);
    for (const QString& type : types)
        if (isIgnoredPasteboardType(type))
            return skip(type == QLatin1String("com.apple.is-remote-clipboard") ? Skip::remote : Skip::markedPrivate);
    if (types.contains(ClipboardPreferences::passwordManagerHintType)) {
        const auto hint = board.data(ClipboardPreferences::passwordManagerHintType);
        if (!hint)
            return skip(Skip::unanswered);
        if (hint->trimmed() == ClipboardPreferences::passwordManagerSecretValue)
            return skip(Skip::markedPrivate);
    }

    Contents contents;
    if (types.contains(sourceType)) {
        const auto bytes = board.data(sourceType);
        if (!bytes)
            return skip(Skip::unanswered);
        const auto text = bytes->size() > sourceByteLimit ? std::nullopt : decodeUtf8(*bytes);
        if (!text || (!text->isEmpty() && !ClipboardText::isValidBundleIdentifier(*text)))
            return skip(Skip::unsupported, QStringLiteral("a copy that names its source in a form history cannot read"));
        if (!text->isEmpty()) {
            if (preferences.excludedBundleIDs.contains(*text))
                return skip(Skip::excluded, *text);
            contents.declaredSource = *text;
        }
    }

    const auto allowed = [&](ClipboardKind kind) { return preferences.allowedKinds.contains(kind); };
    const auto uriType = std::find_if(uriListTypes().begin(), uriListTypes().end(),
                                      [&](const QString& type) { return types.contains(type); });
    if (uriType != uriListTypes().end()) {
        const auto bytes = board.largeData(*uriType, fileURLByteLimit * (itemLimit + 1));
        if (!bytes)
            return unfetched(bytes.error(), QStringLiteral("up to %1 files").arg(itemLimit));
        const QStringList lines = uriLines(*uriType, *bytes);
        const bool allFiles = !lines.isEmpty() && std::all_of(lines.begin(), lines.end(), [](const QString& line) {
            return line.startsWith(QLatin1String("file:"), Qt::CaseInsensitive);
        });
        if (allFiles) {
            if (!allowed(ClipboardKind::files))
                return kindLeftOut("files");
            if (lines.size() > itemLimit)
                return skip(Skip::unsupported, QStringLiteral("more than %1 files at once").arg(itemLimit));
            QList<QUrl> urls;
            for (const QString& line : lines) {
                auto url = fileURL(line);
                if (!url)
                    return std::unexpected(url.error());
                urls.append(*url);
            }
            contents.payload = ClipboardRawPayload::files(urls);
            return contents;
        }
        // One web address offered as a list is a link; several addresses are several items.
        if (lines.size() != 1 || !(lines[0].startsWith(QLatin1String("http:"), Qt::CaseInsensitive)
                                   || lines[0].startsWith(QLatin1String("https:"), Qt::CaseInsensitive)))
            return skip(Skip::unsupported, QStringLiteral("a list of addresses that are not one web link (%1)").arg(*uriType));
        if (!allowed(ClipboardKind::link))
            return kindLeftOut("links");
        if (lines[0].toUtf8().size() > linkByteLimit)
            return fail(Kind::item);
        contents.payload = ClipboardRawPayload::link(lines[0].toUtf8());
        return contents;
    }

    const auto imageType = std::find_if(imageTypes().begin(), imageTypes().end(),
                                        [&](const QString& type) { return types.contains(type); });
    if (imageType != imageTypes().end()) {
        if (!allowed(ClipboardKind::image))
            return kindLeftOut("images");
        // One byte over the limit tells "too large" from "no answer".
        const auto bytes = board.largeData(*imageType, imageByteLimit);
        if (!bytes)
            return unfetched(bytes.error(), QStringLiteral("images of up to ") + sizeText(imageByteLimit));
        if (bytes->isEmpty())
            return fail(Kind::item);
        contents.payload = ClipboardRawPayload::image(*bytes);
        return contents;
    }

    const auto linkType = std::find_if(linkTypes().begin(), linkTypes().end(),
                                       [&](const QString& type) { return types.contains(type); });
    if (linkType != linkTypes().end()) {
        if (!allowed(ClipboardKind::link))
            return kindLeftOut("links");
        const auto bytes = board.largeData(*linkType, linkByteLimit * 4);
        if (!bytes)
            return unfetched(bytes.error(), QStringLiteral("links of up to ") + sizeText(linkByteLimit));
        const auto address = linkAddress(*linkType, *bytes);
        if (!address || address->size() > linkByteLimit)
            return fail(Kind::item);
        contents.payload = ClipboardRawPayload::link(*address);
        return contents;
    }

    const auto textType = std::find_if(platform::Pasteboard::plainTextTypes().begin(),
                                       platform::Pasteboard::plainTextTypes().end(),
                                       [&](const QString& type) { return types.contains(type); });
    if (textType != platform::Pasteboard::plainTextTypes().end()) {
        if (!allowed(ClipboardKind::text) && !allowed(ClipboardKind::link))
            return kindLeftOut("text");
        const auto bytes = board.largeData(*textType, textByteLimit);
        if (!bytes)
            return unfetched(bytes.error(), QStringLiteral("texts of up to ") + sizeText(textByteLimit));
        // STRING is Latin-1 by ICCCM; history keeps UTF-8.
        const QByteArray utf8 = *textType == QLatin1String("STRING") ? QString::fromLatin1(*bytes).toUtf8() : *bytes;
        contents.payload = ClipboardRawPayload::text(utf8);
        return contents;
    }
    return skip(Skip::unsupported, QStringLiteral("only %1 offered").arg(QStringList(types.mid(0, 3)).join(QStringLiteral(", "))));
}

ClipboardPasteboard::Owner ClipboardPasteboard::identifyOwner(const platform::Pasteboard& board,
                                                              const CopierIdentifier& identify) {
    if (!identify)
        return {};
    const std::optional<qint64> pid = board.ownerProcessID();
    // Asked with the owner's window from the start: a copier that forked is told by what was read as
    // its window's client connected, and a live owner by its window's declarations too.
    const quint32 window = board.ownerWindow();
    if (!pid && window == 0)
        return {};
    const std::optional<Copier> copier = identify(pid, window);
    const auto id = copier ? applicationID(copier->id) : std::nullopt;
    Owner owner{id ? Owner::Kind::named : Owner::Kind::unnamed, id.value_or(QString()), pid.value_or(0)};
    owner.startersUnknown = !id || !copier || copier->startersUnknown;
    if (copier) {
        for (const QString& starter : copier->starters)
            if (const auto starterID = applicationID(starter); starterID && !owner.starters.contains(*starterID))
                owner.starters.append(*starterID);
    }
    return owner;
}

std::optional<ClipboardSkip> ClipboardPasteboard::ownerSkip(const Owner& owner, const QSet<QString>& excluded,
                                                            const CopyingTest& copiesThroughCopiers) {
    if (owner.kind == Owner::Kind::named && excluded.contains(owner.bundleID))
        return skip(Skip::excluded, owner.bundleID);
    for (const QString& starter : owner.starters)
        if (excluded.contains(starter))
            return skip(Skip::excluded, starter);
    // Not identified: it may be any program's that copies through such copiers, however the catch of
    // what ran it raced with the copier's exit.
    if (owner.kind != Owner::Kind::none && owner.startersUnknown)
        if (const auto cause = untracedCause(excluded, copiesThroughCopiers)) {
            ClipboardSkip untraced = skip(Skip::untraced, owner.bundleID);
            untraced.cause = *cause;
            return untraced;
        }
    return std::nullopt;
}

std::optional<QString> ClipboardPasteboard::untracedCause(const QSet<QString>& excluded,
                                                          const CopyingTest& copiesThroughCopiers) {
    if (!copiesThroughCopiers)
        return std::nullopt;
    QStringList ids(excluded.cbegin(), excluded.cend());
    std::sort(ids.begin(), ids.end());
    for (const QString& id : ids)
        if (copiesThroughCopiers(id))
            return id;
    return std::nullopt;
}

bool ClipboardPasteboard::copiesThroughCopiers(const platform::ApplicationIdentity& identity, const QString& bundleID) {
    const bool executableName = bundleID.startsWith(QLatin1String("local."));
    const std::optional<bool> answer = identity.copiesThroughCopiers(executableName ? bundleID.mid(6) : bundleID);
    return answer.value_or(executableName);
}

ClipboardForeground ClipboardPasteboard::attribution(const std::optional<ClipboardForeground>& front, const Owner& owner) {
    // The application that made the copy, whichever is in front (a copier run from a shell while a
    // terminal has the focus is the copier's): a "Never remember from" made from the label leaves
    // out the program that copied.
    if (owner.kind == Owner::Kind::named)
        return ClipboardForeground{owner.bundleID, owner.bundleID, owner.pid};
    if (front && ClipboardText::isValidBundleIdentifier(front->bundleID))
        return *front;
    return unknownApplication();
}

QString ClipboardPasteboard::nameOf(const QString& bundleID) const {
    if (m_name)
        if (const auto name = m_name(bundleID); name && !name->isEmpty())
            return *name;
    return bundleID.startsWith(QLatin1String("local.")) ? bundleID.mid(6) : bundleID;
}

QFuture<ClipboardReading::ReadResult> ClipboardPasteboard::read(qint64 expectedChangeCount,
                                                                const ClipboardPreferences& preferences) {
    const auto ready = [](ReadResult result) { return QtFuture::makeReadyFuture(std::move(result)); };
    if (!preferences.isValid())
        return ready(std::unexpected(ClipboardError::of(Kind::settings)));
    if (m_board.changeCount() != expectedChangeCount)
        return ready(std::unexpected(ClipboardError::of(Kind::changed)));
    const QUuid focus = m_focusRevision;

    // Who copied is asked off the main thread with the contents (it may read /proc and ask the X
    // server): a copy made in an excluded application stays out even when another application is in
    // front by the time it is read, and its contents are never fetched.
    //
    // The work starts before the application in front is asked here, which takes round trips to the X
    // server: the pool thread's wait for a processor and the owner's identity pass while the main
    // thread asks, rather than after it. The answer is handed over before this returns, so the work
    // waits for it no longer than the question takes, and fetches the contents only after it.
    struct Pooled {
        Owner owner;
        ClipboardForeground front;
        Result read;
        // Nothing took the clipboard before the last answer came: every answer is this copy's owner's.
        bool whole = false;
    };
    auto frontAnswer = std::make_shared<std::promise<std::optional<ClipboardForeground>>>();
    std::shared_future<std::optional<ClipboardForeground>> frontNow = frontAnswer->get_future().share();
    platform::Pasteboard* board = &m_board;
    QFuture<Pooled> work = QtConcurrent::run([board, identify = m_identify, copying = m_copiesThroughCopiers, frontNow,
                                              preferences, expectedChangeCount]() -> Pooled {
        const Owner owner = identifyOwner(*board, identify);
        const std::optional<ClipboardForeground> inFront = frontNow.get();
        const ClipboardForeground front = attribution(inFront, owner);
        const QSet<QString>& excluded = preferences.excludedBundleIDs;
        if (auto skipped = ownerSkip(owner, excluded, copying))
            return {owner, front, *skipped};
        // An excluded application in front keeps the copy out too, whoever is credited with it.
        if (inFront && excluded.contains(inFront->bundleID))
            return {owner, front, skip(Skip::excluded, inFront->bundleID)};
        if (!ClipboardText::isValidBundleIdentifier(front.bundleID))
            return {owner, front, skip(Skip::unidentified)};
        if (excluded.contains(front.bundleID))
            return {owner, front, skip(Skip::excluded, front.bundleID)};
        Result read = readContents(*board, preferences);
        // Asked after the answers: the clipboard thread that fetched them counts every change it heard
        // of first, and an owner taking the clipboard before a question was put is heard of before the
        // answer to it. An unchanged count means no later owner answered any of them.
        const bool whole = board->changeCount() == expectedChangeCount;
        return {owner, front, std::move(read), whole};
    });
    frontAnswer->set_value(m_foreground ? m_foreground() : std::nullopt);
    return thenQueued(std::move(work),
        QCoreApplication::instance(),
              [this, alive = std::weak_ptr<int>(m_alive), expectedChangeCount, preferences, focus](Pooled pooled) -> ReadResult {
                  if (alive.expired())
                      return std::unexpected(ClipboardError::of(Kind::changed));
                  m_owner = std::pair{expectedChangeCount, pooled.owner};
                  m_readWhole = pooled.whole ? std::optional(expectedChangeCount) : std::nullopt;
                  Result& read = pooled.read;
                  if (!read)
                      return std::unexpected(read.error());
                  if (auto* skipped = std::get_if<ClipboardSkip>(&*read)) {
                      if (!skipped->detail.isEmpty() && (skipped->kind == Skip::excluded || skipped->kind == Skip::untraced))
                          skipped->detail = nameOf(skipped->detail);
                      if (!skipped->cause.isEmpty())
                          skipped->cause = nameOf(skipped->cause);
                      return *skipped;
                  }
                  // An owner credited as the copy's application shows its name, never its identifier.
                  if (pooled.front.name == pooled.front.bundleID)
                      pooled.front.name = nameOf(pooled.front.bundleID);
                  const Contents& contents = std::get<Contents>(*read);
                  const std::optional<QString> owner = pooled.owner.kind == Owner::Kind::named
                                                           ? std::optional(pooled.owner.bundleID)
                                                           : std::nullopt;
                  ClipboardContext context{pooled.front.bundleID, pooled.front.name.left(nameLength),
                                           contents.declaredSource ? contents.declaredSource : owner};
                  if (!context.isValid())
                      return skip(Skip::unidentified);
                  if (preferences.excludedBundleIDs.contains(context.frontmostBundleID))
                      return skip(Skip::excluded, nameOf(context.frontmostBundleID));
                  if (context.declaredSource && preferences.excludedBundleIDs.contains(*context.declaredSource))
                      return skip(Skip::excluded, nameOf(*context.declaredSource));
                  ClipboardSnapshot snapshot{expectedChangeCount, context, focus, contents.payload};
                  if (!isCurrent(snapshot, preferences.excludedBundleIDs, true))
                      return std::unexpected(ClipboardError::of(Kind::changed));
                  return snapshot;
              });
}

bool ClipboardPasteboard::isCurrent(const ClipboardSnapshot& snapshot, const QSet<QString>& excludedBundleIDs,
                                    bool askFront) const {
    // A copy read whole from its owner is a copy the user made, even once the next one replaced it (a
    // burst of copies, each copier quitting as the next takes over): it is kept as it was read, by the
    // owner and the front that read found. A copy replaced before its owner's last answer may hold the
    // next owner's contents, and is left to the read of that next copy.
    const bool replaced = m_board.changeCount() != snapshot.changeCount;
    if (replaced ? m_readWhole != snapshot.changeCount : m_focusRevision != snapshot.focusRevision)
        return false;
    // The owner as the read found it for this change; without that read nothing is known to be current.
    if (!m_owner || m_owner->first != snapshot.changeCount)
        return false;
    const Owner& owner = m_owner->second;
    if (ownerSkip(owner, excludedBundleIDs, m_copiesThroughCopiers))
        return false;
    if (askFront && !replaced) {
        const std::optional<ClipboardForeground> inFront = m_foreground ? m_foreground() : std::nullopt;
        if (attribution(inFront, owner).bundleID != snapshot.context.frontmostBundleID
            || (inFront && excludedBundleIDs.contains(inFront->bundleID)))
            return false;
    }
    if (!snapshot.context.isValid() || excludedBundleIDs.contains(snapshot.context.frontmostBundleID))
        return false;
    return !snapshot.context.declaredSource || !excludedBundleIDs.contains(*snapshot.context.declaredSource);
}

bool ClipboardPasteboard::announceChanges(std::function<void()> changed) {
    m_changeWatch = m_board.watchChanges(std::move(changed));
    return m_changeWatch != nullptr;
}

ClipboardForeground ClipboardPasteboard::unknownApplication() {
    return ClipboardForeground{QString::fromLatin1(unknownApplicationID), QStringLiteral("Unknown Application"), 0};
}

} // namespace talvorn
