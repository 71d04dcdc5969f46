/*
 * Builds a std::string from a printf-style format in at most two passes: the first formats into a
 * 256-byte stack buffer, and a longer result is formatted again into a string sized from the
 * length the first pass reported.
 */
#include "common/text_format.h"

#include <cstdio>

namespace tessaly {

std::string FormatTextV(const char* format, va_list args) {
    char small[256];
    va_list again;
    // The first vsnprintf consumes args, so the second pass needs this untouched copy.
    va_copy(again, args);
    const int length = std::vsnprintf(small, sizeof small, format, args);
    // A formatting error gives an empty string.
    if (length < 0) {
        va_end(again);
        return {};
    }
    if (static_cast<std::size_t>(length) < sizeof small) {
        va_end(again);
        return std::string(small, static_cast<std::size_t>(length));
    }
    // One extra byte for the NUL that vsnprintf writes; resize drops it again.
    std::string text(static_cast<std::size_t>(length) + 1, '\0');
    std::vsnprintf(text.data(), text.size(), format, again);
    va_end(again);
    text.resize(static_cast<std::size_t>(length));
    return text;
}

std::string FormatText(const char* format, ...) {
    va_list args;
    va_start(args, format);
    std::string text = FormatTextV(format, args);
    va_end(args);
    return text;
}

}  // namespace tessaly
