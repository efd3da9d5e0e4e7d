/*
 * Holds the fixed sentences the charge controller publishes as its status or as profile and rule
 * errors. Being `inline`, each is one object shared by every source file that includes the header.
 */
#pragma once

#include <QString>

namespace talvorn::ChargeControlText {

// The sentences the charge controller publishes as its status.
inline const QString notInstalled = QStringLiteral("Charging control is not installed.");
// Shown wherever the registration status is `requiresApproval`: at the first check, after
// installing and when a request is refused.
inline const QString allowService = QStringLiteral("Allow TALVORN's background service in the administrator prompt, then refresh.");
inline const QString installToContinue = QStringLiteral("Install charging control to continue.");
inline const QString chooseProfile = QStringLiteral("Choose a valid charging profile before starting.");
// The three minutes match `validationSeconds`, 180, in the controller; change the two together.
inline const QString checking = QStringLiteral("Checking the battery response. This can take up to three minutes.");
inline const QString noResponse =
    QStringLiteral("The charging service did not respond. Control status is unknown; reconnect and refresh.");
// `disconnect` sends no stop, so this promises only that release is awaited.
inline const QString disconnected = QStringLiteral("Charging control disconnected. Waiting for the service to release control.");
// The promise holds because a failed load leaves the library empty, which blocks profile edits.
inline const QString profilesUnreadable =
    QStringLiteral("Saved charging profiles could not be loaded. Existing data has been preserved.");
inline const QString rulesUnreadable = QStringLiteral("Saved profile rules could not be loaded. Existing data has been preserved.");
// One sentence covers every reason the library refuses a profile, so it names the name, the
// thresholds and the count together.
inline const QString profileInvalid = QStringLiteral("Use a valid name and charging thresholds. You can save up to 32 profiles.");
inline const QString keepOneProfile = QStringLiteral("Keep at least one charging profile.");
inline const QString profileNotSaved = QStringLiteral("The charging profile could not be saved.");
inline const QString rulesNotSaved = QStringLiteral("Profile rules could not be saved.");
inline const QString installed = QStringLiteral("Charging service installed. Check charging control before starting.");
inline const QString pending = QStringLiteral("Charging service registration is pending. Refresh to check its status.");
inline const QString installFailed = QStringLiteral("Charging control could not be installed. Check the administrator prompt and try again.");
inline const QString removalUnverified = QStringLiteral("Return to system control must be verified before removal.");
inline const QString removed = QStringLiteral("Charging control removed. The system manages charging.");
// Ends with a colon and a space because the service's error message is appended to it.
inline const QString removalFailedPrefix = QStringLiteral("Charging control was released, but removal failed: ");
inline const QString recoveryUnverified =
    QStringLiteral("Recovery could not confirm released control. Keep the service installed and retry Return to System.");
// Used when a recovery ends with nothing registered; any other status there gets the sentence
// below.
inline const QString finishReconnecting =
    QStringLiteral("The old registration was removed. Choose Install Charging Control to finish reconnecting.");
inline const QString registrationAttention =
    QStringLiteral("Registration needs attention. Refresh after allowing TALVORN's background service.");

} // namespace talvorn::ChargeControlText
