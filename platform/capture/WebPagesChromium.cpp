/*
 * Runs one headless Chromium process for one page and speaks the DevTools protocol to it over two
 * pipes. WebPagesChromium::open makes the profile folder, spawns the browser and starts a thread
 * for ChromiumBrowser, which owns the pipes and the load state. Calls on the page are queued to
 * that thread and answers travel back through ChromiumAnswers, which drops them once the page is
 * released. Startup goes browser context, target, session; page commands given earlier wait in a
 * queue. Releasing the page queues shutDown, which ends the process, removes the profile and lets
 * the thread finish.
 */
#include "platform/capture/WebPagesChromium.h"

#include "platform/capture/DevToolsMessageReader.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QMutex>
#include <QMutexLocker>
#include <QPainter>
#include <QSocketNotifier>
#include <QStandardPaths>
#include <QThread>
#include <QTimer>

#include <cerrno>
#include <set>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

// posix_spawn takes the environment explicitly; passing this one gives the browser the same
// variables as the application.
extern char** environ;

namespace talvorn::platform {

namespace {

// Chromium draws one picture no taller than its largest texture; taller pages are taken in bands.
constexpr int bandHeight = 16384;

// One sentence for several ends: the pipe closing, a write that fails, the session being detached,
// and commands sent or still waiting after the connection is closed.
QString gone() { return QStringLiteral("The browser stopped unexpectedly. Try loading the page again."); }

// The few network errors a user meets, in words; the rest keep Chromium's code.
QString describeNetworkError(const QString& code) {
    // Keyed by the exact errorText of a Page.navigate reply, "net::" prefix included.
    static const QHash<QString, QString> words{
        {QStringLiteral("net::ERR_NAME_NOT_RESOLVED"),
         QStringLiteral("A server with the specified hostname could not be found.")},
        {QStringLiteral("net::ERR_CONNECTION_REFUSED"), QStringLiteral("Could not connect to the server.")},
        {QStringLiteral("net::ERR_CONNECTION_RESET"), QStringLiteral("The network connection was lost.")},
        {QStringLiteral("net::ERR_INTERNET_DISCONNECTED"),
         QStringLiteral("The Internet connection appears to be offline.")},
        {QStringLiteral("net::ERR_CERT_AUTHORITY_INVALID"),
         QStringLiteral("The certificate for this server is invalid.")},
        {QStringLiteral("net::ERR_TIMED_OUT"), QStringLiteral("The request timed out.")},
    };
    // An unlisted code stays visible in the sentence: net::ERR_FAILED becomes "The page could not
    // be loaded (net::ERR_FAILED)."
    return words.value(code, QStringLiteral("The page could not be loaded (%1).").arg(code));
}

// A pipe end moved above the standard fds and the two the browser expects, so that placing the
// browser's ends on 3 and 4 can never close one we still need.
int lifted(int fd) {
    // F_DUPFD_CLOEXEC picks the lowest free descriptor from 10 up and keeps close-on-exec set, so
    // the moved end is still not inherited by a process started elsewhere in the application.
    const int high = ::fcntl(fd, F_DUPFD_CLOEXEC, 10);
    ::close(fd);
    return high;
}

// The browsers' threads still ending their browser. Quitting waits for them, so that no browser
// and no profile folder is left behind by a page released just before the end.
struct EndingBrowsers {
    // Guards the set: open() inserts on the caller's thread, while the erase runs on the browser's
    // own thread as it finishes.
    QMutex mutex;
    // Holds a thread from open() until its finished signal, so browsers whose page is still in use
    // are in it too.
    std::set<QThread*> threads;
};
// Made on first use and not deleted, because a browser's thread may still take the mutex while the
// process is going down. The first call also registers the wait that runs when the application
// object is destroyed.
EndingBrowsers& endingBrowsers() {
    static EndingBrowsers* ending = [] {
        auto* made = new EndingBrowsers;
        qAddPostRoutine([] {
            std::set<QThread*> threads;
            {
                // The set is copied under the lock and waited on without it. A finishing thread
                // needs the same mutex to take itself out, so waiting with it held would block
                // that thread until the timeout.
                QMutexLocker lock(&endingBrowsers().mutex);
                threads = endingBrowsers().threads;
            }
            // shutDown gives the browser 50 tries of 50 ms, about 2.5 s, before it kills it; 4000
            // ms for a thread leaves room for that and for removing the profile.
            for (QThread* thread : threads)
                thread->wait(4000);
        });
        return made;
    }();
    return *ending;
}

} // namespace

// Where the browser's answers go: the page's object on its own thread, until the page is released.
struct ChromiumAnswers {
    // Guards `context`. The callbacks below need no lock: open() sets them before the browser's
    // thread starts, and they are called on the page's thread.
    QMutex mutex;
    // An object living on the page's thread, used as the receiver of queued calls. Null once the
    // page is released, and from then on post() drops its work.
    QObject* context = nullptr;
    // Set before the browser starts, run on the page's thread.
    std::function<void(const QUrl&, const QString&)> finished;
    // Told of a load that ended badly and of the browser's end; `browserEnded` tells the two
    // apart.
    std::function<void(const WebPage::Failure&)> failed;
    // Told of a finished load that load() did not ask for, with the address and title read from
    // the page.
    std::function<void(const QUrl&, const QString&)> followed;

    // Callable from the browser's thread. The lock is held while the call is queued, so the page's
    // destructor cannot delete the context between the test and the post. Work posted after the
    // release is discarded, so a `done` callback may not be called at all.
    void post(std::function<void()> work) {
        QMutexLocker lock(&mutex);
        if (context)
            QMetaObject::invokeMethod(context, std::move(work), Qt::QueuedConnection);
    }
};

// The browser's connection, on a thread of its own: the pipe, the commands in flight and the state of
// the latest load.
class ChromiumBrowser final : public QObject {
public:
    using Reply = std::function<void(std::expected<QJsonObject, QString>)>;

    // Runs on the caller's thread and just stores its arguments. The notifier and the timer have
    // to be made on the browser's thread, so they wait for start().
    ChromiumBrowser(pid_t pid, int toBrowser, int fromBrowser, QString profile, QSize size, WebPage::Look look,
                    std::shared_ptr<ChromiumAnswers> answers)
        : m_pid(pid)
        , m_write(toBrowser)
        , m_read(fromBrowser)
        , m_profile(std::move(profile))
        , m_size(size)
        , m_look(look)
        , m_answers(std::move(answers)) {}

