/*
 * Maps each Engine to its stored key and to its column caption, and reads a key back by comparing
 * it with the key of each engine in kEngines in turn.
 */
#include "client/ranking/engine_id.h"

namespace ranking {

std::string_view engine_key(Engine engine)
{
    switch (engine) {
    case Engine::Baidu: return "baidu";
    case Engine::So360: return "360";
    case Engine::Sogou: return "sogou";
    }
    return {};
}

std::optional<Engine> engine_from_key(std::string_view key)
{
    for (const Engine engine : kEngines)
        if (engine_key(engine) == key)
            return engine;
    // An unknown key gives no engine.
    return std::nullopt;
}

std::string_view engine_caption(Engine engine)
{
    switch (engine) {
    case Engine::Baidu: return "百度";
    case Engine::So360: return "360";
    case Engine::Sogou: return "搜狗";
    }
    return {};
}

}  // namespace ranking
