#pragma once
// The operator of the command-line tool: message texts and progress texts go to stderr exactly
// as the program words them; questions are answered Yes/OK with --yes, else with the safe
// answer (No/Cancel).

#include "common/ports.h"

namespace tessaly::cli {

class CliOperator : public Operator {
public:
    explicit CliOperator(bool answerYes) : answerYes_(answerYes) {}

    void message(std::string_view text, std::string_view caption, MessageIcon icon) override;
    bool question(std::string_view text, std::string_view caption, QuestionButtons buttons) override;
    void progressSetSteps(int) override {}
    void progressText(std::string_view text) override;
    void progressShowStop(bool) override {}
    void progressHide() override {}
    void heartbeat(int, int) override {}

private:
    bool answerYes_;
};

}  // namespace tessaly::cli
