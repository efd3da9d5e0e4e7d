/*
 * Checks the symbol table, the drawing of symbols and the shapes prepared ahead on worker threads.
 * One group reads the application's sources for symbol names and holds them against the table and
 * the installed SVG files; another draws symbols and judges the pixels through inkOf(). The rest
 * compares prepared shapes with ones drawn on the spot, holds the workers up to time a paint, and
 * runs a separate program that exits with work still queued. Tests that need the icon files skip
 * themselves when the icon folder is absent.
 */
#include "TALVORN/kit/KitSymbols.h"

#include "tests/support/TestSupport.h"

#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QMap>
#include <QProcess>
#include <QRegularExpression>
#include <QSet>
#include <QImage>
#include <QPainter>
#include <array>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using talvorn::KitSymbols;

namespace {

// How many pixels of the image are drawn, and whether every drawn pixel has the colour's hue.
struct Ink {
    int pixels = 0;
    // Stays true when nothing is drawn, so it says something only together with a check on
    // `pixels`.
    bool allTinted = true;
};

Ink inkOf(const QPixmap& pixmap, const QColor& color) {
    // A format without premultiplied alpha, so the colour channels of partly covered pixels can be
    // compared directly.
    const QImage image = pixmap.toImage().convertToFormat(QImage::Format_ARGB32);
    Ink ink;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QColor pixel = image.pixelColor(x, y);
            // Pixels less than half opaque are left out, as the faint edge of a shape is neither
            // solid ink nor a reliable sample of the colour.
            if (pixel.alpha() < 128)
                continue;
            ++ink.pixels;
            if (std::abs(pixel.red() - color.red()) > 8 || std::abs(pixel.green() - color.green()) > 8 ||
                std::abs(pixel.blue() - color.blue()) > 8)
                ink.allTinted = false;
        }
    }
    return ink;
}

// Every dotted lower-case string literal in the application's sources ("battery.75percent"), with the
// file and line of its first use, less the literals that are plainly something else: hosts, reverse-DNS
// application ids, settings keys, file names, shared libraries ("libarchive.so.13") and the few dotted
// identifiers listed here. A new dotted
// identifier fails the check until it is listed, which is the safe way round.
QMap<QString, QString> symbolNamesInSources(const QString& root) {
    // The quotes belong to the pattern, so the whole literal has to be a dotted name:
    // "battery.75percent" matches, while "plus", which has no dot, and "Battery.low", which has a
    // capital, don't.
    static const QRegularExpression literal(QStringLiteral(R"re("([a-z][a-z0-9]*(?:\.[a-z0-9]+)+)")re"));
    static const QStringList otherPrefixes{"org.", "com.", "me.", "io.", "net.", "public.", "talvorn.",
                                           "app.talvorn.", "local.", "user.", "fuse.", "ca."};
    static const QSet<QString> otherEndings{"com", "net", "org", "us", "uk", "de", "be", "link", "watch",
                                            "json", "lock", "service", "png", "jpeg", "tiff", "svg", "au", "ca",
                                            "cz", "es", "fr", "it", "nl", "jp", "db", "alfdb", "zip", "gz", "ext", "si", "wav", "mp3", "xml",
                                            "example", "sh"};
    static const QSet<QString> identifiers{"major.minor.patch", "awake.toggle",     "battery.charged",        "battery.low",
                                           "battery.temperature", "charging.compatibility", "charging.status",
                                           "clipboard.picker", "switcher.primary",       "python3.11",
                                           "note.add",         "todo.add",
                                           "call.incoming",    "app.talvorn",
                                           // Field paths the AI services' replies are read by, and files and
                                           // folders of a home the Uninstaller never touches.
                                           "accounts.0.name", "amount.value", "balance.val", "total.val",
                                           "data.limit", "data.limits", "data.plan.tier", "data.usage",
                                           "environment.d", "mimeapps.list", "x.desktop"};
    // Sorted by name, so failures are reported in the same order however the folders are walked.
    QMap<QString, QString> names;
    QDirIterator files(root, {"*.cpp", "*.h"}, QDir::Files, QDirIterator::Subdirectories);
    while (files.hasNext()) {
        const QString path = files.next();
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            continue;
        int lineNumber = 0;
        while (!file.atEnd()) {
            // Each line is searched by itself, which is enough because the pattern has no room for
            // a line break.
            const QString line = QString::fromUtf8(file.readLine());
            ++lineNumber;
            for (auto match = literal.globalMatch(line); match.hasNext();) {
                const QString name = match.next().captured(1);
                // Four ways out: the whole name is listed, its last part is a known ending
                // ("settings.json" ends in json), it looks like a shared library, or it starts
                // with a known prefix.
                const bool other =
                    identifiers.contains(name) || otherEndings.contains(name.section('.', -1)) ||
                    (name.startsWith(QLatin1String("lib")) && name.contains(QLatin1String(".so."))) ||
                    std::any_of(otherPrefixes.begin(), otherPrefixes.end(),
                                [&](const QString& prefix) { return name.startsWith(prefix); });
                // The first place a name is met is kept, and later uses don't replace it.
                if (!other && !names.contains(name))
                    names.insert(name, QStringLiteral("%1:%2").arg(QDir(root).relativeFilePath(path)).arg(lineNumber));
            }
        }
    }
    return names;
}

} // namespace

