#pragma once

namespace talvorn {

class DSStatusStrip;
class SettingsSaveWatch;

// The strip that says, while settings changes wait for the disk, that they are not saved yet, with a
// "Try Again" button (object name "settingsSaveRetry"); hidden while everything is saved. Put above
// the pages of every window where settings are changed, so the user reads it where they acted.
// Named "settingsUnsaved". `saves` must outlive it. Main thread only.
DSStatusStrip* makeSettingsSaveBanner(SettingsSaveWatch& saves);

} // namespace talvorn