    // On the browser's thread.
    void start() {
        ::fcntl(m_read, F_SETFL, ::fcntl(m_read, F_GETFL) | O_NONBLOCK);
        // The pipe was made non-blocking first: readAvailable() reads until nothing is left, and a
        // blocking read would hold this thread there instead of returning to its event loop.
        m_notifier = new QSocketNotifier(m_read, QSocketNotifier::Read, this);
        connect(m_notifier, &QSocketNotifier::activated, this, [this] { readAvailable(); });
        // One timer serves successive loads: starting it again replaces the running deadline.
        m_requestTimer = new QTimer(this);
        m_requestTimer->setSingleShot(true);
        connect(m_requestTimer, &QTimer::timeout, this, [this] { requestTimedOut(); });

        // Asked for before a page exists, so that the browser reports new targets and dispatch()
        // can close popups.
        send(QStringLiteral("Target.setDiscoverTargets"), {{QStringLiteral("discover"), true}}, {});
        // The context is what makes the session private. With disposeOnDetach the browser discards
        // it when this connection ends. The page is created in the reply because it needs the
        // context's id.
        send(QStringLiteral("Target.createBrowserContext"), {{QStringLiteral("disposeOnDetach"), true}}, {},
             [this](auto reply) {
                 if (!reply)
                     return browserGone(reply.error());
                 m_context = reply->value(QStringLiteral("browserContextId")).toString();
                 send(QStringLiteral("Target.createTarget"),
                      {{QStringLiteral("url"), QStringLiteral("about:blank")},
                       {QStringLiteral("browserContextId"), m_context},
                       {QStringLiteral("width"), m_size.width()},
                       {QStringLiteral("height"), m_size.height()}},
                      {}, [this](auto reply) {
                          // Without a context, target or session no page command could be sent, so
                          // a failure at one of these steps is reported as the end of the browser.
                          if (!reply)
                              return browserGone(reply.error());
                          m_target = reply->value(QStringLiteral("targetId")).toString();
                          attach();
                      });
             });
    }

    // Starts a navigation and returns; the load ends later in finishLoad() or endLoad(). The
    // navigate reply only says that the navigation was accepted and which loader it has. The load
    // event that completes it comes separately, in dispatch().
    void load(const QUrl& address, std::chrono::milliseconds timeout) {
        // Captured by the reply below, so that an answer to an earlier navigation is recognised
        // after a newer load, a stop or a timeout has moved the number on.
        const quint64 serial = ++m_serial;
        // Until the new loader is known, a load event of the previous document must not match and
        // finish this load.
        m_loaderId.clear();
        m_open = true;
        // The time starts here, even when the command still waits for the page to be attached.
        m_requestTimer->start(timeout);
        pageCommand(QStringLiteral("Page.navigate"),
                    {{QStringLiteral("url"), QString::fromUtf8(address.toEncoded())}},
                    [this, serial](auto reply) {
                        // This answer belongs to a superseded load. It is reported as cancelled
                        // directly and not through endLoad(), which would close the newer load and
                        // stop its timer.
                        if (serial != m_serial)
                            return answerFailure(true, {});
                        if (!reply)
                            return endLoad(false, reply.error());
                        const QString error = reply->value(QStringLiteral("errorText")).toString();
                        // Chromium gives net::ERR_ABORTED for a navigation that was stopped or
                        // replaced, so it counts as cancelled and not as something to tell the
                        // user.
                        if (!error.isEmpty())
                            return endLoad(error == QStringLiteral("net::ERR_ABORTED"), describeNetworkError(error));
                        m_loaderId = reply->value(QStringLiteral("loaderId")).toString();
                        // The load event can overtake the navigate reply. dispatch() then found no
                        // loader to compare with and left the id in m_lastLoaded. If the event for
                        // loader "A" came first and the reply now names "A", the load is already
                        // complete and has to be finished here.
                        if (!m_loaderId.isEmpty() && m_loaderId == m_lastLoaded)
                            finishLoad();
                    });
    }

    // An open load is answered as cancelled at once, without waiting for the browser.
    void stopLoading() {
        pageCommand(QStringLiteral("Page.stopLoading"), {}, {});
        if (m_open)
            endLoad(true, {});
        // Moves on even when no load is open, so that replies captured under the old number are
        // not taken for current ones.
        ++m_serial;
    }

    // The size is kept as well as sent: attach() applies the stored one, so a resize before the
    // page exists still decides its first layout.
    void resize(QSize size) {
        m_size = size;
        pageCommand(QStringLiteral("Emulation.setDeviceMetricsOverride"),
                    {{QStringLiteral("width"), size.width()},
                     {QStringLiteral("height"), size.height()},
                     {QStringLiteral("deviceScaleFactor"), 1},
                     {QStringLiteral("mobile"), false}},
                    {});
    }

    // Tells the page through the prefers-color-scheme media feature. Like the size, the look is
    // remembered for attach().
    void setLook(WebPage::Look look) {
        m_look = look;
        pageCommand(QStringLiteral("Emulation.setEmulatedMedia"),
                    {{QStringLiteral("features"),
                      QJsonArray{QJsonObject{
                          {QStringLiteral("name"), QStringLiteral("prefers-color-scheme")},
                          {QStringLiteral("value"),
                           look == WebPage::Look::dark ? QStringLiteral("dark") : QStringLiteral("light")}}}}},
                    {});
    }

    // returnByValue makes the browser serialise the result itself instead of returning a handle to
    // an object in the page. The reply is decoded on this thread and only the finished value is
    // handed to the page's thread.
    void evaluate(const QString& script, WebPage::Evaluated done) {
        pageCommand(QStringLiteral("Runtime.evaluate"),
                    {{QStringLiteral("expression"), script}, {QStringLiteral("returnByValue"), true}},
                    [this, done = std::move(done)](auto reply) {
                        std::expected<QJsonValue, PlatformError> result = evaluated(reply);
                        m_answers->post([done, result] { done(result); });
                    });
    }

