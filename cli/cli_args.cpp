/*
 * Splits a subcommand's arguments into flags, option values and positionals against an ArgSpec,
 * and converts option text to numbers and bytes. parseArgs fills ParsedArgs directly as a friend,
 * and number can add an error after parsing. Only the first error is ever kept.
 */
#include "cli/cli_args.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>

namespace tessaly::cli {

std::optional<std::string> ParsedArgs::value(const std::string& name) const {
    auto it = values_.find(name);
    if (it == values_.end()) return std::nullopt;
    return it->second;
}

std::optional<long long> ParsedArgs::number(const std::string& name, long long min, long long max) {
    auto v = value(name);
    if (!v) return std::nullopt;
    auto n = parseNumber(*v);
    if (!n || *n < min || *n > max) {
        // A bad value returns nullopt just as an absent one does, so callers tell them apart
        // through ok().
        if (error_.empty()) error_ = "invalid value for " + name + ": " + *v;
        return std::nullopt;
    }
    return n;
}

ParsedArgs parseArgs(const std::vector<std::string>& args, const ArgSpec& argSpec) {
    ParsedArgs p;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        // Anything shorter than three characters or not starting with "--" is positional, so "--"
        // alone and "-x" are positionals.
        if (a.size() < 3 || a.rfind("--", 0) != 0) {
            p.positionals_.push_back(a);
            continue;
        }
        std::string name = a;
        std::optional<std::string> inlineValue;
        if (auto eq = a.find('='); eq != std::string::npos) {
            name = a.substr(0, eq);
            inlineValue = a.substr(eq + 1);
        }
        // A flag given as "--flag=x" is not taken as a flag; it falls through to the option test
        // and, unless it is also an option, is unknown.
        if (argSpec.flags.count(name) && !inlineValue) {
            p.flags_.insert(name);
        } else if (argSpec.options.count(name)) {
            if (inlineValue) {
                p.values_[name] = *inlineValue;
            } else if (i + 1 < args.size()) {
                // Takes the next argument as the value even when it starts with "--"; a repeated
                // option keeps its last value.
                p.values_[name] = args[++i];
            } else if (p.error_.empty()) {
                p.error_ = "missing value for " + name;
            }
        } else if (p.error_.empty()) {
            p.error_ = "unknown option " + name;
        }
    }
    return p;
}

std::optional<long long> parseNumber(std::string_view text) {
    if (text.empty()) return std::nullopt;
    const std::string s(text);
    char* end = nullptr;
    // Base 0 also reads a leading 0 as octal, so "010" gives 8; leading whitespace is skipped,
    // trailing characters are refused.
    const long long v = std::strtoll(s.c_str(), &end, 0);
    if (end == s.c_str() || *end != '\0') return std::nullopt;
    return v;
}

std::optional<std::vector<std::uint8_t>> parseHex(std::string_view text) {
    std::vector<std::uint8_t> out;
    int high = -1;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == ' ' || c == ':' || c == ',' || c == '\t') continue;
        // The "0x" prefix is skipped only between bytes, so "0xAA,0xFF" gives two bytes.
        if (c == '0' && i + 1 < text.size() && (text[i + 1] == 'x' || text[i + 1] == 'X') && high < 0) {
            ++i;
            continue;
        }
        if (!std::isxdigit(static_cast<unsigned char>(c))) return std::nullopt;
        const int d = std::isdigit(static_cast<unsigned char>(c)) ? c - '0' : (std::tolower(c) - 'a' + 10);
        if (high < 0) {
            high = d;
        } else {
            out.push_back(static_cast<std::uint8_t>(high * 16 + d));
            high = -1;
        }
    }
    // An odd count of digits is refused; empty text gives an empty vector.
    if (high >= 0) return std::nullopt;
    return out;
}

std::string formatHex(const std::uint8_t* data, std::size_t size) {
    std::string s;
    char buf[4];
    for (std::size_t i = 0; i < size; ++i) {
        std::snprintf(buf, sizeof buf, "%02x", data[i]);
        // A newline instead of a space goes before every sixteenth byte, so 17 bytes print 16 on
        // one line and one on the next.
        if (i > 0) s += (i % 16 == 0) ? '\n' : ' ';
        s += buf;
    }
    return s;
}

}  // namespace tessaly::cli
