#pragma once
// The system's printf-style texts (progress lines, messages, tree lines) built into a string.
//
// The format stays a `const char*` literal at every call, so the compiler checks each argument
// against it. The text is never cut: a long module name or path makes a long line, not a line
// that ends half-way through a number.

#include <cstdarg>
#include <string>

namespace tessaly {

#if defined(__GNUC__)
[[gnu::format(printf, 1, 2)]]
#endif
std::string FormatText(const char* format, ...);

#if defined(__GNUC__)
[[gnu::format(printf, 1, 0)]]
#endif
std::string FormatTextV(const char* format, va_list args);

}  // namespace tessaly