    // Allocates the whole picture first, then fills it band by band. `size` is the area to capture
    // and may be taller than the viewport, which stays as it is.
    void snapshot(QSize size, WebPage::Pictured done) {
        auto picture = std::make_shared<QImage>(size, QImage::Format_ARGB32_Premultiplied);
        // QImage is null when the size is invalid or the memory cannot be had; nothing is asked of
        // the browser then.
        if (picture->isNull() || size.isEmpty())
            return m_answers->post([done] {
                done(std::unexpected(PlatformError{QStringLiteral("The page's picture could not be made.")}));
            });
        // A new QImage holds undefined pixels, so it gets a defined background before the bands
        // are drawn.
        picture->fill(Qt::white);
        takeBand(picture, 0, std::move(done));
    }

    // Only the viewport, as JPEG: a preview frame is small to send and quick to decode.
    void frame(QSize bound, WebPage::Pictured done) {
        pageCommand(QStringLiteral("Page.captureScreenshot"),
                    {{QStringLiteral("format"), QStringLiteral("jpeg")}, {QStringLiteral("quality"), 80}},
                    [this, bound, done = std::move(done)](auto reply) {
                        // Starts out as the failure and is replaced only once a picture was
                        // decoded: a reply whose data is no readable JPEG keeps the "could not be
                        // read" message, a refused command keeps the browser's.
                        std::expected<QImage, PlatformError> result = std::unexpected(
                            PlatformError{reply ? QStringLiteral("The page's picture could not be read.") : reply.error()});
                        if (reply) {
                            QImage shot = QImage::fromData(
                                QByteArray::fromBase64(reply->value(QStringLiteral("data")).toString().toLatin1()),
                                "JPEG");
                            // Scales down only, keeping the proportions: a 1600 × 1000 viewport
                            // with a bound of 800 × 800 becomes 800 × 500. An empty bound leaves
                            // the frame at full size.
                            if (!shot.isNull() && !bound.isEmpty()
                                && (shot.width() > bound.width() || shot.height() > bound.height()))
                                shot = shot.scaled(bound, Qt::KeepAspectRatio, Qt::SmoothTransformation);
                            if (!shot.isNull())
                                result = std::move(shot);
                        }
                        m_answers->post([done, result] { done(result); });
                    });
    }

    void point(WebPage::Pointer kind, QPointF at, QPointF wheel) {
        // Indexed by the value of WebPage::Pointer, so the order here must follow the enumerators:
        // move, press, release, wheel.
        static const char* const types[] = {"mouseMoved", "mousePressed", "mouseReleased", "mouseWheel"};
        QJsonObject event{{QStringLiteral("type"), QString::fromLatin1(types[int(kind)])},
                          {QStringLiteral("x"), at.x()},
                          {QStringLiteral("y"), at.y()}};
        if (kind == WebPage::Pointer::press || kind == WebPage::Pointer::release) {
            // Both press and release name the button and a click count of 1; the page derives its
            // click from the pair.
            event.insert(QStringLiteral("button"), QStringLiteral("left"));
            event.insert(QStringLiteral("clickCount"), 1);
        } else if (kind == WebPage::Pointer::wheel) {
            event.insert(QStringLiteral("deltaX"), wheel.x());
            event.insert(QStringLiteral("deltaY"), wheel.y());
        }
        pageCommand(QStringLiteral("Input.dispatchMouseEvent"), event, {});
    }

    void key(const WebPage::Key& key) {
        // Plain text goes in through Input.insertText, which puts it into the focused element
        // without key events. Text and name both empty does nothing.
        if (key.name.isEmpty()) {
            if (!key.text.isEmpty())
                pageCommand(QStringLiteral("Input.insertText"), {{QStringLiteral("text"), key.text}}, {});
            return;
        }
        // A key that types (Enter's "\r") goes down as keyDown with its text, so that a form submits;
        // one that only edits or moves goes down raw, as a browser sends it.
        QJsonObject down{{QStringLiteral("type"), key.text.isEmpty() ? QStringLiteral("rawKeyDown") : QStringLiteral("keyDown")},
                         {QStringLiteral("key"), key.name},
                         {QStringLiteral("code"), key.name},
                         {QStringLiteral("windowsVirtualKeyCode"), key.code},
                         {QStringLiteral("modifiers"), key.modifiers}};
        if (!key.text.isEmpty())
            down.insert(QStringLiteral("text"), key.text);
        // The release is the press with its type changed and its text removed, since text belongs
        // to the key going down. Both go through the same pipe one after the other, which keeps
        // their order.
        QJsonObject up = down;
        up.insert(QStringLiteral("type"), QStringLiteral("keyUp"));
        up.remove(QStringLiteral("text"));
        pageCommand(QStringLiteral("Input.dispatchKeyEvent"), down, {});
        pageCommand(QStringLiteral("Input.dispatchKeyEvent"), up, {});
    }

    // Counts the targets of type "page" in the whole browser, not just in our context. A failed
    // request gives 0, the same as no pages.
    void countPages(std::function<void(int)> done) {
        send(QStringLiteral("Target.getTargets"), {}, {}, [this, done = std::move(done)](auto reply) {
            int pages = 0;
            if (reply)
                for (const QJsonValue info : reply->value(QStringLiteral("targetInfos")).toArray())
                    if (info[QStringLiteral("type")].toString() == QStringLiteral("page"))
                        ++pages;
            m_answers->post([done, pages] { done(pages); });
        });
    }

