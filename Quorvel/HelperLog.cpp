/*
 * Hands each message to the injected sink, or without one writes it to stderr and flushes at once.
 */
#include "Quorvel/HelperLog.h"

#include <cstdio>

namespace quorvel {

HelperLog::HelperLog(Sink sink)
    : m_sink(std::move(sink)) {}

void HelperLog::write(Level level, const QString& category, const QString& message) const {
    if (m_sink) {
        m_sink(level, category, message);
        return;
    }
    // Category and message are filled in together, so a percent sign followed by a digit in the
    // category is not taken for a placeholder.
    const QByteArray line = QStringLiteral("<%1>%2: %3\n").arg(int(level)).arg(category, message).toUtf8();
    std::fwrite(line.constData(), 1, size_t(line.size()), stderr);
    std::fflush(stderr);
}

} // namespace quorvel
