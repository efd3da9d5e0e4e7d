// The Fan Control module's place in the application model: the controller over Quorvel's fan side,
// its stored profiles, its module switch and run state.
#include "TALVORN/power/charge/QuorvelClient.h"
#include "TALVORN/power/charge/QuorvelReleaseCheck.h"
#include "TALVORN/power/charge/QuorvelServices.h"
#include "TALVORN/power/charge/ServiceRegistration.h"
#include "TALVORN/power/fans/FanControlController.h"
#include "TALVORN/power/fans/FanServiceClient.h"
#include "TALVORN/power/fans/OtherFanSoftware.h"
#include "TALVORN/shell/model/AppModel.h"
#include "platform/Platform.h"
#include "platform/defaults/Defaults.h"
#include "platform/power/Power.h"
#include "platform/sensors/HardwareSensors.h"

#include <QPointer>

namespace talvorn {
namespace {

// A failed fan module is one whose recovery failed: the helper's reply says why.
QString fanFailure(const FanControlController& controller) {
    // Until the helper has replied there is no reason to give, and the text is empty.
    return controller.reply() ? controller.reply()->message : QString();
}

} // namespace

// Builds the service client first and then the controller that works through it, adds the module
// row and applies the saved switch. Without a clock nothing is made and the module gets no row.
void AppModel::startFans(bool enabled) {
    if (!m_platform.power || !m_platform.power->clock)
        return;
    platform::ContinuousClock& clock = *m_platform.power->clock;
    const QuorvelServices::Copy copy = QuorvelServices::runningCopy();
    // A function, not an answer: the service client keeps it to ask again, while the controller
    // below is given what it says at this moment.
    const QuorvelServices::LocationProblem locationProblem =
        QuorvelServices::runsFromInternalStorage(copy.paths);
    std::shared_ptr<ServiceRegistration> shared = quorvelRegistration();
    // The release check only reads, which a copy that may not register the helper may do too.
    std::shared_ptr<ServiceRegistration> releaseRegistration = shared ? shared : QuorvelServices::registration(copy.paths);
    const QString stateFolder = copy.paths.stateFolder;
    // Kept in a member because the controller takes it by reference; it has to be there before the
    // controller and for as long as the controller uses it.
    m_fanService = std::make_shared<FanServiceClient>(FanServiceClient::Dependencies{
        shared,
        QuorvelServices::client(copy.paths, clock), locationProblem,
        [releaseRegistration, stateFolder](std::function<void(bool)> done) {
            QuorvelReleaseCheck(stateFolder).run(*releaseRegistration, std::move(done));
        }});

    std::shared_ptr<platform::Defaults> defaults = m_settingsStore.defaults();
    const QString key(fanProfilesKey);
    FanControlController::Dependencies dependencies{
        *m_fanService,
        clock,
        [defaults, key]() -> std::expected<std::optional<QByteArray>, QString> {
            // Reading has three outcomes: nothing stored is a success with no profiles, a value of
            // another type is an error, and a byte array is returned as it is.
            const std::optional<QVariant> stored = defaults->value(key);
            if (!stored)
                return std::nullopt;
            // The type is checked before converting because toByteArray would also turn a stored
            // string into bytes, and that text would then pass for profiles.
            if (stored->typeId() != QMetaType::QByteArray)
                return std::unexpected(QStringLiteral("The saved fan profiles are not stored as data."));
            return stored->toByteArray();
        },
        [defaults, key](const QByteArray& bytes) -> std::expected<void, QString> {
            if (auto written = defaults->setValue(key, bytes); !written)
                return std::unexpected(written.error().message);
            return {};
        },
        m_platform.hardwareSensors&& m_platform.hardwareSensors->canControlFans(),
        locationProblem ? locationProblem() : std::nullopt,
        [sysRoot = m_platform.power->sysRoot] {
            return OtherFanSoftware::detect(sysRoot);
        }};
    m_fans = std::make_shared<FanControlController>(std::move(dependencies));
    FanControlController* controller = m_fans.get();
    QPointer<AppModel> self(this);
    // Connected before the switch is applied below, so state changes made by switching on already
    // reach the model.
    connect(controller, &FanControlController::stateChanged, this, [self, controller] {
        if (self)
            self->setModuleRuntime(controller->runtimeState(), TalvornModule::fans, fanFailure(*controller));
    });
    // Unlike the clipboard's row, this one switches the controller at once, even before the first
    // frame.
    m_moduleControllers.push_back(ModuleControllerRow{TalvornModule::fans,
                                                      [controller](bool on) { controller->setEnabled(on); },
                                                      [controller] {
                                                          return controller->runtimeState();
                                                      },
                                                      [controller] { return fanFailure(*controller); }});
    controller->setEnabled(enabled);
    // Records the state once by hand, in case applying the switch changed nothing and no signal
    // came.
    setModuleRuntime(controller->runtimeState(), TalvornModule::fans, fanFailure(*controller));
}

} // namespace talvorn
