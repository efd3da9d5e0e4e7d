#pragma once

#include <QObject>
#include <QString>
#include <QTimer>

#include <functional>
#include <optional>

namespace talvorn {

// A studio's automatic preview of a file tool, kept in its controller so that a wait still pending when
// the page closes can only start what the controller allows: an offer of what a preview would be made
// of starts it a delay after the last offer, unless the same was already tried, and a folder the tool
// checks as its destination before a first preview is checked once. Main thread only.
// Whether `preview` was made of `inputs`, in their order, with `options`.
template <typename Preview, typename Inputs, typename Options>
bool isPreviewOf(const std::optional<Preview>& preview, const Inputs& inputs, const Options& options)
{
    if (!preview || preview->options != options || preview->results.size() != inputs.size())
        return false;
    for (qsizetype i = 0; i < inputs.size(); ++i) {
        if (preview->results.at(i).id() != inputs.at(i).id())
            return false;
    }
    return true;
}

class FilePreviewSchedule {
public:
    // `wanted` is asked again when the wait ends; `start` then makes the preview.
    FilePreviewSchedule(QObject* owner, int delayMilliseconds, std::function<bool()> wanted, std::function<void()> start)
    {
        m_timer.setSingleShot(true);
        m_timer.setInterval(delayMilliseconds);
        QObject::connect(&m_timer, &QTimer::timeout, owner, [this, wanted = std::move(wanted), start = std::move(start)] {
            if (!wanted())
                return;
            m_attempted = m_offered;
            start();
        });
    }
    FilePreviewSchedule(const FilePreviewSchedule&) = delete;
    FilePreviewSchedule& operator=(const FilePreviewSchedule&) = delete;

    bool isScheduled() const { return m_timer.isActive(); }
    void stop() { m_timer.stop(); }
    bool wasTried(const QString& key) const { return m_attempted == key; }
    // Waits anew for a preview of `key`.
    void offer(const QString& key)
    {
        m_offered = key;
        m_timer.start();
    }
    // Whether `folder` is checked for the first time; it counts as checked from now on.
    bool firstCheckOf(const QString& folder)
    {
        if (m_checked == folder)
            return false;
        m_checked = folder;
        return true;
    }
    void clearAttempted() { m_attempted.reset(); }
    void clearChecked() { m_checked.reset(); }

private:
    QTimer m_timer;
    QString m_offered;
    std::optional<QString> m_attempted;
    std::optional<QString> m_checked;
};

} // namespace talvorn
