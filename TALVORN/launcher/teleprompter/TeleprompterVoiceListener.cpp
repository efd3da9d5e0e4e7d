#include "TALVORN/launcher/teleprompter/TeleprompterVoiceListener.h"

#include "TALVORN/capture/dictation/DictationPreferences.h"
#include "TALVORN/capture/dictation/DictationSpeechEngine.h"
#include "TALVORN/launcher/teleprompter/TeleprompterWords.h"
#include "platform/defaults/Defaults.h"

#include <QTimer>
#include <atomic>

namespace talvorn {

namespace {

// Sessions of the shared engine are told apart by number; the teleprompter's count from high up so
// they never meet dictation's.
quint64 nextSession() {
    static std::atomic<quint64> next{quint64(1) << 62};
    return ++next;
}

} // namespace

TeleprompterVoiceListener::TeleprompterVoiceListener(std::shared_ptr<DictationSpeechEngine> engine,
                                                     platform::Defaults& defaults, QStringList locales,
                                                     QString systemLocale)
    : m_engine(std::move(engine)), m_defaults(defaults), m_locales(std::move(locales)),
      m_systemLocale(std::move(systemLocale)) {}

TeleprompterVoiceListener::~TeleprompterVoiceListener() {
    stop();
}

std::optional<QString> TeleprompterVoiceListener::chosenLocale(const std::optional<QString>& dictationLanguage,
                                                               const QString& systemLocale,
                                                               const QStringList& locales) {
    const QString wanted = dictationLanguage && !dictationLanguage->isEmpty() ? *dictationLanguage : systemLocale;
    const QString language = wanted.section(QLatin1Char('-'), 0, 0).section(QLatin1Char('_'), 0, 0);
    for (const QString& locale : locales) {
        if (locale.compare(QString(wanted).replace(QLatin1Char('_'), QLatin1Char('-')), Qt::CaseInsensitive) == 0)
            return locale;
    }
    // A language without a region of its own matches the model of that language ("en" → "en-US").
    if (!wanted.contains(QLatin1Char('-')) && !wanted.contains(QLatin1Char('_'))) {
        for (const QString& locale : locales) {
            if (locale.section(QLatin1Char('-'), 0, 0).compare(language, Qt::CaseInsensitive) == 0)
                return locale;
        }
    }
    return std::nullopt;
}

void TeleprompterVoiceListener::start(std::function<void(std::optional<QString> failure)> done) {
    std::optional<QString> language;
    if (const auto bytes = m_defaults.data(QStringLiteral("talvorn.dictation.v1"))) {
        if (auto preferences = DictationPreferences::fromJson(*bytes))
            language = preferences->language;
    }
    const std::optional<QString> locale = chosenLocale(language, m_systemLocale, m_locales);
    if (!m_engine || !locale) {
        QTimer::singleShot(0, this, [done] {
            done(QStringLiteral("Speech recognition isn't available for this language right now."));
        });
        return;
    }
    m_locale = *locale;
    m_connections.append(connect(m_engine.get(), &DictationSpeechEngine::partialChanged, this,
                                 [this](quint64 session, const QString& text) {
                                     if (session == m_session && !m_stopped && onWords)
                                         onWords(TeleprompterWords::lastHeard(text));
                                 }));
    m_connections.append(connect(m_engine.get(), &DictationSpeechEngine::finished, this,
                                 [this](quint64 session, const QString& text) {
                                     if (session != m_session || m_stopped)
                                         return;
                                     if (onWords && !text.isEmpty())
                                         onWords(TeleprompterWords::lastHeard(text));
                                     // Listening goes on without end: a finished utterance opens the next.
                                     begin();
                                 }));
    m_session = nextSession();
    QPointer<TeleprompterVoiceListener> guard(this);
    m_engine->start(
        m_session, m_locale, nullptr,
        [guard, done](std::optional<QString> failure) {
            if (!guard || guard->m_stopped) {
                done(std::nullopt);
                return;
            }
            done(failure);
        },
        vocabulary);
}

void TeleprompterVoiceListener::begin() {
    if (m_stopped)
        return;
    m_session = nextSession();
    m_engine->start(m_session, m_locale, nullptr, [](std::optional<QString>) {}, vocabulary);
}

void TeleprompterVoiceListener::stop() {
    if (m_stopped)
        return;
    m_stopped = true;
    for (const QMetaObject::Connection& c : m_connections)
        disconnect(c);
    m_connections.clear();
    if (m_engine && m_session)
        m_engine->cancel(m_session);
}

} // namespace talvorn
