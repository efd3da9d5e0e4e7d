/*
 * Follows a speaker by passing on the words a shared speech engine hears. start picks a locale,
 * subscribes to the engine's signals and opens a numbered session; each finished utterance opens
 * another under a fresh number. The signals carry a session number, and the handlers drop any that
 * differs from m_session, so dictation on the same engine does not leak in. stop is final for the
 * object, since m_stopped is never reset.
 */
#include "TALVORN/launcher/teleprompter/TeleprompterVoiceListener.h"

#include "TALVORN/launcher/teleprompter/TeleprompterWords.h"
#include "TALVORN/vocabulary/SpeechListening.h"

#include <QTimer>
#include <atomic>

namespace talvorn {

namespace {

// Sessions of the shared engine are told apart by number; the teleprompter's count from high up so
// they never meet dictation's.
quint64 nextSession() {
    // The first number handed out is 2^62 + 1, so a real session is never 0, which m_session uses
    // for "none opened". The increment is atomic, so no two callers get the same number.
    static std::atomic<quint64> next{quint64(1) << 62};
    return ++next;
}

} // namespace

TeleprompterVoiceListener::TeleprompterVoiceListener(std::shared_ptr<SpeechListening> speech, QStringList locales,
                                                     QString systemLocale)
    : m_speech(std::move(speech)), m_locales(std::move(locales)), m_systemLocale(std::move(systemLocale)) {}

TeleprompterVoiceListener::~TeleprompterVoiceListener() {
    stop();
}

std::optional<QString> TeleprompterVoiceListener::chosenLocale(const std::optional<QString>& dictationLanguage,
                                                               const QString& systemLocale,
                                                               const QStringList& locales) {
    const QString wanted = dictationLanguage && !dictationLanguage->isEmpty() ? *dictationLanguage : systemLocale;
    const QString language = wanted.section(QLatin1Char('-'), 0, 0).section(QLatin1Char('_'), 0, 0);
    for (const QString& locale : locales) {
        // Underscores become hyphens first, so "en_us" finds "en-US"; the list's own spelling is
        // returned.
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
    // A wanted "en-GB" with only "en-US" installed ends here: a named region is not swapped for
    // another.
    return std::nullopt;
}

void TeleprompterVoiceListener::start(std::function<void(std::optional<QString> failure)> done) {
    const std::optional<QString> locale =
        m_speech ? chosenLocale(m_speech->dictationLanguage(), m_systemLocale, m_locales) : std::nullopt;
    if (!locale) {
        // Posted rather than called directly, so done runs after start has returned; with this as
        // context the call is dropped if the listener is destroyed first.
        QTimer::singleShot(0, this, [done] {
            done(QStringLiteral("Speech recognition isn't available for this language right now."));
        });
        return;
    }
    m_locale = *locale;
    m_connections.append(connect(m_speech.get(), &SpeechListening::partialChanged, this,
                                 [this](quint64 session, const QString& text) {
                                     if (session == m_session && !m_stopped && onWords)
                                         onWords(TeleprompterWords::lastHeard(text));
                                 }));
    m_connections.append(connect(m_speech.get(), &SpeechListening::finished, this,
                                 [this](quint64 session, const QString& text) {
                                     if (session != m_session || m_stopped)
                                         return;
                                     if (onWords && !text.isEmpty())
                                         onWords(TeleprompterWords::lastHeard(text));
                                     // Listening goes on without end: a finished utterance opens the next.
                                     begin();
                                 }));
    // Stored before the engine starts, so signals raised during that call already match.
    m_session = nextSession();
    QPointer<TeleprompterVoiceListener> guard(this);
    m_speech->start(
        m_session, m_locale,
        [guard, done](std::optional<QString> failure) {
            // The answer may come after the listener was stopped or destroyed; it is then reported
            // as no failure, whatever the engine said.
            if (!guard || guard->m_stopped) {
                done(std::nullopt);
                return;
            }
            done(failure);
        },
        vocabulary);
}

void TeleprompterVoiceListener::begin() {
    // Checked again because onWords, called just before this in the finished handler, may itself
    // have called stop.
    if (m_stopped)
        return;
    m_session = nextSession();
    m_speech->start(m_session, m_locale, [](std::optional<QString>) {}, vocabulary);
}

void TeleprompterVoiceListener::stop() {
    if (m_stopped)
        return;
    // Set before cancelling, so a late answer or signal already sees the listener as stopped.
    m_stopped = true;
    for (const QMetaObject::Connection& c : m_connections)
        disconnect(c);
    m_connections.clear();
    if (m_speech && m_session)
        m_speech->cancel(m_session);
}

} // namespace talvorn
