#pragma once

#include "TALVORN/automation/modeldata/ModelDataController.h"
#include "TALVORN/automation/modeldata/ModelStoreLocator.h"
#include "TALVORN/files/diskactivity/DiskSpaceScanner.h"
#include "TALVORN/vocabulary/FolderAccessing.h"
#include "TALVORN/output/FileOpsLinux.h"
#include "platform/testing/FakeDefaults.h"
#include "tests/support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <fcntl.h>
#include <sys/stat.h>

namespace talvorn::testing {

// References made from what a folder is when asked, resolved to where it was.
class FixtureFolderAccess final : public FolderAccessing {
public:
    std::expected<SavedFolderReference, FolderFavoritesError> makeReference(const QString& path, std::stop_token) override {
        struct statx status {};
        if (::statx(AT_FDCWD, QFile::encodeName(path).constData(), AT_SYMLINK_NOFOLLOW, STATX_INO | STATX_BTIME, &status) != 0)
            return std::unexpected(FolderFavoritesError::chooseFolder);
        SavedFolderReference reference{path.toUtf8(), path, FolderIdentity{QStringLiteral("volume"), status.stx_ino, 0, 0}};
        if (status.stx_mask & STATX_BTIME) {
            reference.identity.birthSeconds = status.stx_btime.tv_sec;
            reference.identity.birthNanoseconds = status.stx_btime.tv_nsec;
        }
        return reference;
    }
    std::expected<QString, FolderFavoritesError> resolve(const SavedFolderReference& reference, std::stop_token) override {
        return reference.lastKnownPath;
    }
};

// A home folder with an Ollama store (a blob and a manifest) and a Hugging Face store whose snapshot
// links to its blob, and a controller over the real scanner on it.
struct ModelDataFixture {
    ModelDataFixture() {
        QDir root(home.path());
        root.mkpath(QStringLiteral(".ollama/models/blobs"));
        root.mkpath(QStringLiteral(".ollama/models/manifests/registry.ollama.ai/library/llama/latest"));
        write(QStringLiteral(".ollama/models/blobs/sha256-") + QString(64, QLatin1Char('c')), 40'000);
        write(QStringLiteral(".ollama/models/manifests/registry.ollama.ai/library/llama/latest/manifest"), 600);
        write(QStringLiteral(".ollama/models/notes.txt"), 20);
        write(QStringLiteral(".ollama/models/small.gguf"), 9'000);
        root.mkpath(QStringLiteral(".cache/huggingface/hub/models--org--name/blobs"));
        root.mkpath(QStringLiteral(".cache/huggingface/hub/models--org--name/snapshots/rev"));
        write(QStringLiteral(".cache/huggingface/hub/models--org--name/blobs/abc123"), 30'000);
        QFile::link(root.filePath(QStringLiteral(".cache/huggingface/hub/models--org--name/blobs/abc123")),
                    root.filePath(QStringLiteral(".cache/huggingface/hub/models--org--name/snapshots/rev/model.safetensors")));
    }
    // A check or scan runs on the global pool over `ops` and the folders under `home`; a test whose
    // wait for it failed ends, and its controller goes, with that work still running.
    ~ModelDataFixture() { waitForPooledWork(); }

    void write(const QString& relative, qint64 bytes) {
        QFile file(QDir(home.path()).filePath(relative));
        if (file.open(QIODevice::WriteOnly))
            file.write(QByteArray(bytes, 'x'));
    }

    std::unique_ptr<ModelDataController> make() {
        auto access = std::make_shared<FixtureFolderAccess>();
        auto scanner = std::make_shared<DiskSpaceScanner>(
            DiskSpaceScanner::Dependencies{access, ops, [](const QString&) { return std::optional<bool>(true); },
                                           DiskSpaceScanner::Limits{100'000, 64, 1'000}});
        auto locator = std::make_shared<ModelStoreLocator>(ModelStoreLocator::Dependencies{
            home.path(), access, [](int, const QString&) { return std::optional<bool>(true); }});
        return std::make_unique<ModelDataController>(ModelDataController::Dependencies{
            defaults, scanner, access, locator, [this](const QString& path) { revealed.append(path); },
            [this](const QString& text) {
                copied.append(text);
                return true;
            }});
    }

    QTemporaryDir home;
    FileOpsLinux ops;
    platform::FakeDefaults defaults;
    QStringList revealed;
    QStringList copied;
};

} // namespace talvorn::testing
