#pragma once

#include <QString>
#include <functional>

namespace quorvel {

// The helper's diagnostic lines: under systemd, stderr lines with a syslog priority prefix reach the
// journal with that priority. The sink is injected so tests can read what was written.
class HelperLog final {
public:
    enum class Level { error = 3, notice = 5 };
    using Sink = std::function<void(Level, const QString& category, const QString& message)>;

    explicit HelperLog(Sink sink = {});

    void write(Level level, const QString& category, const QString& message) const;

private:
    Sink m_sink;
};

} // namespace quorvel
