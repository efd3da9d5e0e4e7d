// The Raycast export reader's costs: its own scrypt beside OpenSSL's EVP_PBE_scrypt on the exports'
// parameters (N 16384, r 8, p 1), which must stay within 1.5 times OpenSSL's time, and opening a
// 100 MB envelope export through the clipboard importer, timed and measured for peak memory in a
// fresh process of its own so that making the fixture counts for nothing.
#include "BenchFailure.h"
#include "TALVORN/clipboard/store/ClipboardImporter.h"
#include "TALVORN/clipboard/importing/RaycastExport.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <openssl/evp.h>
#include <openssl/kdf.h>
#include <spawn.h>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <zlib.h>

extern char** environ;

namespace {

using namespace talvorn;
using Clock = std::chrono::steady_clock;

const QByteArray passphrase("corr3ct horse battery st\xc3\xa4ple");
const QByteArray fixedSalt = QByteArray::fromHex("8f0e3c5a1b2d4e6f708192a3b4c5d6e7");

QByteArray openSSLScrypt(const QByteArray& password, const QByteArray& salt) {
    QByteArray key(RaycastExport::keyLength, Qt::Uninitialized);
    if (EVP_PBE_scrypt(password.constData(), size_t(password.size()), reinterpret_cast<const unsigned char*>(salt.constData()),
                       size_t(salt.size()), RaycastExport::scryptN, RaycastExport::scryptR, RaycastExport::scryptP,
                       64 * 1024 * 1024, reinterpret_cast<unsigned char*>(key.data()), size_t(key.size()))
        != 1)
        bench::endRun("OpenSSL's scrypt failed");
    return key;
}

QByteArray ourScrypt(const QByteArray& password, const QByteArray& salt) {
    const std::optional<QByteArray> key = RaycastExport::scrypt(password, salt, RaycastExport::scryptN, RaycastExport::scryptR,
                                                                RaycastExport::scryptP, RaycastExport::keyLength);
    if (!key)
        bench::endRun("our scrypt refused the exports' parameters");
    return *key;
}

void OurScrypt(benchmark::State& state) {
    for (auto _ : state)
        benchmark::DoNotOptimize(ourScrypt(passphrase, fixedSalt));
}
BENCHMARK(OurScrypt)->Unit(benchmark::kMillisecond);

void OpenSSLScrypt(benchmark::State& state) {
    for (auto _ : state)
        benchmark::DoNotOptimize(openSSLScrypt(passphrase, fixedSalt));
}
BENCHMARK(OpenSSLScrypt)->Unit(benchmark::kMillisecond);

// This thread's processor time: a loaded machine's waits do not count.
Clock::duration threadTime() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return std::chrono::seconds(now.tv_sec) + std::chrono::nanoseconds(now.tv_nsec);
}

// Both in turn in every iteration, each on this thread's processor time, so a loaded machine weighs on
// both alike; the run fails when ours takes more than 1.5 times OpenSSL's time or derives another key.
void ScryptSideBySide(benchmark::State& state) {
    Clock::duration ours{};
    Clock::duration theirs{};
    for (auto _ : state) {
        const auto start = threadTime();
        const QByteArray mine = ourScrypt(passphrase, fixedSalt);
        const auto middle = threadTime();
        const QByteArray reference = openSSLScrypt(passphrase, fixedSalt);
        const auto end = threadTime();
        if (mine != reference)
            bench::endRun("our scrypt derived another key than OpenSSL's");
        ours += middle - start;
        theirs += end - middle;
    }
    const double ratio = std::chrono::duration<double>(ours) / std::chrono::duration<double>(theirs);
    const double n = double(state.iterations());
    state.counters["ours_ms"] = std::chrono::duration<double, std::milli>(ours).count() / n;
    state.counters["openssl_ms"] = std::chrono::duration<double, std::milli>(theirs).count() / n;
    state.counters["ratio"] = ratio;
    if (ratio > 1.5)
        bench::endRun("our scrypt takes more than 1.5 times OpenSSL's time");
}
BENCHMARK(ScryptSideBySide)->Unit(benchmark::kMillisecond)->Iterations(12);

