/*
 * Routes hand-built notification responses and requests through a delegate whose handlers are
 * recording lambdas. A click ends as an entry in one of the fixture's lists or a step of its
 * counter, and a question about showing a notice ends as a Presentation value. A task or capture
 * is named twice, by the notification's identifier and by its user info, and the tests spoil one
 * part at a time to show that the parts must agree.
 */
#include "TALVORN/automation/taskbridge/TaskNotificationDelegate.h"

#include "TALVORN/automation/taskbridge/TaskNotificationEvent.h"
#include "platform/notifications/Notifications.h"

#include <QCryptographicHash>
#include <QUrl>
#include <gtest/gtest.h>

namespace talvorn {
namespace {

using D = TaskNotificationDelegate;
using Action = platform::NotificationResponse::Action;

const QUuid task = QUuid::fromString(QStringLiteral("3F2504E0-4F89-11D3-9A0C-0305E82C3301"));
const QString taskIdentifier = QStringLiteral("talvorn.task.3F2504E0-4F89-11D3-9A0C-0305E82C3301");
// The space gives the conversion from path to URL and back a character that URLs treat specially.
const QString capturePath = QStringLiteral("/home/u/Pictures/TALVORN/Shot 1.png");

// Returns "capture." followed by the path's SHA-256 in lower-case hex, 8 + 64 = 72 characters. The
// delegate receives this function as a handler, so it can work out the identifier a path should
// have and compare it with the one that arrived.
QString captureIdentifier(const QString& path) {
    return QStringLiteral("capture.") + QString::fromLatin1(QCryptographicHash::hash(path.toUtf8(), QCryptographicHash::Sha256).toHex());
}

struct TaskNotificationDelegateTest : ::testing::Test {
    QList<QUuid> openedTasks;
    QStringList openedCaptures;
    int timers = 0;
    // The answer the middle handler gives; a test sets it to false to play a task whose notice is
    // no longer wanted.
    bool presents = true;
    QList<std::pair<QUuid, TrackedTaskState>> asked;
    // Declared after the fields its lambdas use, so it is built last and destroyed first.
    D delegate{D::Handlers{[this](const QUuid& id) { openedTasks.append(id); },
                           [this](const QUuid& id, TrackedTaskState state) {
                               asked.append({id, state});
                               return presents;
                           },
                           [this](const QString& path) { openedCaptures.append(path); }, &captureIdentifier,
                           [this] { ++timers; }}};

    // The defaults make a valid click, so a test that changes one argument knows what caused a
    // refusal.
    static platform::NotificationResponse taskResponse(QMap<QString, QString> info, QString identifier = taskIdentifier,
                                                       Action action = Action::clicked) {
        return {identifier, TaskNotificationEvent::category, std::move(info), action};
    }
    static platform::NotificationRequest taskRequest(QMap<QString, QString> info, QString identifier = taskIdentifier) {
        platform::NotificationRequest request;
        request.identifier = identifier;
        request.category = TaskNotificationEvent::category;
        request.userInfo = std::move(info);
        return request;
    }
};

TEST_F(TaskNotificationDelegateTest, ClicksReachOnlyTheTaskCaptureOrTimerTheirOwnEntriesName) {
    const QMap<QString, QString> info{{QStringLiteral("taskID"), taskIdText(task)}};
    delegate.didReceive(taskResponse(info));
    EXPECT_EQ(openedTasks, QList<QUuid>{task}) << "no state needed for a click";

    // Identifier and entry are lowered together and still agree with each other, so the refusal
    // rests on case alone.
    delegate.didReceive(taskResponse({{QStringLiteral("taskID"), taskIdText(task).toLower()}},
                                     QStringLiteral("talvorn.task.") + taskIdText(task).toLower()));
    delegate.didReceive(taskResponse(info, taskIdentifier, Action::dismissed));
    delegate.didReceive({taskIdentifier, QStringLiteral("talvorn.other"), info, Action::clicked});
    EXPECT_EQ(openedTasks.size(), 1) << "lower case, a dismissal and another category open nothing";

    // Category and entries are empty and the action is a dismissal, so the identifier alone
    // decides here.
    delegate.didReceive({D::timerIdentifier, QString(), {}, Action::dismissed});
    EXPECT_EQ(timers, 1) << "any response to the timer's notification opens the timer";

    const QString url = QUrl::fromLocalFile(capturePath).toString();
    delegate.didReceive({captureIdentifier(capturePath), D::captureCategory, {{D::captureEntry, url}}, Action::clicked});
    EXPECT_EQ(openedCaptures, QStringList{capturePath});
    // The entry is a sound file URL, but the identifier is the hash of a different path.
    delegate.didReceive({captureIdentifier(QStringLiteral("/other.png")), D::captureCategory, {{D::captureEntry, url}},
                         Action::clicked});
    delegate.didReceive({captureIdentifier(capturePath), D::captureCategory,
                         {{D::captureEntry, QStringLiteral("https://example.com/Shot 1.png")}}, Action::clicked});
    EXPECT_EQ(openedCaptures.size(), 1) << "another file's identifier or a web address opens nothing";
    EXPECT_EQ(openedTasks.size(), 1);
}

TEST_F(TaskNotificationDelegateTest, InFrontATaskNoticeShowsSilentlyOnlyWhileStillWanted) {
    const QMap<QString, QString> running{{QStringLiteral("taskID"), taskIdText(task)},
                                         {QStringLiteral("state"), QStringLiteral("running")}};
    EXPECT_EQ(delegate.willPresent(taskRequest(running)), D::Presentation::shownSilently);
    // Stops the test if the handler was not asked, since front() needs a non-empty list.
    ASSERT_EQ(asked.size(), 1);
    EXPECT_EQ(asked.front().second, TrackedTaskState::running);
    presents = false;
    EXPECT_EQ(delegate.willPresent(taskRequest(running)), D::Presentation::hidden);

    // Set back to true so that the next two refusals come from the missing or misspelled state,
    // not from the handler.
    presents = true;
    EXPECT_EQ(delegate.willPresent(taskRequest({{QStringLiteral("taskID"), taskIdText(task)}})), D::Presentation::hidden)
        << "no state, not shown";
    EXPECT_EQ(delegate.willPresent(taskRequest({{QStringLiteral("taskID"), taskIdText(task)},
                                                {QStringLiteral("state"), QStringLiteral("Running")}})),
              D::Presentation::hidden);

    platform::NotificationRequest timer;
    timer.identifier = D::timerIdentifier;
    EXPECT_EQ(delegate.willPresent(timer), D::Presentation::shown);
    platform::NotificationRequest capture;
    capture.identifier = captureIdentifier(capturePath);
    capture.category = D::captureCategory;
    capture.userInfo = {{D::captureEntry, QUrl::fromLocalFile(capturePath).toString()}};
    EXPECT_EQ(delegate.willPresent(capture), D::Presentation::shown);
    // Only the identifier changes; the category and the file URL stay those just shown.
    capture.identifier = captureIdentifier(QStringLiteral("/elsewhere.png"));
    EXPECT_EQ(delegate.willPresent(capture), D::Presentation::hidden);
    platform::NotificationRequest other;
    other.identifier = QStringLiteral("talvorn.statistics.1");
    EXPECT_EQ(delegate.willPresent(other), D::Presentation::hidden);
}

} // namespace
} // namespace talvorn
