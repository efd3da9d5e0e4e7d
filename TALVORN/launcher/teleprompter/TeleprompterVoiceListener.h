#pragma once

#include "TALVORN/launcher/teleprompter/TeleprompterListener.h"

#include <QMetaObject>
#include <QObject>
#include <QPointer>
#include <memory>

namespace talvorn {

class SpeechListening;

// The voice listener on dictation's engine, which the shell hands in: the default microphone,
// recognised on this computer in dictation's language (only the installed models' languages are
// offered), the last six words of every new transcription handed on. Nothing heard is kept.
class TeleprompterVoiceListener final : public QObject, public TeleprompterListener {
    Q_OBJECT

public:
    // `locales` are the installed models' languages; `systemLocale` stands in when dictation has none.
    TeleprompterVoiceListener(std::shared_ptr<SpeechListening> speech, QStringList locales, QString systemLocale);
    ~TeleprompterVoiceListener() override;

    void start(std::function<void(std::optional<QString> failure)> done) override;
    void stop() override;

    // The language to listen in: dictation's, else the system's; none when no model speaks it.
    static std::optional<QString> chosenLocale(const std::optional<QString>& dictationLanguage,
                                               const QString& systemLocale, const QStringList& locales);

private:
    void begin();

    std::shared_ptr<SpeechListening> m_speech;
    QStringList m_locales;
    QString m_systemLocale;
    QString m_locale;
    quint64 m_session = 0;
    bool m_stopped = false;
    QList<QMetaObject::Connection> m_connections;
};

} // namespace talvorn