    // Ends the browser and removes its profile; the thread ends after.
    void shutDown() {
        // A negative m_write means browserGone() already closed the pipe, so there is nobody left
        // to ask.
        if (m_write >= 0) {
            send(QStringLiteral("Browser.close"), {}, {});
            ::close(m_write);
            m_write = -1;
        }
        if (m_notifier)
            m_notifier->setEnabled(false);
        // Chromium also quits when its pipe closes; give it a moment to leave its profile tidy.
        int status = 0;
        bool ended = false;
        for (int i = 0; i < 50 && !ended; ++i) {
            // WNOHANG makes this a poll, and a match also reaps the process so that no zombie is
            // left. The wait blocks this thread for up to about 2.5 s, which is why shutDown is
            // queued here and not run by the page's destructor.
            ended = ::waitpid(m_pid, &status, WNOHANG) == m_pid;
            if (!ended)
                QThread::msleep(50);
        }
        // The second waitpid may block, since SIGKILL cannot be ignored; it returns once the
        // process has been collected.
        if (!ended) {
            ::kill(m_pid, SIGKILL);
            ::waitpid(m_pid, &status, 0);
        }
        if (m_read >= 0)
            ::close(m_read);
        m_read = -1;
        // Comes after the process has ended: a running browser could still write into the folder
        // while it is being removed.
        QDir(m_profile).removeRecursively();
        // Releases the callbacks still held by commands without an answer. When the page's
        // destructor queued this, the context is already null and what they post is dropped.
        failAll(gone());
        // Ends the event loop. The thread's finished signal then unregisters the thread and
        // deletes this object, so nothing may be queued to the browser after shutDown.
        thread()->quit();
    }

private:
    // Turns a Runtime.evaluate reply into a value or an error. For the script 1 + 1 the browser
    // sends a result with "value": 2 and 2 is returned; for a script giving undefined there is no
    // "value" member, and the answer is Undefined.
    std::expected<QJsonValue, PlatformError> evaluated(const std::expected<QJsonObject, QString>& reply) {
        if (!reply)
            return std::unexpected(PlatformError{reply.error()});
        // A script that throws still gets a successful protocol reply, with the exception
        // described inside it. The description of the thrown object is preferred, and the general
        // text is the fallback when there is none.
        if (reply->contains(QStringLiteral("exceptionDetails"))) {
            const QJsonObject details = reply->value(QStringLiteral("exceptionDetails")).toObject();
            const QString text = details.value(QStringLiteral("exception"))
                                     .toObject()
                                     .value(QStringLiteral("description"))
                                     .toString(details.value(QStringLiteral("text")).toString());
            return std::unexpected(PlatformError{QStringLiteral("The page's script failed: %1").arg(text)});
        }
        const QJsonObject result = reply->value(QStringLiteral("result")).toObject();
        return result.contains(QStringLiteral("value")) ? result.value(QStringLiteral("value"))
                                                        : QJsonValue(QJsonValue::Undefined);
    }

    // Takes the band starting at `top`, draws it, and asks for the next from inside the reply, so
    // one band is in flight at a time. A page 40000 pixels tall is taken at 0 and 16384 with full
    // height and at 32768 with the remaining 7232.
    void takeBand(std::shared_ptr<QImage> picture, int top, WebPage::Pictured done) {
        const int height = std::min(bandHeight, picture->height() - top);
        pageCommand(
            QStringLiteral("Page.captureScreenshot"),
            {{QStringLiteral("format"), QStringLiteral("png")},
             {QStringLiteral("captureBeyondViewport"), true},
             {QStringLiteral("clip"), QJsonObject{{QStringLiteral("x"), 0},
                                                  {QStringLiteral("y"), top},
                                                  {QStringLiteral("width"), picture->width()},
                                                  {QStringLiteral("height"), height},
                                                  {QStringLiteral("scale"), 1}}}},
            [this, picture, top, height, done = std::move(done)](auto reply) {
                const auto fail = [this, &done](const QString& message) {
                    m_answers->post([done, message] { done(std::unexpected(PlatformError{message})); });
                };
                if (!reply)
                    return fail(reply.error());
                const QImage band = QImage::fromData(
                    QByteArray::fromBase64(reply->value(QStringLiteral("data")).toString().toLatin1()), "PNG");
                // The size has to match exactly. A band of another height would leave a gap or
                // cover its neighbour, so the snapshot fails instead of giving a picture with
                // wrong parts.
                if (band.isNull() || band.width() != picture->width() || band.height() != height)
                    return fail(QStringLiteral("The page's picture could not be read."));
                {
                    // The inner block ends the painter before the picture is moved out below; a
                    // QImage must not be moved while it is being painted on.
                    QPainter painter(picture.get());
                    // Source replaces the white background with the band's pixels, transparency
                    // included, where the default mode would blend them over it.
                    painter.setCompositionMode(QPainter::CompositionMode_Source);
                    painter.drawImage(0, top, band);
                }
                // Each step raises `top` by a band's height, so the recursion ends when the bands
                // reach the bottom. It goes through the event loop and does not deepen the stack.
                if (top + height < picture->height())
                    return takeBand(picture, top + height, done);
                QImage whole = std::move(*picture);
                m_answers->post([done, whole] { done(whole); });
            });
    }

    // With "flatten" the session's messages share the one pipe and are told apart by their
    // sessionId. Once that id is stored, pageCommand() sends directly and no longer queues.
    void attach() {
        send(QStringLiteral("Target.attachToTarget"),
             {{QStringLiteral("targetId"), m_target}, {QStringLiteral("flatten"), true}}, {}, [this](auto reply) {
                 if (!reply)
                     return browserGone(reply.error());
                 m_session = reply->value(QStringLiteral("sessionId")).toString();
                 // Events are switched on before the queued commands go out. A navigation sent
                 // earlier could finish without its load event being reported.
                 send(QStringLiteral("Page.enable"), {}, m_session);
                 send(QStringLiteral("Page.setLifecycleEventsEnabled"), {{QStringLiteral("enabled"), true}},
                      m_session);
                 send(QStringLiteral("Emulation.setScrollbarsHidden"), {{QStringLiteral("hidden"), true}}, m_session);
                 // Taken out first, but sent last: the stored size and look have to be in force
                 // before a queued navigation, so that the page's first layout already has them.
                 auto queued = std::exchange(m_queued, {});
                 resize(m_size);
                 setLook(m_look);
                 for (auto& [method, params, reply2] : queued)
                     send(method, params, m_session, std::move(reply2));
             });
    }

    // A command to our page, held until the page is attached.
    void pageCommand(const QString& method, const QJsonObject& params, Reply reply) {
        // The session id doubles as the mark that startup is done. Queued commands keep their
        // order and their reply handlers.
        if (m_session.isEmpty()) {
            m_queued.push_back({method, params, std::move(reply)});
            return;
        }
        send(method, params, m_session, std::move(reply));
    }

