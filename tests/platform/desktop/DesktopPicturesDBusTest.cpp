#include "platform/desktop/DesktopPicturesPlasma.h"
#include "platform/desktop/DesktopPicturesXfce.h"

#include "tests/support/TestSupport.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusVariant>
#include <QJsonArray>
#include <QJsonDocument>
#include <QMutex>
#include <QRegularExpression>
#include <QThread>
#include <QUrl>

#include <gtest/gtest.h>

namespace {

using talvorn::platform::DesktopPictureOptions;
using talvorn::platform::DesktopScreen;

// Plasma's shell as far as scripts go: it keeps each script it is handed and answers the last text
// a test gave it.
class PlasmaStandIn final : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.kde.PlasmaShell")
public:
    QStringList scripts() const {
        QMutexLocker lock(&m_lock);
        return m_scripts;
    }
    void setAnswer(const QString& answer) {
        QMutexLocker lock(&m_lock);
        m_answer = answer;
    }

public Q_SLOTS:
    QString evaluateScript(const QString& script) {
        // The bus calls this on the fixture's thread while a test may be reading scripts() or
        // changing the answer on the main thread.
        QMutexLocker lock(&m_lock);
        m_scripts.append(script);
        return m_answer;
    }

private:
    mutable QMutex m_lock;
    QStringList m_scripts;
    QString m_answer;
};

// XFCE's settings daemon: properties of one channel kept as they came.
class XfconfStandIn final : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.xfce.Xfconf")
public:
    QVariantMap properties() const {
        QMutexLocker lock(&m_lock);
        return m_properties;
    }

public Q_SLOTS:
    void SetProperty(const QString& channel, const QString& property, const QDBusVariant& value) {
        QMutexLocker lock(&m_lock);
        // Channel and property share one flat key, so a later write to the same pair replaces the
        // earlier one: "xfce4-desktop" and "/a/b" become "xfce4-desktop:/a/b".
        m_properties.insert(channel + QLatin1Char(':') + property, value.variant());
    }
    QDBusVariant GetProperty(const QString& channel, const QString& property) {
        QMutexLocker lock(&m_lock);
        return QDBusVariant(m_properties.value(channel + QLatin1Char(':') + property));
    }

private:
    mutable QMutex m_lock;
    QVariantMap m_properties;
};

// The stand-ins answer on a connection and a thread of their own: the backends wait for the reply on
// the main thread, as they would for the real desktop, another process.
class DesktopPicturesDBusTest : public ::testing::Test {
protected:
    void SetUp() override {
        // A skip leaves m_connection empty, and GoogleTest still runs TearDown, which reads that
        // as nothing to undo on the bus.
        if (!QDBusConnection::sessionBus().isConnected())
            TALVORN_SKIP_UNLESS_REQUIRED("No session bus (DBUS_SESSION_BUS_ADDRESS unset); `make test` starts one.");
        static int counter = 0;
        ++counter;
        // The process id keeps parallel runs on one bus apart and the counter keeps tests of one
        // run apart, as in Desktop4242_1 and Desktop4242_2.
        m_service = QStringLiteral("org.talvorn.test.Desktop%1_%2").arg(QCoreApplication::applicationPid()).arg(counter);
        m_connection = QStringLiteral("desktop-stand-in-%1").arg(counter);
        m_thread.start();
        // QtDBus runs a slot in the thread its object lives in, so both move before they are
        // exported. moveToThread has to be called from the thread that owns the object, here the
        // main one.
        m_plasma.moveToThread(&m_thread);
        m_xfconf.moveToThread(&m_thread);
        QDBusConnection bus = QDBusConnection::connectToBus(QDBusConnection::SessionBus, m_connection);
        ASSERT_TRUE(bus.isConnected());
        ASSERT_TRUE(bus.registerObject(QStringLiteral("/PlasmaShell"), &m_plasma, QDBusConnection::ExportAllSlots));
        ASSERT_TRUE(bus.registerObject(QStringLiteral("/org/xfce/Xfconf"), &m_xfconf, QDBusConnection::ExportAllSlots));
        ASSERT_TRUE(bus.registerService(m_service));
    }
    void TearDown() override {
        if (!m_connection.isEmpty()) {
            // This looks the open connection up by name. The handle holds a reference, so the
            // connection can't close before this block ends.
            QDBusConnection bus(m_connection);
            bus.unregisterService(m_service);
            bus.unregisterObject(QStringLiteral("/PlasmaShell"));
            bus.unregisterObject(QStringLiteral("/org/xfce/Xfconf"));
            QDBusConnection::disconnectFromBus(m_connection);
        }
        // The thread stops after the bus is left and before the members are destroyed: a QThread
        // must not be destroyed while it runs, nor the QObjects while its event loop may still
        // deliver to them.
        m_thread.quit();
        m_thread.wait(5000);
    }

