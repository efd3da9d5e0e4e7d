// The definitions of AppModel's templates that tie a controller to its module's switch and run state,
// kept out of AppModel.h, which includes this at its end.
#pragma once

#include "TALVORN/shell/model/AppModel.h"

#include <concepts>

namespace talvorn {

// What a failed controller last said: its message is the sentence of its failure, so Home can say
// why the module stopped instead of only that it did. Empty for a controller without one.
template <typename Controller>
inline QString moduleFailureOf(const Controller& controller) {
    if constexpr (requires { { controller.message() } -> std::convertible_to<QString>; })
        return controller.message();
    else if constexpr (requires { { controller.message().value_or(QString()) } -> std::convertible_to<QString>; })
        return controller.message().value_or(QString());
    else
        return {};
}

template <typename Controller>
void AppModel::followModuleController(Controller* controller, TalvornModule module, bool waitsForFirstFrame) {
    QPointer<AppModel> self(this);
    controller->onStateChanged = [self, controller, module] {
        if (self)
            self->setModuleRuntime(controller->runtimeState(), module, moduleFailureOf(*controller));
    };
    std::function<void(bool)> setEnabled = [controller](bool on) { controller->setEnabled(on); };
    if (waitsForFirstFrame)
        setEnabled = [self, controller, module](bool on) {
            if (!self)
                return;
            if (self->m_firstFrameFirst)
                self->switchAfterFirstFrame(controller, module);
            else
                controller->setEnabled(on);
        };
    m_moduleControllers.push_back(
        ModuleControllerRow{module, std::move(setEnabled), [controller] { return controller->runtimeState(); }});
    setModuleRuntime(controller->runtimeState(), module, moduleFailureOf(*controller));
}

template <typename Controller>
void AppModel::switchAfterFirstFrame(Controller* controller, TalvornModule module) {
    QPointer<AppModel> self(this);
    afterFirstFrame([self, controller, module] {
        if (self)
            controller->setEnabled(self->isModuleOn(module));
    });
}

} // namespace talvorn
