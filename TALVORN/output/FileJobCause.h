#pragma once

#include <QString>
#include <optional>

namespace talvorn {

// The causes a file tool's job names when it fails for a reason outside the tool, told in the same words
// by the image, PDF, video, sound and archive tools: the sentence says what happened and what to do.
enum class FileJobCause { diskFull, folderRefuses, unreadableInput };

// The cause of a failed write or create with this errno: a full disk or quota, or a folder that refuses
// (no permission, read-only); none for other errors, which stay the tool's own.
std::optional<FileJobCause> fileJobCauseOfWrite(int error);
QString fileJobCauseSentence(FileJobCause cause);

} // namespace talvorn
