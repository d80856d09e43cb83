// The Content-Range value of a ranged reply and the exact-range check.

#include "update/content_range.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using update::ContentRange;

// Accepted form: "bytes first-last/total", with the unit in any letter case and spaces around each
// part. A trailing CRLF is allowed, and "*" as the total reads as -1. Numbers may go up to
// 9223372036854775807 (INT64_MAX), and one more fails. Signs, hex and "=" after the unit are
// refused, as are a missing total or a first-last pair placed after the slash.
TEST(ContentRange, ValuesAreReadOnlyInTheirOneForm)
{
    const struct {
        const char* value;
        bool valid;
        ContentRange range;
    } cases[] = {
        {"bytes 0-99/1000", true, {0, 99, 1000}},
        {"BYTES 0-99/1000", true, {0, 99, 1000}},
        {"  bytes 5 - 9 / 10 \r\n", true, {5, 9, 10}},
        {"bytes 0-99/*", true, {0, 99, -1}},
        {"bytes 9-5/10", true, {9, 5, 10}},  // read as written; the check compares
        {"bytes 0-9223372036854775807/9223372036854775807",
         true,
         {0, 9223372036854775807, 9223372036854775807}},
        {"bytes 0-9223372036854775808/1", false, {}},
        {"bytes -1-5/10", false, {}},
        {"bytes 0-+5/10", false, {}},
        {"bytes 0-5/-10", false, {}},
        {"bytes 0-5/10x", false, {}},
        {"bytes 0x0-5/10", false, {}},
        {"bytes 0-5", false, {}},
        {"bytes 0/5-10", false, {}},
        {"bytes */10", false, {}},
        {"bytes=0-5/10", false, {}},
        {"items 0-5/10", false, {}},
        {"bytes", false, {}},
        {"", false, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value);
        const auto range = update::parse_content_range(c.value);
        ASSERT_EQ(range.has_value(), c.valid);
        // Rejected rows carry a default range that is never compared.
        if (!range)
            continue;
        EXPECT_EQ(range->first, c.range.first);
        EXPECT_EQ(range->last, c.range.last);
        EXPECT_EQ(range->total, c.range.total);
    }
}

// content_range_is accepts a reply only when first, last and total all equal the request. "*"
// reads as -1, which is not 1000, so an unknown total fails too.
TEST(ContentRange, AReplyMustCarryExactlyTheRangeAsked)
{
    // Asked: bytes 100..199 of a 1000-byte file.
    const struct {
        const char* value;
        bool accepted;
    } cases[] = {
        {"bytes 100-199/1000", true},
        {"bytes 100-199/*", false},
        {"bytes 0-199/1000", false},
        {"bytes 100-200/1000", false},
        {"bytes 100-199/1001", false},
        {"bytes 100-199", false},
        {"", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value);
        EXPECT_EQ(update::content_range_is(c.value, 100, 199, 1000), c.accepted);
    }
}

}  // namespace
