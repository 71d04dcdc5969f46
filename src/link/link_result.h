#pragma once
// What a module exchange is aimed at, and what came of it.
//
// The module protocol states results as small numbers (1 accepted, 0 nothing came, anything else
// the module's status byte); the program's texts and the debug log still word them so. Inside the
// program a result is this type: a caller that must know whether a module took a change asks
// accepted(), and a result cannot be dropped without the compiler saying so.

#include <cstdint>

namespace tessaly {

// Where a command goes: the unit the key names, the connection's controller (device byte 0xF1,
// which stores for every unit of the connection), or the unit without a reply awaited (device
// byte 0xFF).
enum class Target : std::uint8_t { Unit, Controller, NoReply };

// The targets under the names the command set has always used at its call sites.
inline constexpr Target kSelectUnit = Target::Unit;
inline constexpr Target kSelectController = Target::Controller;
inline constexpr Target kSelectNoReply = Target::NoReply;

enum class LinkOutcome : std::uint8_t {
    Accepted,    // a reply frame accepted the command; value() holds the reply value
    Refused,     // a reply frame refused it; status() holds the module's status byte (signed)
    NoAnswer,    // no reply frame came within its bound
    SlotDown,    // the connection was down (or the key names no connection): nothing was exchanged
    NotAwaited,  // sent without a reply being awaited (device 0xFF, closing commands, reboot)
};

class [[nodiscard]] LinkResult {
public:
    constexpr LinkResult() = default;

    static constexpr LinkResult acceptance(std::uint16_t value = 0) { return {LinkOutcome::Accepted, value, 1}; }
    static constexpr LinkResult refused(int status) { return {LinkOutcome::Refused, 0, status}; }
    static constexpr LinkResult noAnswer() { return {LinkOutcome::NoAnswer, 0, 0}; }
    static constexpr LinkResult slotDown() { return {LinkOutcome::SlotDown, 0, 0}; }
    static constexpr LinkResult notAwaited() { return {LinkOutcome::NotAwaited, 0, 1}; }

    constexpr LinkOutcome outcome() const { return outcome_; }
    constexpr bool accepted() const { return outcome_ == LinkOutcome::Accepted; }
    // Accepted, or sent where no reply is part of the command.
    constexpr bool ok() const { return outcome_ == LinkOutcome::Accepted || outcome_ == LinkOutcome::NotAwaited; }
    constexpr std::uint16_t value() const { return value_; }
    // The module's status byte of a refusal (signed, as the protocol reads it); 0 otherwise.
    constexpr int status() const { return outcome_ == LinkOutcome::Refused ? code_ : 0; }
    // The protocol's number for the result: 1 accepted or not awaited, 0 no answer or slot down,
    // otherwise the status byte. For texts and the debug log, and for the module side's tests.
    constexpr int code() const { return code_; }

    friend constexpr bool operator==(const LinkResult&, const LinkResult&) = default;

private:
    constexpr LinkResult(LinkOutcome outcome, std::uint16_t value, int code)
        : outcome_(outcome), value_(value), code_(code) {}

    LinkOutcome outcome_ = LinkOutcome::NoAnswer;
    std::uint16_t value_ = 0;
    int code_ = 0;
};

// The result a protocol number stands for (a refusal for any number other than 0 and 1). The
// value of an acceptance is not part of the number.
constexpr LinkResult LinkResultFromCode(int code) {
    if (code == 1) return LinkResult::acceptance();
    if (code == 0) return LinkResult::noAnswer();
    return LinkResult::refused(code);
}

}  // namespace tessaly