// Follows each name from the sources through three steps: the table gives an icon name, the file
// is there, and the drawing is neither blank nor the fallback.
TEST(KitSymbolsTest, EverySymbolTheSourcesNameIsInTheTableAndDrawsItsSvg) {
    if (!QDir(KitSymbols::defaultFolder()).exists())
        GTEST_SKIP() << "bootstrap-icons is not installed (scripts/install-deps installs it).";
    // Only the TALVORN folder is read, so made-up names in the tests, such as no.such.symbol
    // below, aren't taken for symbols in use.
    const QMap<QString, QString> names = symbolNamesInSources(QStringLiteral(TALVORN_SOURCE_ROOT "/TALVORN"));
    // With a wrong path the map would be empty and the loop below would pass without checking
    // anything.
    ASSERT_GT(names.size(), 150) << "the sources were not found under " TALVORN_SOURCE_ROOT;
    const QColor ink(20, 20, 20);
    for (auto it = names.begin(); it != names.end(); ++it) {
        const QString icon = KitSymbols::iconName(it.key());
        EXPECT_FALSE(icon.isEmpty()) << it.key().toStdString() << " (" << it.value().toStdString()
                                     << ") has no entry in the symbol table";
        // The missing entry is already reported, and the file check below would only look for a
        // file called ".svg".
        if (icon.isEmpty())
            continue;
        EXPECT_TRUE(QFile::exists(KitSymbols::defaultFolder() + '/' + icon + ".svg"))
            << it.key().toStdString() << " -> " << icon.toStdString() << ".svg is not installed";
        // The plain ring of a missing symbol inks about 8% of the square; a real glyph differs in shape,
        // so ask for a drawing that is not blank and not the fallback's.
        const QPixmap drawn = KitSymbols::pixmap(it.key(), 32, ink, 1);
        const QPixmap fallback = KitSymbols::pixmap(u"no.such.symbol", 32, ink, 1);
        // At 32 × 32 there are 1024 pixels, of which the fallback ring inks about 82. It would
        // pass this count, so the comparison that follows is needed to tell it apart.
        EXPECT_GT(inkOf(drawn, ink).pixels, 20) << it.key().toStdString() << " draws blank";
        EXPECT_NE(drawn.toImage(), fallback.toImage()) << it.key().toStdString() << " draws the fallback ring";
    }
}

// Goes the other way from the test above: it starts from the table, so it also covers entries that
// the sources never write out as a dotted literal.
TEST(KitSymbolsTest, EveryTableEntryNamesAnInstalledSvg) {
    if (!QDir(KitSymbols::defaultFolder()).exists())
        GTEST_SKIP() << "bootstrap-icons is not installed (scripts/install-deps installs it).";
    const QStringList names = KitSymbols::symbolNames();
    // Guards the loop, which would pass on an empty table.
    ASSERT_GT(names.size(), 200);
    for (const QString& name : names) {
        const QString path = KitSymbols::defaultFolder() + '/' + KitSymbols::iconName(name) + ".svg";
        EXPECT_TRUE(QFile::exists(path)) << name.toStdString() << " -> " << path.toStdString();
    }
}

