#pragma once

#include "TALVORN/maintenance/diskimage/DiskImageInstall.h"
#include "TALVORN/vocabulary/DiskImageInstalling.h"

#include <QObject>
#include <QString>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>

namespace talvorn {

// Installs one application from a mounted disk image into the user's Applications folder when the
// user asks the notch island to: asks before anything is replaced, asks running copies to quit, copies
// the application beside the installed one and swaps it in, then ejects the disk image and, on
// request, moves the image file to the Trash. One outcome per accepted call. Main thread only; the
// copy and the image lookup run on the thread pool.
class DiskImageInstaller final : public QObject, public DiskImageInstalling {
    Q_OBJECT

public:

    // A process running the installed copy, pinned so a quit request never reaches another process.
    class RunningCopy {
    public:
        virtual ~RunningCopy() = default;
        // Asks it to quit as the desktop's Close does, so it can ask about unsaved work; never forced.
        virtual void requestQuit() = 0;
        virtual bool hasExited() const = 0;
    };

    struct Services {
        // Puts a question to the user and answers whether its button was chosen, once, on the main
        // thread (now or later).
        std::function<void(const DiskImageInstall::Question&, std::function<void(bool)>)> confirm;
        // The processes running the copy installed at a destination, TALVORN itself never among them.
        std::function<QList<std::shared_ptr<RunningCopy>>(const QString& destination)> runningCopies;
        // Unmounts the volume and lets its disk go; answers whether it went, once, on the main thread.
        std::function<void(const QString& volume, std::function<void(bool)>)> eject;
        // Moves a file to the Trash; its result does not matter.
        std::function<void(const QString& path)> moveToTrash;
        // Blocking, on the thread pool.
        std::function<std::optional<QString>(const QString& source, const QString& destination)> copy =
            DiskImageInstall::copyIntoApplications;
        std::function<std::optional<QString>(const QString& volume)> imageFile = [](const QString& volume) {
            return DiskImageInstall::imageFile(volume);
        };
        QString applicationsFolder;
        QString homeFolder;
        // Running copies are waited for in passes, each a pause while any still runs.
        std::chrono::milliseconds quitPause{250};
        int quitPasses = 40;
    };

    explicit DiskImageInstaller(Services services, QObject* parent = nullptr);
    ~DiskImageInstaller() override;

    // From the moment an installation has passed its questions until its completion has returned.
    bool busy() const { return m_busy; }

    // Installs the application at `app` on the volume mounted at `volume`. Ignored, with no
    // completion, while busy or while one of its questions is open. A declined question completes with
    // `cancelled`; `installed` and `failed` come later, on the main thread.
    void install(const QString& app, const QString& volume, bool trashesImage, Completion completion) override;

    QStringList applications(const QString& volume) const override { return DiskImageInstall::applications(volume); }
    QString name(const QString& app) const override { return DiskImageInstall::name(app); }
    std::optional<QString> program(const QString& installed) const override { return DiskImageInstall::program(installed); }

private:
    struct Job;
    void ask(const DiskImageInstall::Question& question, std::function<void()> accepted, Completion completion);
    void askToQuit(std::shared_ptr<Job> job);
    void start(std::shared_ptr<Job> job);
    void waitForQuit(std::shared_ptr<Job> job, int pass);
    void copy(std::shared_ptr<Job> job);
    void lookUpImage(std::shared_ptr<Job> job);
    void ejectVolume(std::shared_ptr<Job> job, std::optional<QString> image);
    void finish(std::shared_ptr<Job> job, const Outcome& outcome);

    Services m_services;
    bool m_busy = false;
    bool m_asking = false;
};

} // namespace talvorn
