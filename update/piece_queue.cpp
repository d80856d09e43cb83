#include "update/piece_queue.h"

#include <algorithm>

namespace update {

PieceQueue::PieceQueue(std::int64_t total, int connections, std::int64_t min_piece,
                       std::int64_t max_piece)
    : m_total(std::max<std::int64_t>(0, total)),
      // A piece is at most a tenth of what is left for five connections: the
      // last ones are small, so no connection is left with a long piece alone.
      m_divisor(2 * std::max(1, connections)), m_min(std::max<std::int64_t>(1, min_piece)),
      m_max(std::max(m_min, max_piece))
{
}

std::optional<Piece> PieceQueue::next()
{
    const std::int64_t left = m_total - m_next;
    if (left <= 0)
        return std::nullopt;
    std::int64_t size = std::clamp(left / m_divisor, m_min, m_max);
    // No crumb at the end: a reply smaller than a TCP segment may wait for a
    // delayed acknowledgement (tens of milliseconds) on servers that send
    // its head and body apart.
    if (left - size < m_min)
        size = left;
    const Piece piece{m_next, m_next + size - 1};
    m_next += size;
    return piece;
}

}  // namespace update
