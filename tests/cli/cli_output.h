#pragma once
// Reading what a tessaly-cli run printed: its lines, and the one JSON document a --json run
// prints on a single line.

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "cli/cli_process.h"
#include "cli/json_reader.h"

namespace tessaly::testing {

inline std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

// The one document a --json run prints: a single line that parses.
inline Json Document(const CliResult& r) {
    EXPECT_TRUE(r.ended);
    EXPECT_EQ(Lines(r.out).size(), 1u) << r.out;
    std::string error;
    const auto json = Json::parse(r.out, &error);
    if (!json) ADD_FAILURE() << "not JSON (" << error << "): " << r.out;
    return json.value_or(Json{});
}

}  // namespace tessaly::testing