    // Ids 71 and 72 differ from the list positions 0 and 1, so a backend that mixes up the two is
    // caught.
    static QList<DesktopScreen> twoScreens() {
        return {{71, QStringLiteral("DP-1"), QRect(0, 0, 1920, 1080), true},
                {72, QStringLiteral("HDMI-1"), QRect(1920, 0, 1280, 1024), false}};
    }

    // Quotes of both kinds, a shell's "$", a percent sign, a backslash and JavaScript's line separator.
    const QString awkward = QStringLiteral("/tmp/it's \"odd\" $HOME %1 100%\\x\u2028pic.jpg");

    QThread m_thread;
    PlasmaStandIn m_plasma;
    XfconfStandIn m_xfconf;
    QString m_service;
    QString m_connection;
};

TEST_F(DesktopPicturesDBusTest, plasmaGetsThePathAsOneStringLiteralOnTheRightScreen) {
    talvorn::platform::DesktopPicturesPlasma plasma(&DesktopPicturesDBusTest::twoScreens, m_service);
    ASSERT_OK(plasma.setPicture(72, awkward, {DesktopPictureOptions::Scaling::none, false, QColor(0x11, 0x22, 0x33)}));
    const QStringList scripts = m_plasma.scripts();
    ASSERT_EQ(scripts.size(), 1);
    const QString& script = scripts.first();
    // The picture is whatever the literal after "var image =" reads as: parsed as JSON, it is the file
    // URL of the path, character for character.
    const QRegularExpressionMatch literal =
        QRegularExpression(QStringLiteral("^var image = (\"(?:[^\"\\\\]|\\\\.)*\"); var color = (\"[^\"]*\");")).match(script);
    ASSERT_TRUE(literal.hasMatch()) << script.toStdString();
    // QJsonDocument is given an array, hence the brackets around the bare literal. arg() does not
    // scan inserted text again, so a percent sign and digit inside the literal stay as they are.
    const QJsonDocument parsed = QJsonDocument::fromJson(QStringLiteral("[%1]").arg(literal.captured(1)).toUtf8());
    ASSERT_TRUE(parsed.isArray());
    EXPECT_EQ(QUrl(parsed.array().first().toString()).toLocalFile(), awkward);
    EXPECT_EQ(literal.captured(2), QStringLiteral("\"#112233\""));
    EXPECT_FALSE(script.contains(QChar(0x2028))) << "no bare line separator ends the script's line";
    EXPECT_TRUE(script.contains(QStringLiteral("d[i].screen != 1"))) << "the second display is Plasma's screen 1";
    EXPECT_TRUE(script.contains(QStringLiteral("writeConfig('FillMode', 6)")));

    // The shell says what a screen shows; without an answer, what was set counts.
    m_plasma.setAnswer(QUrl::fromLocalFile(QStringLiteral("/pictures/lake.jpg")).toString());
    // Display 71 was never set through this object, so the path can only come from the shell's
    // answer.
    EXPECT_EQ(plasma.currentPicture(71), QStringLiteral("/pictures/lake.jpg"));
    m_plasma.setAnswer(QString());
    EXPECT_EQ(plasma.currentPicture(72), awkward);
    EXPECT_FALSE(plasma.setPicture(99, awkward, {}).has_value()) << "a display that is gone is refused";
}

TEST_F(DesktopPicturesDBusTest, xfceKeepsThePathAsTheValueOfTheMonitorsProperty) {
    talvorn::platform::DesktopPicturesXfce xfce(&DesktopPicturesDBusTest::twoScreens, m_service);
    ASSERT_OK(xfce.setPicture(72, awkward, {DesktopPictureOptions::Scaling::proportional, false, QColor(Qt::white)}));
    const QVariantMap properties = m_xfconf.properties();
    // Display 72 appears by its name, HDMI-1, and the part before the colon is the channel as
    // SetProperty joins it.
    const QString base = QStringLiteral("xfce4-desktop:/backdrop/screen0/monitorHDMI-1/workspace0/");
    EXPECT_EQ(properties.value(base + QStringLiteral("last-image")).toString(), awkward);
    EXPECT_EQ(properties.value(base + QStringLiteral("image-style")).toInt(), 4);
    EXPECT_TRUE(properties.contains(base + QStringLiteral("rgba1")));
    EXPECT_FALSE(properties.contains(QStringLiteral("xfce4-desktop:/backdrop/screen0/monitorDP-1/workspace0/last-image")));
    EXPECT_EQ(xfce.currentPicture(72), awkward);
    EXPECT_EQ(xfce.currentOptions(72).scaling, DesktopPictureOptions::Scaling::proportional);
    EXPECT_FALSE(xfce.currentOptions(72).allowsClipping);
    // Nothing was stored for DP-1, which must come back as no value, not as an empty path.
    EXPECT_FALSE(xfce.currentPicture(71).has_value());
}

} // namespace

#include "DesktopPicturesDBusTest.moc"
