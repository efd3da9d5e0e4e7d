#pragma once

#include "TALVORN/capture/coordinator/CaptureCoordinator.h"
#include "TALVORN/capture/library/CaptureLibrary.h"
#include "TALVORN/capture/library/CapturePreferences.h"
#include "platform/testing/FakeAppearance.h"
#include "platform/testing/FakeDefaults.h"
#include "platform/testing/FakePasteboard.h"
#include "platform/testing/FakeScreenCapture.h"
#include "platform/testing/FakeTrash.h"
#include "tests/capture/CaptureVirtualClock.h"
#include "tests/support/TestSupport.h"

#include <QColor>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <memory>

namespace talvorn {

// A captures folder of 60 captures (40 pictures "Shot 01"…, 20 recordings "Clip 01"…) with library
// records on a few, and a real coordinator over it on fakes. The records:
//   Shot 01  notes "Meeting at the café", tags work and q3, in "Trips", favorite
//   Shot 02  in "trips" (another collection by letter case), tag beach
//   Shot 03  a reminder
//   Shot 04  notes of white space only
//   Shot 05  taken from https://example.org/page
//   Clip 01  in "Trips", favorite, text read "quarterly report"
struct CaptureFixtureFolder {
    static constexpr int pictures = 40;
    static constexpr int recordings = 20;

    explicit CaptureFixtureFolder(int pictureCount = pictures, int recordingCount = recordings) {
        folder = testing::temporaryFolder();
        for (int i = 1; i <= pictureCount; ++i) {
            QImage image(64 + i, 40, QImage::Format_RGB32);
            image.fill(QColor::fromHsv((i * 37) % 360, 160, 230));
            image.save(QDir(folder).filePath(QStringLiteral("Shot %1.png").arg(i, 2, 10, QLatin1Char('0'))));
        }
        for (int i = 1; i <= recordingCount; ++i) {
            QFile clip(QDir(folder).filePath(QStringLiteral("Clip %1.mp4").arg(i, 2, 10, QLatin1Char('0'))));
            clip.open(QIODevice::WriteOnly);
            clip.write(QByteArray(100 + i, 'x'));
        }
        CapturePreferences preferences;
        preferences.folderPath = folder;
        preferences.showsHowTo = false;
        CapturePreferences::save(preferences, defaults);
        coordinator = std::make_unique<CaptureCoordinator>(CaptureCoordinator::Dependencies{
            defaults, screen, &pasteboard, nullptr, clock.scheduler(),
            [this](CaptureTarget target, std::function<void(std::optional<CaptureSelection>)> done) {
                asked.append(target);
                done(std::nullopt);
            },
            nullptr, {}, [] {}, [this](const QString& path) { revealed.append(path); }, &appearance, nullptr,
            [this](const QString&) { return nextFolder; }, &trash, [this](const QString& path) { openedFiles.append(path); }});
        CaptureLibrary& library = coordinator->library();
        library.readIndex();
        if (pictureCount >= 5 && recordingCount >= 1) {
            library.setMetadata(path(QStringLiteral("Shot 01.png")), [](CaptureMetadata& m) {
                m.notes = QStringLiteral("Meeting at the café");
                m.tags = {QStringLiteral("work"), QStringLiteral("q3")};
                m.collection = QStringLiteral("Trips");
                m.favorite = true;
            });
            library.setMetadata(path(QStringLiteral("Shot 02.png")), [](CaptureMetadata& m) {
                m.collection = QStringLiteral("trips");
                m.tags = {QStringLiteral("beach")};
            });
            library.setMetadata(path(QStringLiteral("Shot 03.png")), [](CaptureMetadata& m) {
                m.reminder = QDateTime(QDate(2030, 1, 1), QTime(9, 0));
            });
            library.setMetadata(path(QStringLiteral("Shot 04.png")), [](CaptureMetadata& m) {
                m.notes = QStringLiteral(" \n\t ");
                m.tags = {QStringLiteral("blank")};
            });
            library.setMetadata(path(QStringLiteral("Shot 05.png")), [](CaptureMetadata& m) {
                m.sourceURL = QStringLiteral("https://example.org/page");
            });
            library.setMetadata(path(QStringLiteral("Clip 01.mp4")), [](CaptureMetadata& m) {
                m.collection = QStringLiteral("Trips");
                m.favorite = true;
                m.recognizedText = QStringLiteral("quarterly report");
            });
        }
    }

    // The coordinator's screen look-ups and shots read `screen` on the global pool, and outlive a
    // coordinator that goes mid-shot.
    ~CaptureFixtureFolder() {
        coordinator.reset();
        testing::waitForPooledWork();
    }

    QString path(const QString& name) const { return QDir(folder).filePath(name); }

    // Lists the folder and waits for the listing.
    bool list() {
        coordinator->library().reload();
        const qsizetype expected = QDir(folder).entryList({QStringLiteral("*.png"), QStringLiteral("*.mp4")}, QDir::Files).size();
        return testing::waitUntil([&] { return coordinator->library().items().size() == expected; }, 15000);
    }

    platform::FakeDefaults defaults;
    platform::FakeScreenCapture screen;
    platform::FakePasteboard pasteboard;
    platform::FakeAppearance appearance;
    platform::FakeTrash trash;
    CaptureVirtualClock clock;
    QString folder;
    std::unique_ptr<CaptureCoordinator> coordinator;
    std::optional<QString> nextFolder;
    QStringList revealed;
    QStringList openedFiles;
    QList<CaptureTarget> asked;
};

} // namespace talvorn
