#pragma once

#include "TALVORN/kit/DefaultApplicationLookup.h"

#include <QList>
#include <QString>
#include <functional>
#include <memory>
#include <optional>

class QMenu;

namespace talvorn::platform {
class ProcessLauncher;
}

namespace talvorn {

// "Share…" of one capture on this desktop, which has no share sheet: the applications that open the
// file's type (the desktop's default first, as "Open With" lists them), and the chosen one started with
// the file as one argument of its own, never through a shell. Lists and reads entries on a worker.
class CaptureSharing final : public std::enable_shared_from_this<CaptureSharing> {
public:
    struct Target {
        QString name;
        // The application's desktop entry.
        QString entry;
        friend bool operator==(const Target&, const Target&) = default;
    };

    // Made shared (answers may come after the page is gone). `launcher` must outlive it; `lookup`
    // names the folders searched.
    explicit CaptureSharing(platform::ProcessLauncher& launcher,
                            DefaultApplicationLookup lookup = DefaultApplicationLookup::system());

    // The applications for `file`'s type and the types it inherits from; for worker threads.
    QList<Target> targetsFor(const QString& file) const;

    // Fills `menu` (which it empties) with the targets of `file` once they are read: a line saying it
    // looks meanwhile, a line saying none opens it when there are none. Choosing one starts it on the
    // file; `failed` gets the sentence of what went wrong.
    void fillMenu(QMenu* menu, const QString& file, std::function<void(const QString& message)> failed) const;

    // Starts `target` on `file`: the entry is read on a worker; `done` gets a failure's sentence, or
    // nothing when it started. Main thread.
    void open(const Target& target, const QString& file, std::function<void(std::optional<QString> failure)> done) const;

private:
    platform::ProcessLauncher& m_launcher;
    DefaultApplicationLookup m_lookup;
};

} // namespace talvorn
