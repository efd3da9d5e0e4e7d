#pragma once

#include <QString>
#include <QStringList>

#include <expected>
#include <functional>
#include <optional>

namespace talvorn {

// The desktop operations a reveal in the file manager is made of. Main thread.
class FinderRevealDriving {
public:
    virtual ~FinderRevealDriving() = default;

    virtual qint64 currentProcessID() const = 0;
    // The application in front; none when the session cannot tell or nothing is.
    virtual std::optional<qint64> frontmostProcessID() const = 0;
    // The file manager's process; none when it does not run.
    virtual std::optional<qint64> finderProcessID() const = 0;

    // Selects the items in the file manager. `attempt` counts from 1 within one reveal: a later
    // attempt of the same reveal must not open another window.
    virtual void selectItems(const QStringList& paths, int attempt) = 0;
    // Whether the file manager answered this reveal's first selection with success: it then shows
    // the items, however late its window comes and whichever process draws it.
    virtual bool itemsShown() const = 0;
    virtual void activateFinder() = 0;
    // Launches the file manager for the items at `paths`; `done` may come later.
    virtual void openFinder(const QStringList& paths, std::function<void(std::expected<void, QString>)> done) = 0;
    // Tells the user the file manager could not be opened; returns when they dismissed it.
    virtual void reportFailure() = 0;
};

} // namespace talvorn
