#pragma once
// The order in which the download engine's connections take a file: pieces
// handed out from the first byte upwards, large while much is left and
// smaller towards the end. The file so fills from its start (what has arrived
// can be read in order while the rest comes in), and the connections run out
// of work at about the same time.

#include <cstdint>
#include <optional>

namespace update {

struct Piece {
    std::int64_t first = 0;
    std::int64_t last = 0;  // inclusive
};

class PieceQueue {
public:
    // `connections` fetching a file of `total` bytes; pieces stay within
    // min_piece..max_piece, but for the last, which takes what is left.
    PieceQueue(std::int64_t total, int connections, std::int64_t min_piece, std::int64_t max_piece);

    // The next piece, nothing once the whole file has been handed out.
    std::optional<Piece> next();
    // The first byte not handed out yet (the total once all are).
    std::int64_t handed_out() const { return m_next; }

private:
    std::int64_t m_total;
    std::int64_t m_next = 0;
    std::int64_t m_divisor;
    std::int64_t m_min;
    std::int64_t m_max;
};

}  // namespace update
