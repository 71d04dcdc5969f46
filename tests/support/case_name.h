#pragma once
// Test names for a table of cases: the letters and digits of the case's description (its
// `what`), then its index, so that every row of a parameterised test reads in the test list.

#include <cctype>
#include <string>

namespace tessaly::testing {

template <typename Info>
std::string CaseName(const Info& info) {
    std::string name;
    for (const char* c = info.param.what; *c != 0; ++c)
        if (std::isalnum(static_cast<unsigned char>(*c))) name.push_back(*c);
    return name + "_" + std::to_string(info.index);
}

}  // namespace tessaly::testing
