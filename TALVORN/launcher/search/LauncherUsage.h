#pragma once

#include <QHash>
#include <QList>
#include <QString>
#include <memory>

namespace talvorn::platform {
class Defaults;
}

namespace talvorn {

// How often and how lately the user acted on each launcher row, kept by row id, so that rows used
// often and lately rank higher. Saved whole after every use; main thread only.
class LauncherUsage final {
public:
    static constexpr const char* defaultsKey = "talvorn.launcher.usage.v1";
    static constexpr qsizetype mostRecords = 500;

    // [use count, last use in seconds since 1970] per row id.
    using Records = QHash<QString, QList<double>>;

    // Loads what is stored; a stored value that is not wholly a dictionary of number lists is ignored
    // and the memory starts empty (the value is replaced at the next use).
    explicit LauncherUsage(std::shared_ptr<platform::Defaults> defaults);

    // Counts one more use of the row at `now` (seconds since 1970), keeps the 500 most recently used
    // rows and saves.
    void recordUse(const QString& id, double now);
    // Up to 24 for frequency (0.8 a use) and up to 8 for recency (falling to 0 over eight days); 0 for
    // a row without a well-formed record.
    double usageBoost(const QString& id, double now) const;

    const Records& records() const { return m_records; }

private:
    std::shared_ptr<platform::Defaults> m_defaults;
    Records m_records;
};

} // namespace talvorn
