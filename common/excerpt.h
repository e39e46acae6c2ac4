#pragma once
// Error messages quote the offending text, but only a short piece of it: a
// damaged file may hold a line of many megabytes.
#include <string>
#include <string_view>

namespace common {

// At most this many bytes of the text are quoted.
inline constexpr std::size_t kExcerptLength = 40;

// `text` in double quotes, cut to kExcerptLength bytes with "..." after the
// closing quote when it was longer; control bytes show as "?".
std::string QuotedExcerpt(std::string_view text);

// The same without the quotes: the text cut to kExcerptLength bytes, control
// bytes as "?", and "..." when it was longer.
std::string Excerpt(std::string_view text);

}  // namespace common
