#pragma once

#include <QString>

struct AVFormatContext;

namespace talvorn {

// Opens `path` for reading through the file protocol and the demuxers named in `formats` alone, with
// data references to other files refused: nothing inside the file can make the demuxer read another
// file, the network or another parser. `context` is allocated by the caller (it may carry an interrupt
// callback); a failed open leaves it null, FFmpeg having freed it. Answers whether it opened.
bool openLocalInput(AVFormatContext*& context, const QString& path, const char* formats);

} // namespace talvorn
