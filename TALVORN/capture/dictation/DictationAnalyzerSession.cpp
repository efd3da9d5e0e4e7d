/*
 * Passes one utterance's sound to a borrowed decoder and keeps two strings, the settled text and
 * the current guess, whose join is what gets reported. A session exists only if the decoder began;
 * push() turns a changed partial into a new guess, finish() settles the last text and sends the
 * final report, and cancel() closes the decoder without one. Whichever of those two comes first
 * sets the ended flag, after which further sound and further endings are ignored.
 */
#include "TALVORN/capture/dictation/DictationAnalyzerSession.h"

#include "platform/speech/SpeechRecognizer.h"

namespace talvorn {

namespace {

QString trimSpacesAndTabs(const QString& text) {
    qsizetype begin = 0;
    qsizetype end = text.size();
    const auto blank = [](QChar c) { return c == QLatin1Char(' ') || c == QLatin1Char('\t'); };
    while (begin < end && blank(text.at(begin)))
        ++begin;
    while (end > begin && blank(text.at(end - 1)))
        --end;
    return text.mid(begin, end - begin);
}

} // namespace

QString joinTranscript(const QString& first, const QString& second) {
    const QString a = trimSpacesAndTabs(first);
    const QString b = trimSpacesAndTabs(second);
    if (a.isEmpty())
        return b;
    if (b.isEmpty())
        return a;
    return a + QLatin1Char(' ') + b;
}

DictationAnalyzerSession::DictationAnalyzerSession(platform::SpeechDecoder& decoder, Report report)
    : m_decoder(decoder), m_report(std::move(report)) {}

std::expected<std::unique_ptr<DictationAnalyzerSession>, QString> DictationAnalyzerSession::start(platform::SpeechDecoder& decoder,
                                                                                                  Report report) {
    if (auto began = decoder.start(); !began)
        return std::unexpected(began.error().message);
    // The constructor is private, which std::make_unique could not reach.
    return std::unique_ptr<DictationAnalyzerSession>(new DictationAnalyzerSession(decoder, std::move(report)));
}

void DictationAnalyzerSession::result(const QString& text, bool settled) {
    if (settled) {
        m_settled = joinTranscript(m_settled, text);
        // The settled text replaces the guess it grew from; keeping both would repeat the words in
        // the running text.
        m_guess.clear();
    } else {
        m_guess = text;
    }
    if (m_report)
        m_report(runningText(), false);
}

void DictationAnalyzerSession::push(const qint16* samples, qsizetype count) {
    if (m_ended || count <= 0)
        return;
    m_decoder.feed(samples, count);
    // The decoder's best text so far is a guess until the utterance ends; an unchanged one is no new result.
    const QString guess = m_decoder.partial();
    if (guess != m_guess)
        result(guess, false);
}

void DictationAnalyzerSession::finish() {
    if (m_ended)
        return;
    // Set before any report goes out, so a report that calls back into the session finds it
    // already ended.
    m_ended = true;
    // An utterance the decoder gives up at its end keeps what was last heard of it.
    const QString last = m_decoder.finish();
    // This reports the settled text once as not final; the final report with the same text
    // follows.
    result(last.isEmpty() ? m_guess : last, true);
    if (m_report)
        m_report(runningText(), true);
}

void DictationAnalyzerSession::cancel() {
    if (m_ended)
        return;
    m_ended = true;
    static_cast<void>(m_decoder.finish());
}

} // namespace talvorn
