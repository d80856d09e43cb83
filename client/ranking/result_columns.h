#pragma once
// The columns of the results list, and which engine each rank column shows.

#include "client/ranking/engine_id.h"

#include <optional>

namespace ranking {

enum ResultColumn : int {
    kColumnNumber = 0,
    kColumnKeyword = 1,
    kColumnBaidu = 2,
    kColumn360 = 3,
    kColumnGoogle = 4,
    kColumnSogou = 5,
    kColumnBing = 6,
    kResultColumns = 7,
};

// The column an engine's rank text goes into.
int column_of(Engine engine);
// The engine a column shows; none for the number, the keyword, and the
// Google and Bing columns, which are never asked.
std::optional<Engine> engine_of_column(int column);

}  // namespace ranking
