// A writer for the crash tests, killed by its parent or by itself at a named step.
//   writer step <folder> <step name> <save|recovery|image|legacy>
//   writer soak <folder>          commits generation after generation, printing each committed one
#include "TALVORN/clipboard/store/ClipboardFileStore.h"
#include "tests/clipboard/store/ClipboardCrashContent.h"

#include <csignal>
#include <cstdio>
#include <cstring>

using namespace talvorn;
using namespace talvorn::testing;

namespace {

// The names match those of the test's own store, so both processes work on the same library.
ClipboardFileStore makeStore(const char* folder)
{
    return ClipboardFileStore(QString::fromLocal8Bit(folder), QStringLiteral("library-v2.json"),
                              QStringLiteral("library-v1.json"), QStringLiteral("images"));
}

// Exit code 1 marks a store error; the parent test shows the stderr text when a writer ends by
// itself.
int fail(const ClipboardError& error)
{
    std::fprintf(stderr, "writer: %s\n", error.message.toLocal8Bit().constData());
    return 1;
}

// Tries one operation on top of what the folder holds and dies inside it at the named step. If the
// operation never reaches that step, the writer exits normally, which the parent can tell from a
// kill.
int step(const char* folder, const char* stepName, const char* operation)
{
    ClipboardFileStore store = makeStore(folder);
    const QString wanted = QString::fromLatin1(stepName);
    // SIGKILL can't be caught, so no destructor or buffered write runs after the step, just as
    // when a process is killed from outside.
    store.setStepHook([wanted](ClipboardFileStore::Step step) {
        if (ClipboardFileStore::stepName(step) == wanted)
            std::raise(SIGKILL);
    });
    const auto loaded = store.load().result();
    if (!loaded)
        return fail(loaded.error());
    // With nothing saved, or content that doesn't parse, the sequence is 0 and the next generation
    // is 1.
    const qint64 sequence = *loaded ? crash::parse((*loaded)->data).value_or(crash::Parsed{}).sequence : 0;
    const ClipboardStoring::Revision revision = *loaded ? ClipboardStoring::Revision((*loaded)->revision) : std::nullopt;
    const QByteArray op(operation);
    std::expected<void, ClipboardError> outcome;
    if (op == "save" || op == "recovery") {
        // A generation that relies on its image writes the image first, as the clipboard does.
        const bool recovery = op == "recovery";
        // `outcome` starts out as success, so a recovery save, which has no image, passes straight
        // on to the commit below.
        if (!recovery)
            outcome = store.writeImage(crash::imageBytes(sequence + 1), crash::imageName(sequence + 1), std::nullopt).result();
        if (outcome) {
            const QByteArray bytes = crash::content(sequence + 1, !recovery);
            const auto saved = recovery ? store.saveKeepingRecoveryCopy(bytes, revision).result()
                                        : store.save(bytes, revision).result();
            if (!saved)
                outcome = std::unexpected(saved.error());
        }
    } else if (op == "image") {
        // An image far ahead of the saved generation: with 12 saved, this writes the image of 1012
        // and leaves the library content alone.
        outcome = store.writeImage(crash::imageBytes(sequence + 1000), crash::imageName(sequence + 1000), std::nullopt).result();
    } else if (op == "legacy") {
        // An operation that matches no branch leaves `outcome` as success and exits with 0.
        outcome = store.retireLegacy(std::nullopt, true).result();
    }
    return outcome ? 0 : fail(outcome.error());
}

// Leaves the loop only on a store error, so a normal exit always means failure. Each turn loads
// again, which gives the save the revision of the previous commit.
int soak(const char* folder)
{
    ClipboardFileStore store = makeStore(folder);
    while (true) {
        const auto loaded = store.load().result();
        if (!loaded)
            return fail(loaded.error());
        const qint64 sequence = *loaded ? crash::parse((*loaded)->data).value_or(crash::Parsed{}).sequence : 0;
        const ClipboardStoring::Revision revision = *loaded ? ClipboardStoring::Revision((*loaded)->revision) : std::nullopt;
        const qint64 next = sequence + 1;
        // Every seventh generation is a recovery-copy save that starts afresh without images.
        const bool recovery = revision && next % 7 == 0;
        if (!recovery) {
            const auto written = store.writeImage(crash::imageBytes(next), crash::imageName(next), std::nullopt).result();
            if (!written)
                return fail(written.error());
        }
        const QByteArray bytes = crash::content(next, !recovery);
        const auto saved = recovery ? store.saveKeepingRecoveryCopy(bytes, revision).result()
                                    : store.save(bytes, revision).result();
        if (!saved)
            return fail(saved.error());
        // Printed after the save and flushed at once, so a number the parent reads is a finished
        // commit. A kill between the save and the flush leaves one commit more than was printed.
        std::printf("%lld\n", static_cast<long long>(next));
        std::fflush(stdout);
    }
}

} // namespace

// Exit codes: 0 for an operation that ran to its end, 1 for a store error, 2 for wrong arguments.
int main(int argc, char** argv)
{
    if (argc == 5 && std::strcmp(argv[1], "step") == 0)
        return step(argv[2], argv[3], argv[4]);
    if (argc == 3 && std::strcmp(argv[1], "soak") == 0)
        return soak(argv[2]);
    std::fprintf(stderr, "usage: writer step <folder> <step> <operation> | writer soak <folder>\n");
    return 2;
}