    // Sends to the browser itself when `session` is empty, otherwise to the page. On a closed
    // connection the reply is called at once with an error, inside this call.
    void send(const QString& method, const QJsonObject& params, const QString& session, Reply reply = {}) {
        if (m_write < 0) {
            if (reply)
                reply(std::unexpected(gone()));
            return;
        }
        // The browser repeats this id in its answer, which is how dispatch() finds the handler.
        const int id = ++m_nextId;
        QJsonObject message{{QStringLiteral("id"), id}, {QStringLiteral("method"), method}};
        if (!params.isEmpty())
            message.insert(QStringLiteral("params"), params);
        if (!session.isEmpty())
            message.insert(QStringLiteral("sessionId"), session);
        QByteArray bytes = QJsonDocument(message).toJson(QJsonDocument::Compact);
        // Messages on the DevTools pipe are separated by a zero byte; without it the browser would
        // go on waiting for the rest.
        bytes.append('\0');
        // Stored before writing, so that a failed write reaches this handler too: browserGone()
        // answers what is in the map. Commands without a handler are not stored, and their answers
        // are passed over.
        if (reply)
            m_replies.insert(id, std::move(reply));
        // The browser's thread may wait on the pipe: it is not the main thread.
        qsizetype written = 0;
        // A pipe may take less than was offered, so the rest is offered again until the whole
        // message is through; half a message would spoil the ones after it.
        while (written < bytes.size()) {
            const ssize_t n = ::write(m_write, bytes.constData() + written, size_t(bytes.size() - written));
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                return browserGone(gone());
            written += n;
        }
    }

    void readAvailable() {
        char buffer[65536];
        // Drains the pipe before returning. EAGAIN means it is empty for now, while a read of 0
        // bytes means that the browser's end is closed.
        for (;;) {
            const ssize_t n = ::read(m_read, buffer, sizeof buffer);
            if (n < 0 && errno == EINTR)
                continue;
            if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
                return;
            if (n <= 0)
                return browserGone(gone());
            // A read may stop in the middle of a message or hold several. The reader is a member,
            // so it sees the bytes of successive reads in order.
            auto messages = m_reader.feed(QByteArrayView(buffer, n));
            if (!messages)
                return browserGone(messages.error().message);
            for (const QJsonObject& message : *messages)
                dispatch(message);
        }
    }

    // A message with an "id" answers a command; one without is an event, recognised by its method.
    void dispatch(const QJsonObject& message) {
        if (message.contains(QStringLiteral("id"))) {
            // take() removes the handler before it is called, so it runs at most once and may
            // itself send new commands.
            Reply reply = m_replies.take(message.value(QStringLiteral("id")).toInt());
            if (!reply)
                return;
            if (message.contains(QStringLiteral("error")))
                reply(std::unexpected(
                    QStringLiteral("The browser refused a request: %1")
                        .arg(message.value(QStringLiteral("error"))[QStringLiteral("message")].toString())));
            else
                reply(message.value(QStringLiteral("result")).toObject());
            return;
        }
        const QString method = message.value(QStringLiteral("method")).toString();
        const QJsonObject params = message.value(QStringLiteral("params")).toObject();
        if (method == QStringLiteral("Target.targetCreated")) {
            const QJsonObject info = params.value(QStringLiteral("targetInfo")).toObject();
            const QString id = info.value(QStringLiteral("targetId")).toString();
            // Our own page is announced as well, possibly before the createTarget reply has told
            // us its id. While m_target is empty, belonging to our context is therefore not enough
            // to have a page closed; having an opener is.
            const bool ours = info.value(QStringLiteral("browserContextId")).toString() == m_context;
            const bool opened = !info.value(QStringLiteral("openerId")).toString().isEmpty();
            // A popup, or any other page in our context once ours is known: the capture has one page.
            if (info.value(QStringLiteral("type")).toString() == QStringLiteral("page") && id != m_target
                && (opened || (ours && !m_target.isEmpty())))
                send(QStringLiteral("Target.closeTarget"), {{QStringLiteral("targetId"), id}}, {});
        } else if (method == QStringLiteral("Page.lifecycleEvent")) {
            // Lifecycle events come for several stages and for subframes as well. Chromium gives a
            // page's main frame the same id as its target, so this keeps just the load event of
            // the page itself.
            if (params.value(QStringLiteral("name")).toString() != QStringLiteral("load")
                || params.value(QStringLiteral("frameId")).toString() != m_target)
                return;
            // Recorded even when it matches nothing yet, for the navigate reply in load() to
            // compare with.
            m_lastLoaded = params.value(QStringLiteral("loaderId")).toString();
            // With a load open but its loader unknown or different, the event is left at that: it
            // belongs to an older document or arrived ahead of the reply. With no load open, the
            // page went somewhere by itself.
            if (m_open && !m_loaderId.isEmpty() && m_lastLoaded == m_loaderId)
                finishLoad();
            else if (!m_open)
                followed();
        } else if (method == QStringLiteral("Target.detachedFromTarget")
                   && params.value(QStringLiteral("sessionId")).toString() == m_session) {
            // The browser process may live on, but without its session the page can no longer be
            // commanded, so it is treated as ended.
            browserGone(gone());
        }
    }

    // Reads the address and title from the page before reporting, since a redirect or a script may
    // have changed them. The load stays open until that answer is in.
    void finishLoad() {
        const quint64 serial = m_serial;
        // The document has loaded, so the deadline must not turn it into a failure while the
        // address and title are read.
        m_requestTimer->stop();
        send(QStringLiteral("Runtime.evaluate"),
             {{QStringLiteral("expression"), QStringLiteral("[location.href, document.title]")},
              {QStringLiteral("returnByValue"), true}},
             m_session, [this, serial](auto reply) {
                 // A newer load, a stop or a failure may have come while the page was asked; that
                 // load has then been dealt with elsewhere.
                 if (serial != m_serial || !m_open)
                     return;
                 m_open = false;
                 const QJsonArray both =
                     reply ? reply->value(QStringLiteral("result"))[QStringLiteral("value")].toArray() : QJsonArray();
                 const QUrl url(both.at(0).toString());
                 const QString title = both.at(1).toString();
                 m_answers->post([url, title, answers = m_answers] { answers->finished(url, title); });
             });
    }

