/*
 * Answers the program's operator calls on stderr: texts print as given, captions and icons are
 * ignored, and each question echoes and returns the fixed --yes answer.
 */
#include "cli/cli_operator.h"

#include <iostream>

namespace tessaly::cli {

void CliOperator::message(std::string_view text, std::string_view, MessageIcon) { std::cerr << text << '\n'; }

bool CliOperator::question(std::string_view text, std::string_view, QuestionButtons buttons) {
    const bool yesNo = buttons == QuestionButtons::YesNo;
    std::cerr << text << " -> " << (answerYes_ ? (yesNo ? "Yes" : "OK") : (yesNo ? "No" : "Cancel")) << '\n';
    return answerYes_;
}

void CliOperator::progressText(std::string_view text) { std::cerr << text << '\n'; }

}  // namespace tessaly::cli
