#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>
#include <optional>
#include <memory>

namespace talvorn::platform {
class Defaults;
}

namespace talvorn {

// How far the user got with the first-run tour, and whether the tour may still open by itself in this
// process. The record lives under one defaults key; what cannot be read there is left as it is and the
// tour starts over as for a new user.
//
// One per process, owned by the application model. Main thread only.
class OnboardingController final : public QObject {
    Q_OBJECT

public:
    static inline const QString progressKey = QStringLiteral("talvorn.onboarding.v2");
    // A stored record longer than this is not read at all.
    static constexpr qsizetype largestStoredRecord = 1024;

    struct Progress {
        int version = 2;
        bool seen = false;
        bool finished = false;

        // The current format, and never finished without having been seen.
        bool isValid() const { return version == 2 && !(finished && !seen); }
        QByteArray encoded() const;
        // Exactly the three keys of their kinds are required; nothing otherwise.
        static std::optional<Progress> decode(const QByteArray& data);

        friend bool operator==(const Progress&, const Progress&) = default;
    };

    explicit OnboardingController(std::shared_ptr<platform::Defaults> defaults, QObject* parent = nullptr);

    const Progress& progress() const { return m_progress; }
    bool seen() const { return m_progress.seen; }
    bool finished() const { return m_progress.finished; }

    // Stores and publishes a valid record that differs from the current one; anything else is ignored.
    void save(const Progress& progress);

    // The tour was opened by itself in this process; set by the main window, never reset.
    bool requested() const { return m_requested; }
    void setRequested() { m_requested = true; }
    // The tour must not open by itself in this process (safe mode); set once at start-up.
    bool suppressed() const { return m_suppressed; }
    void setSuppressed(bool suppressed) { m_suppressed = suppressed; }

    // The main window's content came on screen: whether it should open the tour now. Answering true
    // marks the tour requested, so it opens by itself at most once per process.
    bool takeAutomaticOpening();

signals:
    void seenChanged();
    void finishedChanged();

private:
    std::shared_ptr<platform::Defaults> m_defaults;
    Progress m_progress;
    bool m_requested = false;
    bool m_suppressed = false;
};

} // namespace talvorn