    // A page the user reached by following a link in the preview: its address and title are what a
    // capture now records.
    void followed() {
        send(QStringLiteral("Runtime.evaluate"),
             {{QStringLiteral("expression"), QStringLiteral("[location.href, document.title]")},
              {QStringLiteral("returnByValue"), true}},
             m_session, [this](auto reply) {
                 // A load started in the meantime will report its own address, so this one is
                 // dropped.
                 if (!reply || m_open)
                     return;
                 const QJsonArray both = reply->value(QStringLiteral("result"))[QStringLiteral("value")].toArray();
                 const QUrl url(both.at(0).toString());
                 const QString title = both.at(1).toString();
                 m_answers->post([url, title, answers = m_answers] { answers->followed(url, title); });
             });
    }

    void requestTimedOut() {
        if (!m_open)
            return;
        pageCommand(QStringLiteral("Page.stopLoading"), {}, {});
        // A navigate reply that arrives after the timeout is then seen as superseded and cannot
        // complete a load that was already reported as failed.
        ++m_serial;
        endLoad(false, QStringLiteral("The request timed out."));
    }

    // Ends the open load at most once: the first caller closes it, and a later stop, timeout or
    // error finds nothing to end.
    void endLoad(bool cancelled, const QString& message) {
        if (!m_open)
            return;
        m_open = false;
        m_requestTimer->stop();
        answerFailure(cancelled, message);
    }

    // Reports without touching the load state, so load() can use it for a superseded navigation
    // while a newer one is open.
    void answerFailure(bool cancelled, const QString& message) {
        m_answers->post(
            [cancelled, message, answers = m_answers] { answers->failed(WebPage::Failure{cancelled, message}); });
    }

    // Told once, whether or not a load runs: a page shown as loaded must not stay on screen frozen.
    void browserGone(const QString& message) {
        // A closed pipe stays readable, so an enabled notifier would fire without end.
        if (m_notifier)
            m_notifier->setEnabled(false);
        if (m_write >= 0)
            ::close(m_write);
        // Marked closed before the handlers run. A handler that sends another command then gets
        // its error at once instead of writing to a closed descriptor.
        m_write = -1;
        failAll(message);
        // Handlers are failed on each call, but the owner hears of the end once. The process and
        // its profile are left to shutDown(), which runs when the page is released.
        if (std::exchange(m_gone, true))
            return;
        m_open = false;
        m_requestTimer->stop();
        m_answers->post([message, answers = m_answers] {
            answers->failed(WebPage::Failure{false, message, true});
        });
    }

    // Both containers are emptied into temporaries before a handler is called, because a handler
    // may send or queue again and would change the container being walked.
    void failAll(const QString& message) {
        for (Reply& reply : std::exchange(m_replies, {}))
            reply(std::unexpected(message));
        for (auto& queued : std::exchange(m_queued, {}))
            if (queued.reply)
                queued.reply(std::unexpected(message));
    }

    // A page command waiting for the session. The session id is not part of it, as it is added
    // when attach() sends the command.
    struct Queued {
        QString method;
        QJsonObject params;
        Reply reply;
    };

