#pragma once

#include <QString>
#include <atomic>
#include <string>

namespace talvorn::testing {

// The ways a store's write meets a disk that refuses it, for a table test of every store.
enum class StoreFault {
    fullDisk,       // no byte more fits: writes to regular files fail as on a full file system
    readOnlyFile,   // the store's file is there but mode 0444
    folderInPlace,  // a folder stands where the store's file goes
    readOnlyFolder, // the folder that holds the store's file is mode 0555
};

inline constexpr StoreFault everyStoreFault[] = {StoreFault::fullDisk, StoreFault::readOnlyFile,
                                                 StoreFault::folderInPlace, StoreFault::readOnlyFolder};

std::string storeFaultName(StoreFault fault);

// Puts `fault` in place for the store file `file` (in `folder`) until lift() or the end of the scope.
// A full disk is a file-size limit of 0 on this process (SIGXFSZ ignored), so only this process's
// writes to regular files fail. The read-only faults hold for root as well: the calling thread gives
// up overriding file modes while the scope lives, so call the store on that thread.
class StoreFaultScope {
public:
    StoreFaultScope(StoreFault fault, QString folder, QString file);
    ~StoreFaultScope();
    StoreFaultScope(const StoreFaultScope&) = delete;
    StoreFaultScope& operator=(const StoreFaultScope&) = delete;

    // Takes the fault away as the user would: frees the space, gives the file or folder back the mode
    // it had before (a file made for the fault gets 0644), removes the folder.
    void lift();

    // For a store that writes on a worker thread of its own, called there before each write: a
    // read-only fault then holds for root on that thread too, and once lifted the thread has its
    // overrides back. Safe from any thread while the scope lives.
    void holdOnThisThread() const;

private:
    StoreFault m_fault;
    QString m_folder;
    QString m_file;
    std::atomic_bool m_lifted = false;
    bool m_droppedOverride = false;
    unsigned m_fileMode = 0644;
    unsigned m_folderMode = 0755;
};

} // namespace talvorn::testing
