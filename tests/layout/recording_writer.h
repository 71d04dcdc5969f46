#pragma once
// A LayoutWriter for tests: records every write-out call (display and force) and what the
// display's first module's image held at that moment.

#include <vector>

#include "layout/layout_writer.h"
#include "layout/module_record.h"

namespace tessaly::testing {

class RecordingLayoutWriter : public LayoutWriter {
  public:
    struct Call {
        int display = -1;
        bool force = false;
        ModuleLayoutImage image;  // the main module's image when the call came
    };
    std::vector<Call> calls;
    LayoutWriteResult answer{LayoutWriteResult::Status::Written, {}};

    LayoutWriteResult WriteLayoutChanges(DisplayLayout& display, bool force) override {
        Call c{display.number, force, {}};
        if (display.mainModule() != nullptr) c.image = display.mainModule()->image;
        calls.push_back(c);
        return answer;
    }
};

}  // namespace tessaly::testing