    pid_t m_pid;
    // Our end of the command pipe; -1 once it is closed, which send() takes as the sign that the
    // browser is gone.
    int m_write;
    // Our end of the answer pipe. browserGone() leaves it open and shutDown() closes it.
    int m_read;
    QString m_profile;
    QSize m_size;
    WebPage::Look m_look;
    std::shared_ptr<ChromiumAnswers> m_answers;
    QSocketNotifier* m_notifier = nullptr;
    QTimer* m_requestTimer = nullptr;
    DevToolsMessageReader m_reader;
    // Raised before use, so the first command has id 1.
    int m_nextId = 0;
    // Handlers of the commands sent and not yet answered, by message id.
    QHash<int, Reply> m_replies;
    std::vector<Queued> m_queued;
    QString m_context;
    QString m_target;
    QString m_session;
    // Raised by a new load, a stop and a timeout. Replies compare the number they captured with it
    // to see whether they are still current.
    quint64 m_serial = 0;
    // True from load() until that load's result is decided. It also separates a load that was
    // asked for from one the page began itself.
    bool m_open = false;
    // Set with the first report that the browser ended, so that a later one is not passed on.
    bool m_gone = false;
    // The loader of the latest navigation; empty until its reply has come.
    QString m_loaderId;
    // The loader of the page's latest load event, kept in case that event precedes the navigate
    // reply.
    QString m_lastLoaded;
};


// The lookup happens once, here. A path that is given is stored unchecked, and unavailableReason()
// tests it later.
WebPagesChromium::WebPagesChromium(QString executable)
    : m_executable(executable.isEmpty() ? findExecutable() : std::move(executable)) {}

namespace {

// The start time of a process in clock ticks since boot (field 22 of its stat line); none when it is
// gone. The comm field may hold spaces and parentheses, so the fields are counted after the last ')'.
std::optional<QByteArray> processStartTime(qint64 pid) {
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return std::nullopt;
    // Files under /proc report a size of 0, so the line is read to its end and not by size.
    const QByteArray line = stat.readAll();
    const qsizetype close = line.lastIndexOf(')');
    if (close < 0)
        return std::nullopt;
    // Skipping ')' and the blank after it makes the state the first entry. For "42 (a b) S 1 …"
    // entry 0 is "S", field 3, so field 22 is entry 22 − 3 = 19.
    const QList<QByteArray> fields = line.mid(close + 2).split(' ');
    // After the comm field, the state is field 3: the start time, field 22, is the 20th from there.
    if (fields.size() < 20)
        return std::nullopt;
    return fields[19];
}

// One line with the pid and its start time, such as "4242 981234", in the form
// sweepLeftoverProfiles() splits again. If the start time cannot be read, "0" stands in its place.
QByteArray ownerRecord() {
    const qint64 pid = ::getpid();
    return QByteArray::number(pid) + ' ' + processStartTime(pid).value_or(QByteArray("0")) + '\n';
}

// How long a profile folder without a readable owner file is left alone. open() makes the folder a
// moment before the file, so a fresh one may belong to a start under way.
constexpr qint64 unownedProfileAgeSeconds = 3600;

} // namespace

// Removes profile folders whose owning process is gone and returns how many it removed. A folder
// that cannot be removed completely is not counted.
int WebPagesChromium::sweepLeftoverProfiles(const QString& folder) {
    int removed = 0;
    const QFileInfoList candidates =
        QDir(folder).entryInfoList({QStringLiteral("talvorn-web-*")}, QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot);
    for (const QFileInfo& candidate : candidates) {
        struct stat status {};
        const QByteArray path = QFile::encodeName(candidate.absoluteFilePath());
        // lstat does not follow a symbolic link, so a link with a matching name is passed over, as
        // is a folder of another user: the temporary folder is shared.
        if (::lstat(path.constData(), &status) != 0 || !S_ISDIR(status.st_mode) || status.st_uid != ::getuid())
            continue;
        QFile owner(QDir(candidate.absoluteFilePath()).filePath(ownerFileName));
        bool leftover = false;
        if (owner.open(QIODevice::ReadOnly)) {
            const QList<QByteArray> fields = owner.readAll().trimmed().split(' ');
            bool numeric = false;
            // A first field that is no number gives no start time, and the folder then counts as
            // leftover.
            const qint64 pid = fields.value(0).toLongLong(&numeric);
            // With "4242 981234" on record, the folder is kept while process 4242 exists and
            // started at 981234. If there is no such process, or it started at another time, the
            // folder goes.
            const std::optional<QByteArray> started = numeric ? processStartTime(pid) : std::nullopt;
            // A pid used again by another process is no owner.
            leftover = !started || *started != fields.value(1);
        } else {
            // Without an owner file the age of the folder decides, measured from its last
            // modification.
            leftover = QDateTime::fromSecsSinceEpoch(status.st_mtim.tv_sec).secsTo(QDateTime::currentDateTime())
                       > unownedProfileAgeSeconds;
        }
        if (leftover && QDir(candidate.absoluteFilePath()).removeRecursively())
            ++removed;
    }
    return removed;
}

// Gives an empty string when neither place has the browser, which unavailableReason() then
// reports.
QString WebPagesChromium::findExecutable() {
    // Debian's command is a shell script around the browser; the browser itself is the process to own,
    // so that ending it ends the browser and nothing outlives it.
    const QString debian = QStringLiteral("/usr/lib/chromium/chromium-headless-shell");
    if (QFileInfo(debian).isExecutable())
        return debian;
    return QStandardPaths::findExecutable(QStringLiteral("chromium-headless-shell"));
}

// Looks at the file anew on each call, so a browser removed while the application runs is noticed
// before open() tries to start it.
std::optional<QString> WebPagesChromium::unavailableReason() const {
    if (!m_executable.isEmpty() && QFileInfo(m_executable).isExecutable())
        return std::nullopt;
    return WebPagesUnsupported().unavailableReason();
}

// Gets everything ready on the caller's thread and returns before the browser has answered;
// commands given right away are queued. A failed step undoes the ones before it, so no profile
// folder or pipe end stays behind. Later startup errors arrive through onFailed.
std::expected<std::unique_ptr<WebPage>, PlatformError> WebPagesChromium::open(QSize size, WebPage::Look look) {
    if (auto reason = unavailableReason())
        return std::unexpected(PlatformError{*reason});
    const auto failed = [] {
        return std::unexpected(PlatformError{QStringLiteral("The browser for web page capture could not be started.")});
    };
    // mkdtemp writes the chosen name over the X's in this buffer and makes the folder accessible
    // to the user alone.
    QByteArray profile = QDir(QDir::tempPath()).filePath(QStringLiteral("talvorn-web-XXXXXX")).toLocal8Bit();
    if (!::mkdtemp(profile.data()))
        return failed();
    const QString profileFolder = QString::fromLocal8Bit(profile);
    // Claimed before the browser starts, so a kill at any point leaves a folder the next start sweeps.
    if (QFile owner(QDir(profileFolder).filePath(ownerFileName));
        !owner.open(QIODevice::WriteOnly | QIODevice::NewOnly) || owner.write(ownerRecord()) < 0) {
        QDir(profileFolder).removeRecursively();
        return failed();
    }
    // `commands` carries our messages to the browser and `answers` its messages to us; index 0 is
    // the reading end, 1 the writing end.
    int commands[2];
    int answers[2];
    if (::pipe2(commands, O_CLOEXEC) != 0) {
        QDir(profileFolder).removeRecursively();
        return failed();
    }
    if (::pipe2(answers, O_CLOEXEC) != 0) {
        ::close(commands[0]);
        ::close(commands[1]);
        QDir(profileFolder).removeRecursively();
        return failed();
    }
    // The number 3 or 4 may be free here, and pipe2 could have handed it out. Were answers[1] 3,
    // placing commands[0] on 3 would overwrite it before it was copied to 4.
    for (int* fd : {&commands[0], &commands[1], &answers[0], &answers[1]})
        *fd = lifted(*fd);

    // With --remote-debugging-pipe the browser reads commands from descriptor 3 and writes answers
    // to 4, so no network port is opened.
    QList<QByteArray> arguments{m_executable.toLocal8Bit(),
                                "--remote-debugging-pipe",
                                "--user-data-dir=" + profile,
                                "--no-first-run",
                                "--no-default-browser-check",
                                "--disable-background-networking",
                                "--disable-component-update",
                                "--disable-default-apps",
                                "--disable-extensions",
                                "--disable-sync",
                                "--disable-breakpad",
                                "--mute-audio",
                                "--hide-scrollbars"};
    // Chromium refuses its sandbox to root; anyone else keeps it.
    if (::geteuid() == 0)
        arguments.append("--no-sandbox");
    // The pointers lead into the byte arrays of `arguments`, which must stay unchanged and alive
    // until posix_spawn has returned.
    std::vector<char*> argv;
    for (QByteArray& argument : arguments)
        argv.push_back(argument.data());
    argv.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The browser gets no input from the application's terminal and prints nothing to it.
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    // The copies made by dup2 are not close-on-exec, unlike the originals, so the browser inherits
    // its two ends as 3 and 4 but not ours.
    posix_spawn_file_actions_adddup2(&actions, commands[0], 3);
    posix_spawn_file_actions_adddup2(&actions, answers[1], 4);
    pid_t pid = 0;
    // Returns an error number instead of setting errno; `pid` is meaningful only when it is 0. Our
    // copies of the browser's ends are closed either way, because an open copy of answers[1] would
    // keep the end of the browser from showing as the end of the pipe.
    const int spawned = ::posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(commands[0]);
    ::close(answers[1]);
    if (spawned != 0) {
        ::close(commands[1]);
        ::close(answers[0]);
        QDir(profileFolder).removeRecursively();
        return failed();
    }

    std::unique_ptr<WebPageChromium> page(new WebPageChromium);
    page->m_size = size;
    page->m_pid = pid;
    page->m_profile = profileFolder;
    page->m_answers = std::make_shared<ChromiumAnswers>();
    // Made on the caller's thread, so the answers run there. That thread needs a running event
    // loop to receive them.
    auto* context = new QObject;
    page->m_answers->context = context;
    // The callbacks hold the plain pointer. They run through the context object, which the page's
    // destructor deletes, so they are not called once the page is gone.
    WebPageChromium* raw = page.get();
    page->m_answers->finished = [raw](const QUrl& url, const QString& title) {
        // Set before onFinished, so that the owner can read the new address and title inside its
        // callback.
        raw->m_url = url;
        raw->m_title = title;
        raw->onFinished();
    };
    page->m_answers->failed = [raw](const WebPage::Failure& failure) { raw->onFailed(failure); };
    page->m_answers->followed = [raw](const QUrl& url, const QString& title) {
        // A reload, or a load event after one already reported, changes nothing the owner needs to
        // know.
        if (url == raw->m_url && title == raw->m_title)
            return;
        raw->m_url = url;
        raw->m_title = title;
        raw->onFollowed();
    };

    auto* thread = new QThread;
    thread->setObjectName(QStringLiteral("Web page browser"));
    auto* browser = new ChromiumBrowser(pid, commands[1], answers[0], profileFolder, size, look, page->m_answers);
    browser->moveToThread(thread);
    {
        // Registered before the thread starts, so that its removal cannot come before its
        // insertion.
        QMutexLocker lock(&endingBrowsers().mutex);
        endingBrowsers().threads.insert(thread);
    }
    // The direct connection runs the removal on the ending thread itself. A queued one would need
    // the caller's event loop, which no longer turns while the application quits.
    QObject::connect(
        thread, &QThread::finished, thread,
        [thread] {
            QMutexLocker lock(&endingBrowsers().mutex);
            endingBrowsers().threads.erase(thread);
        },
        Qt::DirectConnection);
    // The browser lives on the ending thread, which still carries out deferred deletions after the
    // finished signal; its notifier and timer go with it as children.
    QObject::connect(thread, &QThread::finished, browser, &QObject::deleteLater);
    QObject::connect(thread, &QThread::finished, thread, &QObject::deleteLater);
    page->m_browser = browser;
    thread->start();
    // Queued before the page is handed out, so start() runs ahead of the calls made on the page.
    // load() relies on this for its timer.
    QMetaObject::invokeMethod(browser, [browser] { browser->start(); }, Qt::QueuedConnection);
    return page;
}

// Does not wait for the browser: it cuts off the answers, queues the shutdown and returns.
WebPageChromium::~WebPageChromium() {
    QObject* context = nullptr;
    {
        QMutexLocker lock(&m_answers->mutex);
        // Detached under the lock, so that post() on the browser's thread either finished queuing
        // before this or finds no context.
        context = std::exchange(m_answers->context, nullptr);
    }
    // Answers already posted die with their receiver.
    delete context;
    ChromiumBrowser* browser = m_browser;
    // Queued calls to one object run in order, so commands given earlier are carried out first and
    // the browser still exists for them.
    QMetaObject::invokeMethod(browser, [browser] { browser->shutDown(); }, Qt::QueuedConnection);
}

void WebPageChromium::load(const QUrl& address, std::chrono::milliseconds requestTimeout) {
    // The queued call captures the browser and not this page, which may be released before the
    // call runs. The other methods do the same.
    ChromiumBrowser* browser = m_browser;
    QMetaObject::invokeMethod(browser, [browser, address, requestTimeout] { browser->load(address, requestTimeout); },
                              Qt::QueuedConnection);
}

void WebPageChromium::stopLoading() {
    ChromiumBrowser* browser = m_browser;
    QMetaObject::invokeMethod(browser, [browser] { browser->stopLoading(); }, Qt::QueuedConnection);
}

void WebPageChromium::resize(QSize size) {
    // The page keeps its own copy on its own thread; the browser's is changed later, on the other
    // thread.
    m_size = size;
    ChromiumBrowser* browser = m_browser;
    QMetaObject::invokeMethod(browser, [browser, size] { browser->resize(size); }, Qt::QueuedConnection);
}

void WebPageChromium::setLook(Look look) {
    ChromiumBrowser* browser = m_browser;
    QMetaObject::invokeMethod(browser, [browser, look] { browser->setLook(look); }, Qt::QueuedConnection);
}

// `done` crosses to the browser's thread as a copy and is called back on the page's thread. It is
// dropped without a call if the page is released first.
void WebPageChromium::evaluate(const QString& script, Evaluated done) {
    ChromiumBrowser* browser = m_browser;
    QMetaObject::invokeMethod(browser, [browser, script, done] { browser->evaluate(script, done); },
                              Qt::QueuedConnection);
}

void WebPageChromium::snapshot(QSize size, Pictured done) {
    ChromiumBrowser* browser = m_browser;
    QMetaObject::invokeMethod(browser, [browser, size, done] { browser->snapshot(size, done); }, Qt::QueuedConnection);
}

void WebPageChromium::frame(QSize bound, Pictured done) {
    ChromiumBrowser* browser = m_browser;
    QMetaObject::invokeMethod(browser, [browser, bound, done] { browser->frame(bound, done); }, Qt::QueuedConnection);
}

void WebPageChromium::point(Pointer kind, QPointF at, QPointF wheel) {
    ChromiumBrowser* browser = m_browser;
    QMetaObject::invokeMethod(browser, [browser, kind, at, wheel] { browser->point(kind, at, wheel); },
                              Qt::QueuedConnection);
}

void WebPageChromium::key(const Key& key) {
    ChromiumBrowser* browser = m_browser;
    QMetaObject::invokeMethod(browser, [browser, key] { browser->key(key); }, Qt::QueuedConnection);
}

void WebPageChromium::countPages(std::function<void(int)> done) {
    ChromiumBrowser* browser = m_browser;
    QMetaObject::invokeMethod(browser, [browser, done] { browser->countPages(done); }, Qt::QueuedConnection);
}

} // namespace talvorn::platform
