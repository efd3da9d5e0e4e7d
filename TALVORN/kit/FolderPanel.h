#pragma once

#include <QString>
#include <functional>
#include <optional>
#include <utility>

class QWidget;

namespace talvorn {

// The desktop's panel for choosing one folder: folders only, `acceptLabel` on the button that confirms
// (the panel's own word when empty), opened at `start` (the panel's own choice when empty). It is what
// a view falls back on when it was handed no chooser of its own; tests always hand one, so no test
// ever waits on the panel.
class FolderPanel final {
public:
    explicit FolderPanel(QString title, QString acceptLabel = {}, QString start = {})
        : m_title(std::move(title)), m_acceptLabel(std::move(acceptLabel)), m_start(std::move(start)) {}

    // Runs the panel's own loop until the user confirms or cancels: nothing when cancelled.
    std::optional<QString> choose(QWidget* parent) const;
    // Opens the panel and returns at once; `chosen` is called with the folder once the user confirms,
    // never when they cancel. The panel goes once it closes.
    void open(QWidget* parent, std::function<void(const QString&)> chosen) const;

private:
    QString m_title;
    QString m_acceptLabel;
    QString m_start;
};

} // namespace talvorn
