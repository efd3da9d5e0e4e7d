// PocketSphinx's real-time factor on this computer, the way dictation and file transcription use it:
// the installed US English model (not a test grammar), sound fed in pieces of 1,024 samples, and a file
// read from disk through the dictation file reader. The counter "rtf" is the time spent over the length
// of the sound: below 1, the text keeps up with the speaker; the file case is what the user waits on
// after choosing a file on the dictation page.
#include "TALVORN/capture/dictation/DictationFileTranscriber.h"
#include "platform/speech/SpeechRecognizerPocketSphinx.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <benchmark/benchmark.h>
#include <chrono>
#include <vector>

namespace {

using namespace talvorn;

const QString librivox = QStringLiteral("/usr/share/pocketsphinx/test/data/librivox");

// The read-speech utterances of pocketsphinx-testdata, 16 kHz mono WAV files.
QStringList utterances() {
    return QDir(librivox).entryList({QStringLiteral("*.wav")}, QDir::Files, QDir::Name);
}

platform::SpeechRecognizerPocketSphinx& recognizer() {
    static platform::SpeechRecognizerPocketSphinx speech;
    return speech;
}

// Samples of one WAV, its 44-byte header left out.
std::vector<qint16> samplesOf(const QString& name) {
    QFile file(QDir(librivox).filePath(name));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const QByteArray bytes = file.readAll().mid(44);
    std::vector<qint16> samples(size_t(bytes.size() / 2));
    std::memcpy(samples.data(), bytes.constData(), samples.size() * 2);
    return samples;
}

void BM_LiveDecodeRealTimeFactor(benchmark::State& state) {
    const QStringList names = utterances();
    auto decoder = recognizer().decoder(QStringLiteral("en-US"));
    if (names.isEmpty() || !decoder) {
        state.SkipWithError("pocketsphinx-en-us and pocketsphinx-testdata are needed.");
        return;
    }
    std::vector<std::vector<qint16>> sounds;
    double seconds = 0;
    for (const QString& name : names) {
        sounds.push_back(samplesOf(name));
        seconds += double(sounds.back().size()) / 16000;
    }
    double spent = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        for (const auto& sound : sounds) {
            static_cast<void>((*decoder)->start());
            for (size_t at = 0; at < sound.size(); at += 1024) {
                (*decoder)->feed(sound.data() + at, qsizetype(std::min<size_t>(1024, sound.size() - at)));
                benchmark::DoNotOptimize((*decoder)->partial());
            }
            benchmark::DoNotOptimize((*decoder)->finish());
        }
        spent += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
    state.counters["sound_s"] = seconds;
    state.counters["rtf"] = spent / double(state.iterations()) / seconds;
}

void BM_FileTranscriptionRealTimeFactor(benchmark::State& state) {
    const QStringList names = utterances();
    if (names.isEmpty() || !recognizer().unsupportedReason().isEmpty()) {
        state.SkipWithError("pocketsphinx-en-us and pocketsphinx-testdata are needed.");
        return;
    }
    const QString path = QDir(librivox).filePath(names.first());
    const double seconds = double(samplesOf(names.first()).size()) / 16000;
    double spent = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        const auto text = DictationFileTranscriber::transcribe(path, {}, QStringLiteral("en-US"), recognizer());
        spent += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        if (!text)
            state.SkipWithError(text.error().description().toUtf8().constData());
        benchmark::DoNotOptimize(text);
    }
    state.counters["sound_s"] = seconds;
    state.counters["rtf"] = spent / double(state.iterations()) / seconds;
}

BENCHMARK(BM_LiveDecodeRealTimeFactor)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(BM_FileTranscriptionRealTimeFactor)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

int main(int argc, char** argv) {
    QCoreApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