// Needs no icon files, as it asks the table alone, so it also runs where the icons aren't
// installed.
TEST(KitSymbolsTest, TheKitsOwnSymbolsAreInTheTable) {
    for (const char* name :
         {"chevron.down", "arrow.up.forward", "keyboard", "magnifyingglass", "xmark.circle.fill",
          "exclamationmark.triangle.fill", "checkmark.circle.fill", "battery.75percent"})
        EXPECT_FALSE(KitSymbols::iconName(QString::fromLatin1(name)).isEmpty()) << name;
}

TEST(KitSymbolsTest, AMappedSymbolIsDrawnInItsColour) {
    if (!QDir(KitSymbols::defaultFolder()).exists())
        GTEST_SKIP() << "bootstrap-icons is not installed (scripts/install-deps installs it).";
    const QColor red(200, 30, 40);
    const Ink ink = inkOf(KitSymbols::pixmap(u"checkmark.circle.fill", 32, red, 1), red);
    // Over 100 of 1024 pixels is more than the fallback ring's share of about 82, so the ring
    // can't pass for the filled symbol.
    EXPECT_GT(ink.pixels, 100);
    EXPECT_TRUE(ink.allTinted);
}

// Covers a name the table lacks, a known name whose file isn't in the folder, and an empty name.
// Each has to give a visible shape in the asked colour and size.
TEST(KitSymbolsTest, UnknownNamesAndMissingFilesFallBackToADrawnShape) {
    const QColor blue(20, 90, 220);
    const struct {
        const char16_t* symbol;
        QString folder;
    } cases[] = {
        {u"no.such.symbol", KitSymbols::defaultFolder()},
        {u"chevron.down", talvorn::testing::temporaryFolder()},
        {u"", KitSymbols::defaultFolder()},
    };
    for (const auto& c : cases) {
        const QPixmap pixmap = KitSymbols::pixmap(c.symbol, 24, blue, 2, c.folder);
        // False for chevron.down: the table knows it and just its file is missing, so no unmapped
        // request is expected.
        if (KitSymbols::iconName(c.symbol).isEmpty()) {
            EXPECT_TRUE(KitSymbols::unmappedRequests().contains(QString::fromUtf16(c.symbol)))
                << "a name the table lacks is reported for the screenshot sweep";
        }
        // 24 at a device pixel ratio of 2 makes 48 real pixels on each side.
        EXPECT_EQ(pixmap.size(), QSize(48, 48));
        const Ink ink = inkOf(pixmap, blue);
        EXPECT_GT(ink.pixels, 20);
        EXPECT_TRUE(ink.allTinted);
    }
}

// Prepares a shape in one folder and compares its pixmaps with those from a folder where nothing
// was prepared, pixel for pixel.
TEST(KitSymbolsTest, APreparedSymbolDrawsAsOneDrawnOnTheSpotInEveryColour) {
    if (!QDir(KitSymbols::defaultFolder()).exists())
        GTEST_SKIP() << "bootstrap-icons is not installed (scripts/install-deps installs it).";
    // The same file in two folders: the prepared one and one drawn on the spot, which share no cache.
    const QString icon = KitSymbols::iconName(u"gearshape.fill") + QStringLiteral(".svg");
    const QString prepared = talvorn::testing::temporaryFolder();
    const QString onTheSpot = talvorn::testing::temporaryFolder();
    for (const QString& folder : {prepared, onTheSpot})
        ASSERT_TRUE(QFile::copy(KitSymbols::defaultFolder() + QLatin1Char('/') + icon,
                                folder + QLatin1Char('/') + icon));
    // A folder without the file, and a name the table lacks: their preparations come to nothing.
    const QString missing = talvorn::testing::temporaryFolder();
    // prepare() is given a symbol, a side, a ratio and a folder but no colour, so this one
    // preparation has to serve both colours in the loop below.
    KitSymbols::prepare(u"gearshape.fill", 20, 2, prepared);
    KitSymbols::prepare(u"gearshape.fill", 20, 2, missing);
    KitSymbols::prepare(u"no.such.symbol", 20, 2, prepared);

    for (const QColor& color : {QColor(200, 30, 40), QColor(20, 90, 220)}) {
        const QImage drawn = KitSymbols::pixmap(u"gearshape.fill", 20, color, 2, prepared).toImage();
        const QImage expected = KitSymbols::pixmap(u"gearshape.fill", 20, color, 2, onTheSpot).toImage();
        EXPECT_EQ(drawn, expected) << qPrintable(color.name());
        EXPECT_GT(inkOf(QPixmap::fromImage(drawn), color).pixels, 100);
        EXPECT_TRUE(inkOf(QPixmap::fromImage(drawn), color).allTinted) << qPrintable(color.name());
        // Another size is drawn as usual.
        EXPECT_EQ(KitSymbols::pixmap(u"gearshape.fill", 24, color, 2, prepared).toImage(),
                  KitSymbols::pixmap(u"gearshape.fill", 24, color, 2, onTheSpot).toImage());
        // The two preparations that had nothing to draw must not leave an empty image behind:
        // painting them still gives the fallback ring.
        for (const auto& [symbol, folder] :
             {std::pair{u"gearshape.fill", missing}, std::pair{u"no.such.symbol", prepared}}) {
            const Ink fallback = inkOf(KitSymbols::pixmap(symbol, 20, color, 2, folder), color);
            EXPECT_GT(fallback.pixels, 20) << "the plain ring, as without preparing";
            EXPECT_TRUE(fallback.allTinted);
        }
    }
}

