/*
 * Builds a throwaway home folder on disk, with one installed app and its leftovers, and the
 * helpers uninstaller tests need around it. UninstallHome writes real files, and its locations()
 * and journal() point the uninstaller's code at that folder through paths and an environment made
 * by hand. engineDependencies() bundles both with a running check for an engine. A snapshot can
 * then be searched with candidateAt() or turned into a review with reviewOfAllSelectable().
 */
#pragma once

#include "TALVORN/apps/uninstaller/UninstallEngine.h"
#include "TALVORN/apps/uninstaller/UninstallJournal.h"
#include "TALVORN/apps/uninstaller/UninstallLocations.h"
#include "tests/support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>
#include <unistd.h>

namespace talvorn::testing {

// Gives the same answer whichever application is asked about; a test that keeps its pointer can
// flip `running` between two calls.
struct FakeUninstallRunning final : UninstallRunningChecking {
    bool running = false;
    bool isRunning(const UninstallApplication&) override { return running; }
};

// A temporary home with one AppImage app "Editor" (org.example.Editor) and what it left in the XDG
// folders, next to files that are not its own.
struct UninstallHome {
    QString home;
    QString id = QStringLiteral("org.example.Editor");

    // `create` false takes a home an earlier process made there.
    explicit UninstallHome(const QString& folder = temporaryFolder(), bool create = true) {
        QDir().mkpath(folder + "/home");
        // Links are resolved so that paths built from `home` still match canonical ones when the
        // temporary folder is itself reached through a link. canonicalFilePath() is empty for a
        // missing path, so the folder has to be made first.
        home = QFileInfo(folder + "/home").canonicalFilePath();
        if (!create)
            return;
        for (const char* path : {".config", ".local/share/applications", ".cache", ".local/state", "Apps", "sys/applications"})
            QDir().mkpath(home + "/" + path);
        // An ELF start with the AppImage type 2 mark at offset 8. The literal is split because \x
        // swallows any hex digits that follow, here the E of ELF and the A of AI. The length 11 is
        // passed because the zero byte would otherwise end the string.
        QByteArray image("\x7f" "ELF\x02\x01\x01\x00" "AI\x02", 11);
        image.append(QByteArray(500, 'x'));
        write("Apps/Editor.AppImage", image);
        writeEntry("Name=Editor\nExec=" + home.toUtf8() + "/Apps/Editor.AppImage %U\n");
        write(".config/org.example.Editor/settings.ini", "theme=dark\n");
        write(".cache/org.example.Editor/blob.bin", QByteArray(4096, 'c'));
        write(".config/Editor/recent.txt", "a\n");
        // Not the app's: a similar-named sibling and a file in a shared folder.
        write(".config/org.example.EditorPlus/keep.txt", "keep\n");
        write(".config/autostart/other.desktop", "[Desktop Entry]\n");
    }

    void write(const QString& relative, const QByteArray& bytes) const {
        const QString path = home + "/" + relative;
        QDir().mkpath(QFileInfo(path).path());
        QFile file(path);
        // A failure returns from write() alone: the test is marked failed, but the caller, even
        // the constructor, carries on.
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(bytes);
    }
    void writeEntry(const QByteArray& keys, const QString& name = {}) const {
        write(".local/share/applications/" + (name.isEmpty() ? id : name) + ".desktop",
              "[Desktop Entry]\nType=Application\n" + keys);
    }
    QString entry() const { return home + "/.local/share/applications/" + id + ".desktop"; }
    QString path(const QString& relative) const { return home + "/" + relative; }
    // QFileInfo::exists() follows links and is false for a dangling one, so a link is also looked
    // for by itself.
    bool exists(const QString& relative) const { return QFileInfo::exists(path(relative)) || QFileInfo(path(relative)).isSymLink(); }

    QHash<QString, QString> environment() const {
        // The fixture's "sys" folder plays the system's data folder, which keeps the machine's own
        // menu entries out of the tests.
        return {{"HOME", home}, {"XDG_DATA_DIRS", home + "/sys"}};
    }
    UninstallLocations locations(QHash<QString, QString> extra = {}, bool superuser = false) const {
        QHash<QString, QString> env = environment();
        // An entry in `extra` replaces the default of the same name.
        for (auto it = extra.cbegin(); it != extra.cend(); ++it)
            env.insert(it.key(), it.value());
        return UninstallLocations::resolve(env, ::geteuid(), {QStringLiteral("/usr/bin/talvorn-test-runner")}, superuser);
    }
    std::shared_ptr<UninstallJournal> journal() const {
        // Each call makes a new journal over the same folder, so a second call can act as a later
        // start of the program.
        return std::make_shared<UninstallJournal>(UninstallJournal::makeStore(home + "/.local/share/TALVORN/Uninstaller"));
    }
};

inline UninstallEngine::Dependencies engineDependencies(const UninstallLocations& locations,
                                                        std::shared_ptr<UninstallRunningChecking> running,
                                                        std::shared_ptr<UninstallJournaling> journal) {
    UninstallEngine::Dependencies deps{locations, std::move(running), nullptr, std::move(journal)};
    // Answers for the fixture without asking the machine about its mounts.
    deps.measuring.isMountPoint = [](const QByteArray&) { return false; };
    return deps;
}

// The pointer leads into `snapshot` and is valid only while that lives unchanged; null means no
// candidate has exactly this path.
inline const UninstallCandidate* candidateAt(const UninstallSnapshot& snapshot, const QString& path) {
    for (const UninstallCandidate& candidate : snapshot.candidates)
        if (candidate.url == path)
            return &candidate;
    return nullptr;
}

inline UninstallReview reviewOfAllSelectable(const UninstallSnapshot& snapshot) {
    UninstallReview review{QUuid::createUuid(), snapshot, {}};
    for (const UninstallCandidate& candidate : snapshot.candidates)
        if (candidate.isSelectable())
            review.candidateIDs.append(candidate.id);
    return review;
}

} // namespace talvorn::testing
