#include "gfx/offscreen_gui.h"

#include <QCoreApplication>
#include <QGuiApplication>

namespace tessaly {

struct OffscreenGui::Impl {
    // QGuiApplication keeps references to argc and argv for its whole life.
    int argc = 1;
    char name[12] = "tessaly-cli";
    char* argv[2] = {name, nullptr};
    std::unique_ptr<QGuiApplication> app;
};

OffscreenGui::OffscreenGui() : impl_(std::make_unique<Impl>()) {
    if (QCoreApplication::instance() != nullptr) return;
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    impl_->app = std::make_unique<QGuiApplication>(impl_->argc, impl_->argv);
}

OffscreenGui::~OffscreenGui() = default;

}  // namespace tessaly
