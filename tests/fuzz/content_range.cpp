// The updater's Content-Range check: a value is read only in its one form,
// what is read is written back the same way, and a ranged reply is taken
// only when it names exactly the range asked for.
//
// Input: the asked range (three integers), then the header value.

#include "update/content_range.h"
#include "fuzz/fuzz_support.h"

#include <fuzzer/FuzzedDataProvider.h>

#include <cstdint>
#include <string>

namespace {

using fuzzsupport::require;

std::string written(const update::ContentRange& range)
{
    return "bytes " + std::to_string(range.first) + "-" + std::to_string(range.last) + "/" +
           (range.total < 0 ? std::string("*") : std::to_string(range.total));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    FuzzedDataProvider input(data, size);
    const auto first = input.ConsumeIntegral<std::int64_t>();
    const auto last = input.ConsumeIntegral<std::int64_t>();
    const auto total = input.ConsumeIntegral<std::int64_t>();
    const std::string value = input.ConsumeRemainingBytesAsString();

    const auto range = update::parse_content_range(value);
    if (range) {
        require(range->first >= 0 && range->last >= 0 && range->total >= -1);
        const auto again = update::parse_content_range(written(*range));
        require(again && again->first == range->first && again->last == range->last &&
                again->total == range->total);
        require(update::content_range_is(value, range->first, range->last, range->total));
    }
    // Another range than the one named is never taken.
    if (!range || range->first != first || range->last != last || range->total != total)
        require(!update::content_range_is(value, first, last, total));

    // The value a server should send for the asked range is taken.
    if (first >= 0 && last >= 0 && total >= 0)
        require(update::content_range_is(written({first, last, total}), first, last, total));
    return 0;
}
