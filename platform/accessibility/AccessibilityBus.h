#pragma once

#include <QDBusConnection>
#include <QList>
#include <QString>
#include <QVariant>
#include <optional>
#include <utility>

namespace talvorn::platform {

// The desktop's accessibility bus (AT-SPI), found through org.a11y.Bus on the session bus and joined
// under `connectionName`. Each call waits for its answer, at most `timeoutMs`: run it off the main
// thread. None when the session bus, the bus launcher or the accessibility bus is absent.
//
// `sessionBusAddress` empty means the session bus; otherwise that bus is joined under
// `sessionConnectionName` to ask.
std::optional<QDBusConnection> joinAccessibilityBus(const QString& sessionBusAddress, const QString& connectionName,
                                                    const QString& sessionConnectionName, int timeoutMs);

// When a backend looks for the accessibility bus: as it is made, or when told to join (the application's
// start leaves it until after its first frame, which needs nothing of it).
enum class AccessibilityBusJoin { now, later };

// Asks the applications on the accessibility bus to report `event` ("object:state-changed:focused"),
// which toolkits send only while someone listens for it. Does not wait.
void registerAccessibilityEvent(const QDBusConnection& bus, const QString& event);

// One call to the application that owns (`service`, `path`), answered within `timeoutMs` or not at all.
std::optional<QList<QVariant>> askAccessible(const QDBusConnection& bus, const QString& service, const QString& path,
                                             const QString& interface, const QString& method,
                                             const QList<QVariant>& arguments, int timeoutMs);

// The children an object names, as (service, path), without AT-SPI's null object; empty when it does
// not answer within `timeoutMs`.
QList<std::pair<QString, QString>> accessibleChildren(const QDBusConnection& bus, const QString& service,
                                                      const QString& path, int timeoutMs);

} // namespace talvorn::platform
