#pragma once

#include <QString>

namespace talvorn::platform {
class Defaults;
}

namespace talvorn::crawl {

// Writes, through each tool's own store, more than one of each thing a page lists, with names a user
// may give (short, long, outside ASCII): the walk then meets lists of several rows and their menus.
// Answers what could not be written, or nothing.
QString seedProfile(platform::Defaults& defaults, const QString& home);

} // namespace talvorn::crawl
