#include "platform/capture/ColorSamplerDesktop.h"
#include "platform/capture/ScreenCaptureUnsupported.h"
#include "tests/support/TestSupport.h"

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QTimer>
#include <gtest/gtest.h>

namespace talvorn::platform {

// The desktop portal's colour picker on the test's session bus: answers each PickColor with the
// scripted colour, or cancels.
class StandInColorPortal final : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.portal.Screenshot")
public:
    explicit StandInColorPortal(const QString& address)
        : m_bus(QDBusConnection::connectToBus(address, QStringLiteral("stand-in-color-portal"))) {
        m_bus.registerObject(QStringLiteral("/org/freedesktop/portal/desktop"), this, QDBusConnection::ExportAllSlots);
        registered = m_bus.registerService(QStringLiteral("org.freedesktop.portal.Desktop"));
    }
    ~StandInColorPortal() override {
        m_bus.unregisterService(QStringLiteral("org.freedesktop.portal.Desktop"));
        QDBusConnection::disconnectFromBus(QStringLiteral("stand-in-color-portal"));
    }
    bool registered = false;
    std::optional<SampledColor> colour;
    int requests = 0;

public slots:
    QDBusObjectPath PickColor(const QString& parent, const QVariantMap& options, const QDBusMessage& message) {
        Q_UNUSED(parent);
        ++requests;
        QString sender = message.service().mid(1);
        sender.replace(QLatin1Char('.'), QLatin1Char('_'));
        const QString request = QStringLiteral("/org/freedesktop/portal/desktop/request/%1/%2")
                                    .arg(sender, options.value(QStringLiteral("handle_token")).toString());
        QVariantMap results;
        if (colour) {
            QDBusArgument value;
            value.beginStructure();
            value << colour->red << colour->green << colour->blue;
            value.endStructure();
            results.insert(QStringLiteral("color"), QVariant::fromValue(value));
        }
        const uint code = colour ? 0 : 1;
        QTimer::singleShot(0, this, [this, request, code, results] {
            QDBusMessage response = QDBusMessage::createSignal(request, QStringLiteral("org.freedesktop.portal.Request"),
                                                               QStringLiteral("Response"));
            response << code << results;
            m_bus.send(response);
        });
        return QDBusObjectPath(request);
    }

private:
    QDBusConnection m_bus;
};

namespace {

TEST(ColorSamplerPortalTest, ThePortalsAnswerIsTheSampleAndNoPortalCancelsWithoutAnOverlay) {
    const QByteArray address = qgetenv("DBUS_SESSION_BUS_ADDRESS");
    if (address.isEmpty() || !QDBusConnection::sessionBus().isConnected())
        TALVORN_SKIP_UNLESS_REQUIRED("No session bus; `make test` starts a private one.");
    ScreenCaptureUnsupported capture;
    ColorSamplerDesktop sampler(capture, false);
    const auto sample = [&sampler] {
        auto answer = std::make_shared<std::optional<std::optional<SampledColor>>>();
        sampler.sample([answer](std::optional<SampledColor> colour) { *answer = colour; });
        EXPECT_TRUE(testing::waitUntil([answer] { return answer->has_value(); }, 8000)) << "the sampler never answered";
        return answer->value_or(std::nullopt);
    };
    {
        StandInColorPortal portal{QString::fromLocal8Bit(address)};
        ASSERT_TRUE(portal.registered) << "another portal owns the name on this bus";
        portal.colour = SampledColor{0.25, 0.5, 0.75};
        EXPECT_EQ(sample(), (SampledColor{0.25, 0.5, 0.75}));
        portal.colour.reset();
        EXPECT_EQ(sample(), std::nullopt);
        EXPECT_EQ(portal.requests, 2);
    }
    // With no portal and no overlay allowed, the sample is cancelled rather than left waiting.
    EXPECT_EQ(sample(), std::nullopt);
}

} // namespace
} // namespace talvorn::platform

#include "ColorSamplerPortalTest.moc"
