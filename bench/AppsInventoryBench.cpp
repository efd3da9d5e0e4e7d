// Installed Apps at its sizes: a scan of 2,000 entries against a package database of 3,000 packages,
// and the Homebrew catalogue's index built from a 64 MiB document, with the memory it takes.
#include "TALVORN/apps/inventory/AppInventoryReader.h"
#include "TALVORN/apps/inventory/CaskCatalog.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include <sys/resource.h>

namespace {

using namespace talvorn;

// Lays out a package database and desktop entries under a temporary root and times
// AppInventoryReader on them, then times CaskCatalog on a JSON document held in memory. The files
// must all be written before the scan loop starts, and they are joined by number: entry 7 is owned
// by package7. The write helper makes the parent folders from the path up to its last slash; a
// file that cannot be opened is left out, and the scan loop's check on the result is what shows
// missing entries.
void write(const QString& path, const QByteArray& bytes) {
    QDir().mkpath(path.section(QLatin1Char('/'), 0, -2));
    QFile file(path);
    if (file.open(QIODevice::WriteOnly))
        file.write(bytes);
}

long peakKilobytes() {
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    // KiB on Linux, and a high-water mark: it stays up after memory is freed.
    return usage.ru_maxrss;
}

void scanTwoThousandEntries(benchmark::State& state) {
    QTemporaryDir root;
    AppInventoryReader::System system;
    // The folders below are named as seen from inside this root, so /usr/share is found at
    // root/usr/share.
    system.root = root.path();
    system.home = QStringLiteral("/home/u");
    system.dataHome = QStringLiteral("/home/u/.local/share");
    system.dataDirs = {QStringLiteral("/usr/share")};
    QByteArray status;
    for (int package = 0; package < 3000; ++package) {
        const QByteArray name = "package" + QByteArray::number(package);
        // The leading space continues the description, and the empty line ends the package's
        // stanza.
        status += "Package: " + name + "\nStatus: install ok installed\nVersion: 1." + QByteArray::number(package) +
                  "-1\nDescription: a package\n long description line\n\n";
        // Only the first 2,000 packages own a desktop entry; the other 1,000 are in the status
        // file alone, as packages the scan has to get past.
        if (package < 2000)
            write(root.path() + "/var/lib/dpkg/info/" + QString::fromLatin1(name) + ".list",
                  "/usr/share/applications/org.example.App" + QByteArray::number(package) + ".desktop\n/usr/bin/" + name + "\n");
    }
    write(root.path() + "/var/lib/dpkg/status", status);
    for (int entry = 0; entry < 2000; ++entry)
        write(root.path() + QStringLiteral("/usr/share/applications/org.example.App%1.desktop").arg(entry),
              "[Desktop Entry]\nType=Application\nName=App " + QByteArray::number(entry) +
                  "\nName[de]=Programm\nExec=/usr/bin/app %U\nIcon=app\nCategories=Utility;\n");
    AppInventoryReader reader(system);
    // Stays false, so each scan runs to its end.
    const std::atomic<bool> cancelled{false};
    for (auto _ : state) {
        const auto snapshot = reader.scan(AppInventoryReader::applicationFolders(system), cancelled);
        // The size is tested before first(), which needs a list that is not empty.
        if (!snapshot || snapshot->apps.size() != 2000 || snapshot->apps.first().package.isEmpty())
            state.SkipWithError("the scan did not read 2,000 packaged entries");
        benchmark::DoNotOptimize(snapshot);
    }
}
BENCHMARK(scanTwoThousandEntries)->Unit(benchmark::kMillisecond);

// About 64 MiB of casks in the catalogue's form.
QByteArray catalogue() {
    QByteArray document = "[";
    const QByteArray padding(1400, 'd');
    // Stops 4096 bytes short because the last cask is added after the test. A cask is under 2,000
    // bytes, so the closed document stays below 64 MiB.
    for (int cask = 0; document.size() < 64 * 1024 * 1024 - 4096; ++cask) {
        const QByteArray n = QByteArray::number(cask);
        // Every cask but number 0 is preceded by a comma, which keeps the array valid JSON.
        if (cask)
            document += ',';
        document += R"({"token":"app-)" + n + R"(","version":"1.)" + n + R"(,100","homepage":"https://example.org/)" + n +
                    R"(","desc":")" + padding + R"(","artifacts":[{"app":["App )" + n + R"(.app"]},{"uninstall":[{"quit":"org.example.app)" + n +
                    R"("}]},{"zap":[{"trash":["~/Library/Preferences/org.example.app)" + n +
                    R"(.plist","~/Library/Caches/org.example.app)" + n + R"("]}]}],"depends_on":{"macos":{">=":["12"]}}})";
    }
    return document + "]";
}

void indexTheCatalogue(benchmark::State& state) {
    const QByteArray document = catalogue();
    // Taken once the document exists, so the growth leaves the document out. Only memory above the
    // highest mark so far shows; what fits beneath it adds nothing.
    const long before = peakKilobytes();
    qsizetype names = 0;
    for (auto _ : state) {
        const auto index = CaskCatalog::index(document);
        if (!index)
            state.SkipWithError("the catalogue gave no index");
        else
            names = index->size();
        benchmark::DoNotOptimize(index);
    }
    state.counters["casks"] = static_cast<double>(names);
    state.counters["document_MiB"] = static_cast<double>(document.size()) / (1024.0 * 1024.0);
    state.counters["peak_growth_MiB"] = static_cast<double>(peakKilobytes() - before) / 1024.0;
}
BENCHMARK(indexTheCatalogue)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

BENCHMARK_MAIN();
