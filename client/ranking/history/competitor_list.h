#pragma once
// An account's competitor sites as the user typed them: each once, blanks
// trimmed, in the order given, at most ten.

#include <cstddef>
#include <string>
#include <vector>

namespace history {

inline constexpr std::size_t kMaxCompetitors = 10;

// Each piece trimmed, empty and repeated ones dropped. Nothing is cut: a
// caller says "too many" when the result holds more than kMaxCompetitors.
std::vector<std::string> tidy_competitors(const std::vector<std::string>& pieces);

}  // namespace history
