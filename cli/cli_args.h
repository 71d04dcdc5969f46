#pragma once
// Argument parsing shared by every subcommand: a subcommand declares its flags and its options
// (each taking one value, given as "--name value" or "--name=value"); whatever is not an
// option is a positional argument. Unknown options are usage errors.

#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace tessaly::cli {

inline constexpr int kExitOk = 0;
inline constexpr int kExitFailed = 1;
inline constexpr int kExitUsage = 2;

struct ArgSpec {
    std::set<std::string> flags;    // e.g. "--once"
    std::set<std::string> options;  // e.g. "--port"
};

class ParsedArgs {
public:
    bool has(const std::string& name) const { return flags_.count(name) > 0 || values_.count(name) > 0; }
    std::optional<std::string> value(const std::string& name) const;
    const std::vector<std::string>& positionals() const { return positionals_; }
    const std::string& error() const { return error_; }
    bool ok() const { return error_.empty(); }

    // Numeric option: decimal or 0x-prefixed hexadecimal; nullopt when absent; sets the error
    // when present but not a number within [min, max].
    std::optional<long long> number(const std::string& name, long long min, long long max);

    friend ParsedArgs parseArgs(const std::vector<std::string>& args, const ArgSpec& argSpec);

private:
    std::set<std::string> flags_;
    std::map<std::string, std::string> values_;
    std::vector<std::string> positionals_;
    std::string error_;
};

ParsedArgs parseArgs(const std::vector<std::string>& args, const ArgSpec& argSpec);

// "0x1F" or "31" to a number; nullopt when not a number.
std::optional<long long> parseNumber(std::string_view text);
// "AA FF 01" or "aaff01" (spaces, colons and commas ignored); nullopt when not hex pairs.
std::optional<std::vector<std::uint8_t>> parseHex(std::string_view text);
// Bytes as "aa ff 01", 16 to a line.
std::string formatHex(const std::uint8_t* data, std::size_t size);

}  // namespace tessaly::cli
