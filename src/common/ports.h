#pragma once
// The ports through which the core meets the operator, text drawing and time.
//
// The core never opens a window, never sleeps on a UI and never reads the wall clock directly.
// ui/ implements these with Qt; the command-line tool with stderr and --yes; tests with scripted
// fakes that answer from a script and record every text.

#include <chrono>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace tessaly {

enum class MessageIcon { None, Information, Warning, Error };
enum class QuestionButtons { YesNo, OkCancel };

class Operator {
public:
    virtual ~Operator() = default;

    // A message box with an OK button. An empty caption means the box has no caption text.
    virtual void message(std::string_view text, std::string_view caption, MessageIcon icon) = 0;
    // A question; true for Yes (or OK), false for No (or Cancel).
    virtual bool question(std::string_view text, std::string_view caption, QuestionButtons buttons) = 0;

    // The progress window: number of steps, one text per step, STOP button, hide.
    virtual void progressSetSteps(int steps) = 0;
    virtual void progressText(std::string_view text) = 0;
    virtual void progressShowStop(bool shown) = 0;
    virtual void progressHide() = 0;

    // Called by every wait of the device link: phase 0 with the current poll while waiting
    // (about every 100 ms), phase 1 with poll 0 when a wait of more than 50 polls ended.
    // May be called from the module search worker; implementations cross to their own thread.
    virtual void heartbeat(int phase, int poll) = 0;
};

// An Operator that shows nothing and answers every question with the safe answer (No / Cancel).
class SilentOperator : public Operator {
public:
    void message(std::string_view, std::string_view, MessageIcon) override {}
    bool question(std::string_view, std::string_view, QuestionButtons) override { return false; }
    void progressSetSteps(int) override {}
    void progressText(std::string_view) override {}
    void progressShowStop(bool) override {}
    void progressHide() override {}
    void heartbeat(int, int) override {}
};

// A font as the modules' label and tag texts describe it (the fields of a Windows LOGFONT that matter).
struct FontDescription {
    std::string faceName;
    int height = 0;  // pixels; negative = character height, positive = cell height
    int weight = 400;
    bool italic = false;
    bool underline = false;
};

struct GreyImage {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> pixels;  // row-major, 0 = background, 255 = full ink
};

class TextRenderer {
public:
    virtual ~TextRenderer() = default;
    virtual GreyImage render(std::string_view utf8Text, const FontDescription& font) = 0;
    struct Extent {
        int width = 0;
        int height = 0;
    };
    virtual Extent measure(std::string_view utf8Text, const FontDescription& font) = 0;
};

class Clock {
public:
    virtual ~Clock() = default;
    virtual std::chrono::system_clock::time_point now() const = 0;
};

class SystemClock : public Clock {
public:
    std::chrono::system_clock::time_point now() const override { return std::chrono::system_clock::now(); }
};

}  // namespace tessaly
