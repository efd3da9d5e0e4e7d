/*
 * Keeps the tour's progress in memory and in the defaults, and decides whether the tour may open
 * by itself. The constructor reads the stored record once; after that save() is the one way to
 * change it, writing the defaults first, then the copy in memory, then sending the signals. The
 * marks for the automatic opening live in memory and end with the process.
 */
#include "TALVORN/maintenance/onboarding/OnboardingController.h"

#include "platform/defaults/Defaults.h"

#include <QJsonDocument>
#include <QJsonObject>

namespace talvorn {

namespace {

const QString versionKey = QStringLiteral("version");
const QString seenKey = QStringLiteral("seen");
const QString finishedKey = QStringLiteral("finished");

} // namespace

QByteArray OnboardingController::Progress::encoded() const {
    QJsonObject object;
    object.insert(versionKey, version);
    object.insert(seenKey, seen);
    object.insert(finishedKey, finished);
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

std::optional<OnboardingController::Progress> OnboardingController::Progress::decode(const QByteArray& data) {
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(data, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return std::nullopt;
    const QJsonObject object = document.object();
    const QJsonValue version = object.value(versionKey);
    const QJsonValue seen = object.value(seenKey);
    const QJsonValue finished = object.value(finishedKey);
    // A missing key gives an undefined value, which fails these checks as a wrong type does.
    if (!version.isDouble() || !seen.isBool() || !finished.isBool())
        return std::nullopt;
    // An integer: 2.5 or 1e300 is no version.
    const double number = version.toDouble();
    if (number != double(qint64(number)) || number < -1e9 || number > 1e9)
        return std::nullopt;
    return Progress{int(number), seen.toBool(), finished.toBool()};
}

OnboardingController::OnboardingController(std::shared_ptr<platform::Defaults> defaults, QObject* parent)
    : QObject(parent)
    , m_defaults(std::move(defaults)) {
    const std::optional<QByteArray> stored = m_defaults ? m_defaults->data(progressKey) : std::nullopt;
    // If any check fails, m_progress keeps its defaults: version 2, neither seen nor finished.
    if (stored && stored->size() <= largestStoredRecord) {
        // decode() accepts other whole version numbers; isValid() is what turns them away.
        if (const auto decoded = Progress::decode(*stored); decoded && decoded->isValid())
            m_progress = *decoded;
    }
}

void OnboardingController::save(const Progress& progress) {
    // Without defaults nothing changes, not even the copy in memory.
    if (!progress.isValid() || progress == m_progress || !m_defaults)
        return;
    m_defaults->setValue(progressKey, progress.encoded());
    const Progress before = m_progress;
    // Set before the signals, so that a receiver reading progress() finds the new record.
    m_progress = progress;
    if (before.seen != progress.seen)
        emit seenChanged();
    if (before.finished != progress.finished)
        emit finishedChanged();
}

bool OnboardingController::takeAutomaticOpening() {
    if (m_suppressed || m_progress.finished || m_requested)
        return false;
    m_requested = true;
    return true;
}

} // namespace talvorn
