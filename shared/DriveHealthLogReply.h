#pragma once

#include "shared/RecordError.h"

#include <QByteArray>
#include <QString>
#include <expected>
#include <optional>

namespace talvorn {

// Quorvel's answer to a request for the NVMe SMART / Health log of one disk (the request's payload is
// the kernel's name of the disk, "nvme0n1"): {"log": Base64 of the 512-byte page} when the controller
// answered, else {"message": one sentence, "unsupported": true when the disk has no NVMe controller to
// ask}. Unknown keys are ignored.
struct DriveHealthLogReply {
    static constexpr int pageBytes = 512;

    std::optional<QByteArray> log;
    QString message;
    bool unsupported = false;

    QByteArray encode() const;
    static std::expected<DriveHealthLogReply, RecordError> decode(const QByteArray& bytes);

    friend bool operator==(const DriveHealthLogReply&, const DriveHealthLogReply&) = default;
};

} // namespace talvorn