// Blocks both workers on pipes, queues six shapes behind them and times how long painting those
// six takes. The clock runs only while they are painted, and the results are compared after it has
// been read.
TEST(KitSymbolsTest, APaintDoesNotWaitLongForAShapeItsWorkersCannotReach) {
    if (!QDir(KitSymbols::defaultFolder()).exists())
        GTEST_SKIP() << "bootstrap-icons is not installed (scripts/install-deps installs it).";
    // Both workers held up reading files that never come (pipes nobody writes to yet), and a third
    // shape queued behind them.
    const QString stuck = talvorn::testing::temporaryFolder();
    // Kept apart from the folder of pipes, so the six waiting files are ordinary ones that a paint
    // can read by itself.
    const QString queued = talvorn::testing::temporaryFolder();
    const std::array<QStringView, 2> blockers{u"plus", u"chevron.down"};
    QStringList pipes;
    for (const QStringView symbol : blockers) {
        // The pipe bears the file name the symbol maps to, so a worker preparing that symbol opens
        // it.
        pipes << stuck + QLatin1Char('/') + KitSymbols::iconName(symbol) + QStringLiteral(".svg");
        // Opening a named pipe to read blocks until somebody opens it to write, which holds the
        // worker for as long as the test needs.
        ASSERT_EQ(::mkfifo(QFile::encodeName(pipes.back()).constData(), 0600), 0);
        KitSymbols::prepare(symbol, 20, 2, stuck);
    }
    // Shapes queued behind them, which no worker has begun.
    QStringList waiting{QStringLiteral("gearshape.fill")};
    // Tracks icon files, not symbol names, because two symbols may share a file. QFile::copy()
    // doesn't overwrite, so a second copy of the same file would fail the assertion below.
    QSet<QString> files{KitSymbols::iconName(u"plus"), KitSymbols::iconName(u"chevron.down"),
                        KitSymbols::iconName(u"gearshape.fill")};
    for (const QString& name : KitSymbols::symbolNames()) {
        const QString file = KitSymbols::iconName(name);
        // Takes table entries in order until six are waiting, and passes over those whose file
        // isn't installed.
        if (waiting.size() < 6 && !files.contains(file) &&
            QFile::exists(KitSymbols::defaultFolder() + QLatin1Char('/') + file + QStringLiteral(".svg"))) {
            waiting << name;
            files << file;
        }
    }
    // The time limit rests on this number: six waits of 100 ms make 600 ms, above the 500 ms
    // allowed, while fewer than five full waits could slip under it.
    ASSERT_EQ(waiting.size(), 6);
    for (const QString& name : std::as_const(waiting)) {
        const QString icon = KitSymbols::iconName(name) + QStringLiteral(".svg");
        ASSERT_TRUE(
            QFile::copy(KitSymbols::defaultFolder() + QLatin1Char('/') + icon, queued + QLatin1Char('/') + icon));
        KitSymbols::prepare(name, 20, 2, queued);
    }

    QElapsedTimer clock;
    clock.start();
    const QColor color(200, 30, 40);
    // The images are kept and compared later, so that drawing the expected ones doesn't count
    // towards the time.
    QList<QImage> drawn;
    for (const QString& name : std::as_const(waiting))
        drawn << KitSymbols::pixmap(name, 20, color, 2, queued).toImage();
    // Each is drawn on the spot at once: waiting the longest a paint may for a worker, a tenth of a
    // second, for each of the six would take 600 ms.
    EXPECT_LT(clock.elapsed(), 500) << "the paint waited for the held-up workers";
    // The expected images come from the default folder, where this test has prepared nothing and
    // no pipe stands in the way.
    for (qsizetype i = 0; i < waiting.size(); ++i)
        EXPECT_EQ(drawn[i], KitSymbols::pixmap(waiting[i], 20, color, 2, KitSymbols::defaultFolder()).toImage())
            << qPrintable(waiting[i]);
    // Equal images could both be blank, so one of them is checked for ink.
    EXPECT_GT(inkOf(QPixmap::fromImage(drawn.front()), color).pixels, 100);

    // Let the workers go: each pipe opened and closed again gives its reader an empty file.
    for (const QString& pipe : pipes) {
        // Opening to write waits in turn for a reader, which the worker held on this pipe
        // provides. Closing it at once ends the worker's read with no data.
        const int writer = ::open(QFile::encodeName(pipe).constData(), O_WRONLY);
        ASSERT_GE(writer, 0);
        ::close(writer);
    }
}

