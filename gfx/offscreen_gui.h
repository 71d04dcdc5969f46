#pragma once
// The Qt application that text drawing and the canvas painter need, for programs without a
// window (the command-line tool). The header is free of Qt.

#include <memory>

namespace tessaly {

// Creates a QGuiApplication on the offscreen platform (unless QT_QPA_PLATFORM names another) for
// as long as it lives; when the process already has a Qt application it does nothing. One per
// process at a time, on the thread that draws.
class OffscreenGui {
  public:
    OffscreenGui();
    ~OffscreenGui();
    OffscreenGui(const OffscreenGui&) = delete;
    OffscreenGui& operator=(const OffscreenGui&) = delete;

  private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace tessaly
