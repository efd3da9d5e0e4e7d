/*
 * Keeps fixed user-facing status sentences as inline constants, so the sources that include them
 * share one QString object per sentence instead of making their own copies.
 */
#pragma once

#include <QString>

namespace talvorn::FanControlText {

// The sentences the fan controller publishes as its status, in the desktop's terms.
inline const QString installService = QStringLiteral("Install the background service to read and control supported fans.");
inline const QString notAvailable =
    QStringLiteral("Fan control is not available on this computer. Saved profiles are preserved.");
inline const QString allowService =
    QStringLiteral("Allow TALVORN's background service in the administrator prompt, then refresh.");
inline const QString registerFailed =
    QStringLiteral("The service could not be registered. Check the administrator prompt, then refresh.");
inline const QString installed = QStringLiteral("Service installed. Refresh to read the current fan state.");
inline const QString noResponse =
    QStringLiteral("The service did not respond. Control status is unknown; refresh to reconnect.");
// Makes no claim about the fans, since the lost connection leaves the return to Automatic
// unconfirmed; disconnectedInactive is the one that states that no profile runs.
inline const QString disconnectedEnabled =
    QStringLiteral("Fan control disconnected. Refresh to confirm the service returned to Automatic.");
inline const QString disconnectedInactive =
    QStringLiteral("The background service is not active. No TALVORN fan profile is running.");
inline const QString recoveryIncomplete = QStringLiteral(
    "Recovery is incomplete. Keep the service installed and retry returning fan and charging control to the system.");
inline const QString removed = QStringLiteral("The background service was removed. TALVORN fan and charging profiles are off.");
// Unlike recoveryIncomplete, this says control has already been given back, so the advice is to
// retry the removal and not the release.
inline const QString removalFailed = QStringLiteral("Control was released, but service removal failed. Retry Remove Service.");
inline const QString profilesUnreadable =
    QStringLiteral("Saved fan profiles could not be loaded. Existing data is preserved. Retry Loading Profiles.");
// The 32 is plain text here, so a change to the profile limit has to be repeated in this sentence
// by hand.
inline const QString profileNotSaved = QStringLiteral("The profile could not be saved. Use valid settings and at most 32 profiles.");

} // namespace talvorn::FanControlText