QByteArray gzipped(const QByteArray& plain) {
    z_stream stream{};
    if (deflateInit2(&stream, Z_BEST_SPEED, Z_DEFLATED, MAX_WBITS + 16, 8, Z_DEFAULT_STRATEGY) != Z_OK)
        bench::endRun("zlib cannot deflate");
    QByteArray out(qsizetype(deflateBound(&stream, uLong(plain.size()))) + 64, Qt::Uninitialized);
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(plain.constData()));
    stream.avail_in = uInt(plain.size());
    stream.next_out = reinterpret_cast<Bytef*>(out.data());
    stream.avail_out = uInt(out.size());
    if (deflate(&stream, Z_FINISH) != Z_STREAM_END)
        bench::endRun("zlib did not finish the member");
    out.resize(qsizetype(stream.total_out));
    deflateEnd(&stream);
    return out;
}

// A settings export with a full clipboard history (5,000 records) and other sections that bring the
// decrypted JSON near 85 MB and the file near 100 MB, sealed with AES-256-GCM under OpenSSL's scrypt of the passphrase and
// laid out as an envelope: one gzip member holding the ciphertext in hexadecimal.
QByteArray envelope100MB() {
    QJsonArray records;
    for (int n = 0; n < 5000; ++n) {
        records.append(QJsonObject{
            {QStringLiteral("text"), QStringLiteral("Copy %1: ").arg(n) + QString(900, QChar(u'a' + n % 26))},
            {QStringLiteral("category"), n % 7 == 0 ? QStringLiteral("link") : QStringLiteral("text")},
            {QStringLiteral("createdAt"), QStringLiteral("2025-03-%1T10:%2:00Z").arg(1 + n % 28, 2, 10, QChar(u'0')).arg(n % 60, 2, 10, QChar(u'0'))}});
    }
    QJsonArray snippets;
    for (int n = 0; n < 39'500; ++n) {
        snippets.append(QJsonObject{{QStringLiteral("name"), QStringLiteral("Snippet %1").arg(n)},
                                    {QStringLiteral("keyword"), QStringLiteral(";s%1").arg(n)},
                                    {QStringLiteral("text"), QString(2000, QChar(u'A' + n % 26))}});
    }
    const QByteArray plain = QJsonDocument(QJsonObject{
                                               {QStringLiteral("builtin_package_clipboardHistory"),
                                                QJsonObject{{QStringLiteral("clipboardHistoryRecords"), records}}},
                                               {QStringLiteral("builtin_package_snippets"), QJsonObject{{QStringLiteral("snippets"), snippets}}}})
                                 .toJson(QJsonDocument::Compact);

    const QByteArray iv = QByteArray::fromHex("00112233445566778899aabb");
    const QByteArray key = openSSLScrypt(passphrase, fixedSalt);
    QByteArray ciphertext(plain.size() + 16, Qt::Uninitialized);
    QByteArray tag(16, '\0');
    EVP_CIPHER_CTX* context = EVP_CIPHER_CTX_new();
    int written = 0;
    int last = 0;
    if (!context || EVP_EncryptInit_ex(context, EVP_aes_256_gcm(), nullptr, nullptr, nullptr) != 1
        || EVP_CIPHER_CTX_ctrl(context, EVP_CTRL_GCM_SET_IVLEN, int(iv.size()), nullptr) != 1
        || EVP_EncryptInit_ex(context, nullptr, nullptr, reinterpret_cast<const unsigned char*>(key.constData()),
                              reinterpret_cast<const unsigned char*>(iv.constData()))
               != 1
        || EVP_EncryptUpdate(context, reinterpret_cast<unsigned char*>(ciphertext.data()), &written,
                             reinterpret_cast<const unsigned char*>(plain.constData()), int(plain.size()))
               != 1
        || EVP_EncryptFinal_ex(context, reinterpret_cast<unsigned char*>(ciphertext.data()) + written, &last) != 1
        || EVP_CIPHER_CTX_ctrl(context, EVP_CTRL_GCM_GET_TAG, 16, tag.data()) != 1)
        bench::endRun("the export cannot be sealed");
    EVP_CIPHER_CTX_free(context);
    ciphertext.resize(written + last);
    return gzipped(QByteArray(R"({"data":")") + ciphertext.toHex() + R"(","encryption":{"iv":")" + iv.toHex() + R"(","salt":")"
                   + fixedSalt.toHex() + R"(","authTag":")" + tag.toHex() + R"("}})");
}

// What a fresh process reports back: the opening's seconds (the file's size for the writer).
struct Opening {
    double seconds = 0;
    long records = 0;
    long peakKiB = 0;
    // The child's whole processor time, start-up included.
    double processorSeconds = 0;
};

