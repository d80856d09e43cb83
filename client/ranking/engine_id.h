#pragma once
// The three engines the rank look-ups ask, and their names.

#include <optional>
#include <string_view>

namespace ranking {

enum class Engine { Baidu, So360, Sogou };

inline constexpr Engine kEngines[] = {Engine::Baidu, Engine::So360, Engine::Sogou};

// "baidu", "360", "sogou": the name stored in the rank history and given on
// the command line.
std::string_view engine_key(Engine engine);
std::optional<Engine> engine_from_key(std::string_view key);
// "百度", "360", "搜狗": the column titles of the results list.
std::string_view engine_caption(Engine engine);

}  // namespace ranking
