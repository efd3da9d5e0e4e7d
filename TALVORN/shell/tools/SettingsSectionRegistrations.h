#pragma once

namespace talvorn {

// Registers the section every tool lends the settings transfer. Called at launch before the pending
// import is applied, and whether or not a tool's module is on: a shared file is read, checked and
// imported alike either way. Registering again replaces the sections with equal ones.
void registerSettingsSections();

} // namespace talvorn