// Runs this program again with `arguments` and reads its one line of output; its peak resident size
// comes from the kernel's accounting of the child.
Opening runChild(const std::vector<std::string>& arguments) {
    int pipeEnds[2];
    if (::pipe(pipeEnds) != 0)
        bench::endRun("no pipe to the child");
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipeEnds[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, pipeEnds[0]);
    std::vector<char*> argv{const_cast<char*>("/proc/self/exe")};
    for (const std::string& argument : arguments)
        argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    pid_t child = 0;
    char self[4096];
    const ssize_t length = ::readlink("/proc/self/exe", self, sizeof self - 1);
    if (length <= 0)
        bench::endRun("this program's own path is unknown");
    self[length] = '\0';
    if (posix_spawn(&child, self, &actions, nullptr, argv.data(), environ) != 0)
        bench::endRun("the child cannot be started");
    posix_spawn_file_actions_destroy(&actions);
    ::close(pipeEnds[1]);
    std::string output;
    char buffer[256];
    ssize_t got = 0;
    while ((got = ::read(pipeEnds[0], buffer, sizeof buffer)) > 0)
        output.append(buffer, size_t(got));
    ::close(pipeEnds[0]);
    int status = 0;
    rusage usage{};
    if (::wait4(child, &status, 0, &usage) != child || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        bench::endRun("the child failed");
    Opening opening;
    if (std::sscanf(output.c_str(), "%lf %ld", &opening.seconds, &opening.records) != 2)
        bench::endRun("the child said nothing readable");
    opening.peakKiB = usage.ru_maxrss;
    opening.processorSeconds = double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec)
                               + double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
    return opening;
}

void OpenA100MBEnvelopeExport(benchmark::State& state) {
    QTemporaryDir folder;
    const std::string path = QFile::encodeName(folder.filePath(QStringLiteral("Raycast.rayconfig"))).toStdString();
    // Made by a child of its own: a process's peak is inherited by the programs it starts, so this
    // one stays small.
    const Opening written = runChild({"--write-envelope", path});
    // A program started from another begins its peak at its parent's: what a child doing nothing
    // reports is the floor under the opening's figure.
    const Opening idle = runChild({"--idle"});
    long peakKiB = 0;
    long records = 0;
    double processor = 0;
    for (auto _ : state) {
        const Opening opened = runChild({"--open-envelope", path});
        state.SetIterationTime(opened.seconds);
        peakKiB = std::max(peakKiB, opened.peakKiB);
        records = opened.records;
        processor += opened.processorSeconds;
    }
    if (records != 5000)
        bench::endRun("the export's 5,000 clipboard records were not all read");
    state.counters["file_MB"] = written.seconds / 1e6;
    state.counters["peak_MiB"] = double(peakKiB) / 1024;
    state.counters["floor_MiB"] = double(idle.peakKiB) / 1024;
    state.counters["records"] = double(records);
    state.counters["child_cpu_s"] = processor / double(state.iterations());
}
BENCHMARK(OpenA100MBEnvelopeExport)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);

// The child's work: the importer's whole opening of the export chosen with its passphrase.
int openEnvelope(const char* path) {
    const RaycastExport reader;
    const auto start = Clock::now();
    const auto preview = ClipboardImporter::previewRaycastExport(QFile::decodeName(path), QString::fromUtf8(passphrase), reader,
                                                                 800'000'000.0);
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    if (!preview) {
        std::fprintf(stderr, "%s\n", qPrintable(preview.error().message));
        return 1;
    }
    std::printf("%.6f %ld\n", seconds, long(preview->items.size()));
    return 0;
}

int writeEnvelope(const char* path) {
    const QByteArray file = envelope100MB();
    QFile out(QFile::decodeName(path));
    if (!out.open(QIODevice::WriteOnly) || out.write(file) != file.size())
        bench::endRun("the export cannot be written");
    std::printf("%lld 0\n", static_cast<long long>(file.size()));
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    if (argc == 2 && std::strcmp(argv[1], "--idle") == 0) {
        std::printf("0 0\n");
        return 0;
    }
    if (argc == 3 && std::strcmp(argv[1], "--write-envelope") == 0)
        return writeEnvelope(argv[2]);
    if (argc == 3 && std::strcmp(argv[1], "--open-envelope") == 0)
        return openEnvelope(argv[2]);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
