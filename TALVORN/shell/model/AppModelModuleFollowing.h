/*
 * Ties a controller to its module: its state changes flow into setModuleRuntime, and a row in
 * m_moduleControllers lets setModuleEnabled switch it and ask how it runs. Controllers need no
 * common base class, only setEnabled, runtimeState and an onStateChanged hook. The row holds a raw
 * pointer, so the controller must outlive it.
 */
#pragma once

// The bodies of AppModel's member templates that follow a module's controller; included by
// AppModel.h after the class, so every caller sees them.
#include <QPointer>

namespace talvorn {

template <typename Controller>
void AppModel::followModuleController(Controller* controller, TalvornModule module, bool waitsForFirstFrame) {
    QPointer<AppModel> self(this);
    controller->onStateChanged = [self, controller, module] {
        if (self)
            self->setModuleRuntime(controller->runtimeState(), module, failureOf(*controller));
    };
    std::function<void(bool)> setEnabled = [controller](bool on) { controller->setEnabled(on); };
    if (waitsForFirstFrame)
        setEnabled = [self, controller, module](bool on) {
            if (!self)
                return;
            // The switching is left to afterFirstFrame, so a run state read straight after this
            // call may still be the old one.
            if (self->m_firstFrameFirst)
                self->switchAfterFirstFrame(controller, module);
            else
                controller->setEnabled(on);
        };
    m_moduleControllers.push_back(ModuleControllerRow{module, std::move(setEnabled),
                                                      [controller] { return controller->runtimeState(); },
                                                      [controller] { return failureOf(*controller); }});
    setModuleRuntime(controller->runtimeState(), module, failureOf(*controller));
}

template <typename Controller>
QString AppModel::failureOf(const Controller& controller) {
    // Accepts message() as a string or as an optional string; a controller with neither still
    // compiles and gives no reason.
    if constexpr (requires { { controller.message() } -> std::convertible_to<QString>; })
        return controller.message();
    else if constexpr (requires { { controller.message().value_or(QString()) } -> std::convertible_to<QString>; })
        return controller.message().value_or(QString());
    else
        return {};
}

template <typename Controller>
void AppModel::switchAfterFirstFrame(Controller* controller, TalvornModule module) {
    QPointer<AppModel> self(this);
    afterFirstFrame([self, controller, module] {
        // Asks for the choice as it stands now: a module switched on and then off before the frame
        // ends up off.
        if (self)
            controller->setEnabled(self->isModuleOn(module));
    });
}

} // namespace talvorn
