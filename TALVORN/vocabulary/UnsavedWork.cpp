/*
 * Tracks which stores still have unsaved changes and why, and drives the attempts to save them or
 * set them aside. Registered sources supply the callbacks and the order; the waiting list is kept
 * separately and changes through report alone, so a retry removes an entry by having its store
 * report success. The changed signal follows real changes to the waiting list or the notices. The
 * rest turns these entries into the sentences users read.
 */
#include "TALVORN/vocabulary/UnsavedWork.h"

#include <QDir>
#include <QSaveFile>
#include <algorithm>
#include <memory>

namespace talvorn {

UnsavedWork::UnsavedWork(QObject* parent)
    : QObject(parent) {}

UnsavedWork::~UnsavedWork() = default;

// A replacement keeps the old position, and so its place in waiting(). Nothing is emitted, and an
// entry already waiting keeps the label it was given when reported.
void UnsavedWork::add(Source source) {
    for (Source& known : m_sources) {
        if (known.id == source.id) {
            known = std::move(source);
            return;
        }
    }
    m_sources.append(std::move(source));
}

void UnsavedWork::report(const QString& id, std::optional<QString> reason) {
    const auto it = std::find_if(m_waiting.begin(), m_waiting.end(), [&](const Waiting& w) { return w.id == id; });
    if (!reason) {
        if (it == m_waiting.end())
            return;
        m_waiting.erase(it);
        emit changed();
        return;
    }
    // Repeating the same reason emits nothing, so a store may report after every failed write
    // without making listeners refresh.
    if (it != m_waiting.end()) {
        if (it->reason == *reason)
            return;
        it->reason = *reason;
        emit changed();
        return;
    }
    // The label is copied when the entry is created; an id that is not registered yet serves as
    // its own label.
    QString what = id;
    for (const Source& source : m_sources)
        if (source.id == id)
            what = source.what;
    m_waiting.append({id, what, *reason});
    emit changed();
}

QList<UnsavedWork::Waiting> UnsavedWork::waiting() const {
    QList<Waiting> ordered;
    // Registration order comes first, then unregistered ids in the order they reported. With A and
    // B added, and reports from B, X, A, the result is A, B, X.
    for (const Source& source : m_sources)
        if (const auto w = waitingFor(source.id))
            ordered.append(*w);
    // A store that reported before it was added still counts.
    for (const Waiting& w : m_waiting)
        if (!ordered.contains(w))
            ordered.append(w);
    return ordered;
}

std::optional<UnsavedWork::Waiting> UnsavedWork::waitingFor(const QString& id) const {
    for (const Waiting& w : m_waiting)
        if (w.id == id)
            return w;
    return std::nullopt;
}

// The callback runs even when there is nothing to try: an unknown id, a source without retry, or a
// store that is not waiting ends at once.
void UnsavedWork::retry(const QString& id, std::function<void()> done) {
    for (const Source& source : m_sources) {
        if (source.id == id && source.retry && waitingFor(id)) {
            // An empty callback is replaced by one that does nothing, because a source may call it
            // without testing it, as retryUntilIdle does for a store that is gone.
            source.retry(done ? std::move(done) : [] {});
            return;
        }
    }
    if (done)
        done();
}

void UnsavedWork::retryAll(std::function<void()> done) {
    // Counted down as each attempt ends, whichever order they end in.
    auto left = std::make_shared<int>(1);
    // The count starts at 1 to stand for the loop itself. With two synchronous stores it goes 1,
    // 2, 1, 2, 1, and the final call brings it to 0 and runs done once; without that extra 1, the
    // first store would finish everything early. Each source must therefore call back exactly
    // once.
    auto one = [left, done = std::move(done)] {
        if (--*left == 0 && done)
            done();
    };
    // waiting() returns a copy, so a store that reports success during its retry can change the
    // member list without disturbing this loop.
    for (const Waiting& w : waiting()) {
        ++*left;
        retry(w.id, one);
    }
    one();
}

// A store counts as lost when its callback answers false, when it has none, or when it was never
// registered. Entries stay in the waiting list either way.
QList<UnsavedWork::Waiting> UnsavedWork::keepAside(const QString& folder) {
    QList<Waiting> lost;
    QDir().mkpath(folder);
    for (const Waiting& w : waiting()) {
        bool kept = false;
        for (const Source& source : m_sources)
            if (source.id == w.id && source.keepAside)
                kept = source.keepAside(folder);
        if (!kept)
            lost.append(w);
    }
    return lost;
}

QString UnsavedWork::causeSentence(const QString& cause) {
    // Handled first because at(0) below needs at least one character.
    if (cause.isEmpty())
        return QStringLiteral("The disk refused the write.");
    QString sentence = cause.at(0).toUpper() + cause.mid(1);
    if (!sentence.endsWith(u'.'))
        sentence += u'.';
    return sentence;
}

bool UnsavedWork::keepFile(const QString& folder, const QString& name, const QByteArray& bytes) {
    QSaveFile file(QDir(folder).filePath(name));
    if (!file.open(QIODevice::WriteOnly))
        return false;
    // Set before the first byte is written, so the contents are never on disk under wider
    // permissions.
    file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    // QSaveFile commits an empty file when the disk took none of the bytes: checked first.
    if (file.write(bytes) != bytes.size() || !file.flush()) {
        file.cancelWriting();
        return false;
    }
    return file.commit();
}

QString UnsavedWork::notSavedSentence(const Waiting& waiting) {
    // Both values go in through one arg call, so a "%1" inside a reason is not taken for a
    // placeholder. The reason must end its own sentence, since more text follows it.
    return QStringLiteral("Your latest %1 are not saved yet: %2 They stay in effect, and TALVORN saves them as "
                          "soon as it can.")
        .arg(waiting.what, waiting.reason);
}

QString UnsavedWork::quitText(const QList<Waiting>& waiting) {
    QStringList paragraphs;
    for (const Waiting& w : waiting)
        paragraphs.append(QStringLiteral("Your latest %1 are not saved: %2").arg(w.what, w.reason));
    paragraphs.append(QStringLiteral("TALVORN tried once more as you quit. Free some space or fix the folder, then "
                                     "choose Try Again; or keep running, and nothing is lost."));
    return paragraphs.join(QStringLiteral("\n\n"));
}

QString UnsavedWork::shortLine(const QList<Waiting>& waiting) {
    QStringList what;
    for (const Waiting& w : waiting)
        what.append(w.what);
    return QStringLiteral("Not saved yet: %1").arg(what.join(QStringLiteral(", ")));
}

QString UnsavedWork::appliedSentence(const QString& what, int count) {
    // Successive arg calls fill the lowest number left, so the count has to come before the label.
    return QStringLiteral("TALVORN had to end last time before it could save %1 of your %2, so it kept them aside; "
                          "they are in effect again now.")
        .arg(count)
        .arg(what);
}

QString UnsavedWork::appliedSentence(const QString& what) {
    return QStringLiteral("TALVORN had to end last time before it could save your latest %1, so it kept them aside; "
                          "they are saved again now.")
        .arg(what);
}

// An identical notice is kept once until dismissed.
void UnsavedWork::tell(const QString& notice) {
    if (m_notices.contains(notice))
        return;
    m_notices.append(notice);
    emit changed();
}

void UnsavedWork::dismissNotices() {
    if (m_notices.isEmpty())
        return;
    m_notices.clear();
    emit changed();
}

} // namespace talvorn
