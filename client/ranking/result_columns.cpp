/*
 * Maps each engine to its rank column. engine_of_column inverts that by scanning kEngines, so
 * columns without an engine give none.
 */
#include "client/ranking/result_columns.h"

namespace ranking {

int column_of(Engine engine)
{
    switch (engine) {
    case Engine::Baidu: return kColumnBaidu;
    case Engine::So360: return kColumn360;
    case Engine::Sogou: return kColumnSogou;
    }
    // Reached only for a value outside the three engines.
    return kColumnBaidu;
}

std::optional<Engine> engine_of_column(int column)
{
    for (const Engine engine : kEngines)
        if (column_of(engine) == column)
            return engine;
    return std::nullopt;
}

}  // namespace ranking
