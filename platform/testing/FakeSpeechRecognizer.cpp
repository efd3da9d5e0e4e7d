#include "platform/testing/FakeSpeechRecognizer.h"

namespace talvorn::platform {

class FakeSpeechRecognizer::FakeDecoder final : public SpeechDecoder {
public:
    explicit FakeDecoder(FakeSpeechRecognizer& owner)
        : m_owner(owner) {}
    std::expected<void, PlatformError> start() override {
        m_fed = 0;
        m_running = true;
        return {};
    }
    void feed(const qint16*, qsizetype count) override {
        m_fed += count;
        std::lock_guard guard(m_owner.m_mutex);
        m_owner.m_fed += count;
    }
    QString partial() override { return heard(); }
    QString finish() override {
        m_running = false;
        return heard();
    }

private:
    QString heard() const {
        std::lock_guard guard(m_owner.m_mutex);
        const QStringList words = m_owner.m_text.split(QLatin1Char(' '), Qt::SkipEmptyParts);
        const qsizetype count = m_owner.m_samplesPerWord > 0 ? m_fed / m_owner.m_samplesPerWord : words.size();
        return words.mid(0, std::min<qsizetype>(count, words.size())).join(QLatin1Char(' '));
    }
    FakeSpeechRecognizer& m_owner;
    qsizetype m_fed = 0;
    bool m_running = false;
};

QStringList FakeSpeechRecognizer::locales() const {
    std::lock_guard guard(m_mutex);
    return m_locales;
}

std::expected<std::unique_ptr<SpeechDecoder>, PlatformError> FakeSpeechRecognizer::decoder(const QString& locale) {
    std::lock_guard guard(m_mutex);
    bool known = false;
    for (const QString& candidate : m_locales)
        known = known || candidate.section(QLatin1Char('-'), 0, 0).compare(locale.section(QLatin1Char('-'), 0, 0), Qt::CaseInsensitive) == 0;
    if (!known)
        return std::unexpected(PlatformError{QStringLiteral("No speech model for %1 is installed.").arg(locale)});
    ++m_made;
    return std::make_unique<FakeDecoder>(*this);
}

void FakeSpeechRecognizer::setLocales(QStringList locales) {
    std::lock_guard guard(m_mutex);
    m_locales = std::move(locales);
}

void FakeSpeechRecognizer::setTranscript(QString text, qsizetype samplesPerWord) {
    std::lock_guard guard(m_mutex);
    m_text = std::move(text);
    m_samplesPerWord = samplesPerWord;
}

qsizetype FakeSpeechRecognizer::samplesFed() const {
    std::lock_guard guard(m_mutex);
    return m_fed;
}

int FakeSpeechRecognizer::decodersMade() const {
    std::lock_guard guard(m_mutex);
    return m_made;
}

} // namespace talvorn::platform
