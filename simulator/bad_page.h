#pragma once
// The "bad_page" scenario of the engines: a reply in place of a result page
// that is not one. kind=error: the 503 error page; kind=captcha: the
// engine's own check page (200, none of the result markers); kind=stale: the
// result page itself, answered with 503. On 360 Search it hits page=N of a
// walk (default 1) and no other page.

#include <cstddef>
#include <optional>
#include <string>

namespace sim {

class RoleContext;

enum class BadPage { Error, Captcha, Stale };

// What page `page` of a look-up is to be; nothing when it is a good one.
std::optional<BadPage> bad_page(const RoleContext& ctx, std::size_t page = 1);

}  // namespace sim
