#include "platform/audio/AudioSystemPulseConnection.h"

namespace talvorn::platform {

AudioSystemPulse::AudioSystemPulse(QString applicationName, QString server)
    : m_connection(std::make_shared<Connection>()) {
    m_connection->applicationName = std::move(applicationName);
    m_connection->server = server.toUtf8();
}

AudioSystemPulse::~AudioSystemPulse() = default;

QString AudioSystemPulse::unsupportedReason() const {
    const auto& functions = pulseFunctions();
    return functions ? QString() : functions.error().message;
}
} // namespace talvorn::platform