// Zero, negative, NaN and infinite sides, each with a NaN ratio, must still give a pixmap that
// exists and is at most 4096 pixels wide.
TEST(KitSymbolsTest, DegenerateSizesNeverFail) {
    const qreal nan = std::numeric_limits<qreal>::quiet_NaN();
    const qreal infinity = std::numeric_limits<qreal>::infinity();
    for (const qreal side : {0.0, -5.0, nan, infinity}) {
        // The ratio is NaN in each round, so the side and the ratio are out of range together.
        const QPixmap pixmap = KitSymbols::pixmap(u"plus", side, Qt::black, nan);
        EXPECT_FALSE(pixmap.isNull());
        EXPECT_LE(pixmap.width(), 4096);
    }
    QImage target(20, 20, QImage::Format_ARGB32_Premultiplied);
    target.fill(Qt::transparent);
    QPainter painter(&target);
    // Nothing is compared afterwards: coming back from a NaN size without a crash is the check.
    KitSymbols::paint(painter, QRectF(0, 0, 20, 20), u"plus", nan, Qt::black);
}

// Starts the exit program three times, because a crash between workers and a departing application
// depends on timing and may not show in one run.
TEST(KitSymbolsTest, SymbolsStillQueuedWhenTheApplicationGoesNeverCrashTheExit) {
    // In a process of its own, as this program's application object stays to the end.
    for (int run = 0; run < 3; ++run) {
        QProcess program;
        program.start(QStringLiteral(TALVORN_KIT_SYMBOLS_AT_EXIT), {});
        ASSERT_TRUE(program.waitForStarted(5000));
        // Also catches an exit that hangs, for instance on a worker that is never released.
        ASSERT_TRUE(program.waitForFinished(30000)) << "the program did not end within 30 s";
        const QString said = QString::fromUtf8(program.readAllStandardOutput()).trimmed();
        // Keeps the last 6000 characters, so that a long report doesn't swamp the test's output.
        const QString complained = QString::fromUtf8(program.readAllStandardError()).right(6000);
        // Asked before the exit code, which means nothing after a crash.
        ASSERT_EQ(program.exitStatus(), QProcess::NormalExit) << "crashed on run " << run << ":\n"
                                                              << complained.toStdString();
        // The program returns 1 when the symbol prepared under its second application differs from
        // one drawn on the spot; its printed line then says so.
        ASSERT_EQ(program.exitCode(), 0) << said.toStdString() << "\n" << complained.toStdString();
        // Only the start is compared, as the line goes on with a number that grows with the symbol
        // table.
        EXPECT_TRUE(said.startsWith(QStringLiteral("exit held"))) << said.toStdString();
    }
}
