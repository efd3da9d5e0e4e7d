#pragma once

namespace talvorn {

// The maker's help centre and users' community server: fixed addresses of the application, opened from
// the Help menu and the settings' Advanced tab alike.
inline constexpr const char* helpCenterLink = "https://talvorn.app/help";
inline constexpr const char* communityLink = "https://discord.gg/talvorn";

} // namespace talvorn
