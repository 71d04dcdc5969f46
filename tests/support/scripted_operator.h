#pragma once
// A scripted Operator for tests: answers questions from a queue (No when the queue is empty)
// and records every text the operator would have seen, in order.

#include <deque>
#include <string>
#include <vector>

#include "common/ports.h"

namespace tessaly::testing {

struct SeenMessage {
    std::string text;
    std::string caption;
    MessageIcon icon = MessageIcon::None;
};

struct SeenQuestion {
    std::string text;
    std::string caption;
    QuestionButtons buttons = QuestionButtons::YesNo;
    bool answer = false;
};

class ScriptedOperator : public Operator {
public:
    std::deque<bool> answers;  // next answers to questions, front first
    std::vector<SeenMessage> messages;
    std::vector<SeenQuestion> questions;
    std::vector<std::string> progressTexts;
    std::vector<std::pair<int, int>> heartbeats;
    int progressSteps = 0;
    bool stopShown = false;
    bool progressHidden = false;

    void message(std::string_view text, std::string_view caption, MessageIcon icon) override {
        messages.push_back({std::string(text), std::string(caption), icon});
    }
    bool question(std::string_view text, std::string_view caption, QuestionButtons buttons) override {
        bool a = false;
        if (!answers.empty()) {
            a = answers.front();
            answers.pop_front();
        }
        questions.push_back({std::string(text), std::string(caption), buttons, a});
        return a;
    }
    void progressSetSteps(int steps) override { progressSteps = steps; }
    void progressText(std::string_view text) override { progressTexts.emplace_back(text); }
    void progressShowStop(bool shown) override { stopShown = shown; }
    void progressHide() override { progressHidden = true; }
    void heartbeat(int phase, int poll) override { heartbeats.emplace_back(phase, poll); }
};

}  // namespace tessaly::testing
