#include "update/piece_queue.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <vector>

namespace {

TEST(PieceQueueTest, PiecesTileTheFileUpwardsAndShrinkWithWhatIsLeft)
{
    const struct {
        std::int64_t total;
        int connections;
        std::int64_t min_piece;
        std::int64_t max_piece;
    } cases[] = {
        {200 * 1000 * 1000, 5, 64 * 1024, 4 << 20},
        {50 * 1000 * 1000 + 3, 5, 64 * 1024, 4 << 20},
        {1000 * 1000, 5, 64 * 1024, 4 << 20},
        {2 * 64 * 1024, 5, 64 * 1024, 4 << 20},  // just enough for two pieces
        {3 * 64 * 1024 - 1, 5, 64 * 1024, 4 << 20},
        {10 * 1000 * 1000, 1, 64 * 1024, 4 << 20},
        {10 * 1000 * 1000, 5, 100 * 1000, 120 * 1000},  // the ceiling near the floor
        {10 * 1000 * 1000, 5, 100 * 1000, 50 * 1000},   // a ceiling below the floor
        {7, 3, 1, 2},
        {5, 3, 8, 16},  // smaller than a piece: one
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message()
                     << c.total << " bytes, " << c.connections << " connections, pieces "
                     << c.min_piece << ".." << c.max_piece);
        update::PieceQueue queue(c.total, c.connections, c.min_piece, c.max_piece);
        std::vector<update::Piece> pieces;
        while (const auto piece = queue.next()) {
            ASSERT_EQ(piece->first, queue.handed_out() - (piece->last - piece->first + 1));
            pieces.push_back(*piece);
            ASSERT_LT(pieces.size(), 100000u);
        }
        ASSERT_FALSE(pieces.empty());
        EXPECT_EQ(queue.handed_out(), c.total);
        EXPECT_FALSE(queue.next());
        std::int64_t next = 0;
        std::int64_t previous = c.total;
        for (std::size_t i = 0; i < pieces.size(); ++i) {
            const update::Piece& piece = pieces[i];
            const std::int64_t size = piece.last - piece.first + 1;
            const std::int64_t left = c.total - piece.first;
            const bool last = i + 1 == pieces.size();
            EXPECT_EQ(piece.first, next);  // ascending, without gap or overlap
            // No crumb: only a file smaller than a piece has a smaller one.
            EXPECT_TRUE(size >= c.min_piece || size == c.total) << piece.first;
            EXPECT_LE(size, std::max(c.max_piece, c.min_piece) + (last ? c.min_piece - 1 : 0));
            // Never more than a share of what is left, so the end comes in
            // small pieces; the last takes the rest.
            if (!last) {
                EXPECT_LE(size, std::max(left / (2 * c.connections), c.min_piece)) << piece.first;
                EXPECT_LE(size, previous);
            } else {
                EXPECT_LT(size, std::max(c.max_piece, c.min_piece) + c.min_piece);
            }
            previous = size;
            next = piece.last + 1;
        }
        EXPECT_EQ(next, c.total);
    }
}

TEST(PieceQueueTest, EmptyFileHasNoPieces)
{
    update::PieceQueue queue(0, 5, 64 * 1024, 4 << 20);
    EXPECT_FALSE(queue.next());
    EXPECT_EQ(queue.handed_out(), 0);
}

}  // namespace
