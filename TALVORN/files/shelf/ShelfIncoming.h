#pragma once

#include <QString>
#include <QUrl>
#include <variant>

namespace talvorn {

// What is dropped or sent to the Shelf: a text, or a URL (a web link, or a file or folder when it is a
// file URL).
using ShelfIncoming = std::variant<QString, QUrl>;

} // namespace talvorn
