/*
 * Opens a media file through FFmpeg with its limits passed as options, which have to be set before
 * the open because that call already probes and parses the file.
 */
#include "TALVORN/files/video/VideoLocalInput.h"

#include "platform/libraries/FFmpegLibrary.h"

#include <QFile>

namespace talvorn {

bool openLocalInput(AVFormatContext*& context, const QString& path, const char* formats)
{
    const platform::FFmpegFunctions& ff = platform::ffmpeg();
    AVDictionary* options = nullptr;
    ff.av_dict_set(&options, "protocol_whitelist", "file", 0);
    ff.av_dict_set(&options, "format_whitelist", formats, 0);
    ff.av_dict_set(&options, "enable_drefs", "0", 0);
    ff.av_dict_set(&options, "use_absolute_path", "0", 0);
    const QByteArray name = QFile::encodeName(path);
    const int opened = ff.avformat_open_input(&context, name.constData(), nullptr, &options);
    // The open leaves the options it did not use in the dictionary, so it is freed on success and
    // failure alike.
    ff.av_dict_free(&options);
    if (opened < 0) {
        context = nullptr;
        return false;
    }
    return true;
}

} // namespace talvorn
