#pragma once

#include <QString>

#include <expected>
#include <functional>
#include <sys/types.h>

namespace talvorn {

class ArchiveWorkingNames;

// One new file written under a hidden working name beside where it will live, and given its final
// name only once it is whole: a first free name, taken with a rename that never replaces, so nothing
// the user has is ever written over and a half-written file never carries a real name. With notes,
// the working name is written down before the file is made, so the next start can clear what a
// killed process left. Dropping the value without publishing removes the file, but only while the
// working name still leads to the very file made here. Any thread; one owner at a time.
class HiddenOutputFile final {
public:
    // Gives the n-th name to try (1, 2, …), a single component.
    using NameFor = std::function<QString(int number)>;

    // Makes the working file for `finalName` in `folder` exclusively and without following links,
    // open for reading and writing. Fails with errno.
    static std::expected<HiddenOutputFile, int> create(const QString& folder, const QString& finalName,
                                                       const ArchiveWorkingNames* notes = nullptr, mode_t mode = 0644);

    HiddenOutputFile(HiddenOutputFile&& other) noexcept;
    HiddenOutputFile& operator=(HiddenOutputFile&&) = delete;
    HiddenOutputFile(const HiddenOutputFile&) = delete;
    HiddenOutputFile& operator=(const HiddenOutputFile&) = delete;
    ~HiddenOutputFile();

    // -1 once finished.
    int descriptor() const { return m_fd; }
    // The working file's path.
    const QString& path() const { return m_path; }

    // Writes all of `data` at the current offset.
    std::expected<void, int> write(const QByteArray& data);
    // Flushes the file to disk and closes it; called before publishing.
    std::expected<void, int> finish();
    // Finishes if needed, then moves the file to the first of `nameFor(1)` … `nameFor(highest)` that is
    // free in its folder and answers that path; EEXIST when all are taken. The note goes once published.
    std::expected<QString, int> publish(const NameFor& nameFor, int highest);
    // Removes the working file (while it is still ours) and its note.
    void discard();

private:
    HiddenOutputFile() = default;

    int m_fd = -1;
    QString m_folder;
    QString m_path;
    dev_t m_device = 0;
    ino_t m_inode = 0;
    const ArchiveWorkingNames* m_notes = nullptr;
    QString m_noteKey;
    bool m_done = false;
};

} // namespace talvorn
