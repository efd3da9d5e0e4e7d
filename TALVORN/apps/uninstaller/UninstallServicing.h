#pragma once

#include "TALVORN/apps/uninstaller/UninstallError.h"
#include "TALVORN/apps/uninstaller/UninstallReport.h"
#include "TALVORN/apps/uninstaller/UninstallReview.h"
#include "TALVORN/apps/uninstaller/UninstallSnapshot.h"

#include <QFuture>
#include <atomic>
#include <expected>
#include <functional>
#include <memory>

namespace talvorn {

// The scanning and moving service as the controller holds it. Both run on the service's own worker;
// setting `cancelled` asks them to stop at their next check.
class UninstallServicing {
public:
    using Cancel = std::shared_ptr<std::atomic<bool>>;
    // Called on the worker after every write of the record during a move, with the report as written.
    using Reporter = std::function<void(const UninstallReport& report)>;

    virtual ~UninstallServicing() = default;
    virtual QFuture<std::expected<UninstallSnapshot, UninstallError>> scan(QString application, Cancel cancelled) = 0;
    virtual QFuture<std::expected<UninstallReport, UninstallError>> move(UninstallReview review, Cancel cancelled,
                                                                         Reporter reporter) = 0;
};

} // namespace talvorn
