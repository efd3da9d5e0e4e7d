#pragma once

#include "platform/capture/WebPages.h"

#include <QString>
#include <sys/types.h>

namespace talvorn::platform {

class ChromiumBrowser;
struct ChromiumAnswers;

// Private pages in a headless Chromium of their own, one browser per page. The browser is driven only
// over the DevTools pipe (its fds 3 and 4): a debugging port would let any local process drive it.
// Addresses go over the protocol, never on the command line, where one starting with "--" would be a
// switch. Each browser gets a fresh profile folder, removed once it has exited, and a browser context
// of its own; the sandbox stays on unless we run as root, where Chromium refuses it.
class WebPagesChromium final : public WebPages {
public:
    // `executable` empty: the one found on the PATH or in Debian's place.
    explicit WebPagesChromium(QString executable = {});

    static QString findExecutable();
    // The owner record in every profile folder: the pid and start time of the process that made it.
    static inline const QString ownerFileName = QStringLiteral("talvorn-owner");
    // Any thread: removes the "talvorn-web-*" profile folders of ours in `folder` that no running
    // process of ours owns any more (a TALVORN that was killed with a page open). Folders of other
    // users, links and folders whose owner still runs are left alone; a folder without an owner record
    // goes once it has been left untouched for an hour. Answers how many went.
    static int sweepLeftoverProfiles(const QString& folder);

    std::optional<QString> unavailableReason() const override;
    std::expected<std::unique_ptr<WebPage>, PlatformError> open(QSize size, WebPage::Look look) override;

private:
    QString m_executable;
};

// The page of WebPagesChromium, for the tests that look at its browser from outside.
class WebPageChromium final : public WebPage {
public:
    ~WebPageChromium() override;

    void load(const QUrl& address, std::chrono::milliseconds requestTimeout) override;
    void stopLoading() override;
    void resize(QSize size) override;
    QSize size() const override { return m_size; }
    void setLook(Look look) override;
    void evaluate(const QString& script, Evaluated done) override;
    void snapshot(QSize size, Pictured done) override;
    void frame(QSize bound, Pictured done) override;
    void point(Pointer kind, QPointF at, QPointF wheel = {}) override;
    void key(const Key& key) override;
    QUrl url() const override { return m_url; }
    QString title() const override { return m_title; }

    pid_t processId() const { return m_pid; }
    QString profileFolder() const { return m_profile; }
    // The browser's page targets (tabs and popups) now.
    void countPages(std::function<void(int)> done);

private:
    friend class WebPagesChromium;
    WebPageChromium() = default;

    std::shared_ptr<ChromiumAnswers> m_answers;
    ChromiumBrowser* m_browser = nullptr;
    QSize m_size;
    QUrl m_url;
    QString m_title;
    pid_t m_pid = 0;
    QString m_profile;
};

} // namespace talvorn::platform
