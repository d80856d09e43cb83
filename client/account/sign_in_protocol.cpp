/*
 * Builds the sign-in and client-info requests for the account server and cleans values taken from
 * its replies. Quotes, backslashes and escaped "http:\/\/" prefixes are stripped by plain text
 * replacement. The reply's web-type string maps to an edition number from 1 to 3 and to that
 * edition's Chinese name.
 */
#include "client/account/sign_in_protocol.h"

#include "text/cut.h"
#include "text/percent.h"

namespace account {

std::string sign_in_url(const web::Endpoints& endpoints)
{
    return web::Endpoints::base(endpoints.account_server) +
           "/index.php?g=User&m=Login&a=clientlogin";
}

// Fields go in a fixed order with their values appended as given, and verifyCode is always the
// fixed text 647.
std::string sign_in_body(std::string_view user_name, std::string_view password, int rand)
{
    std::string body;
    body.append("username=").append(user_name);
    body.append("&password=").append(password);
    body.append("&verifyCode=647");
    body.append("&rand=").append(std::to_string(rand));
    return body;
}

namespace {

// Blanks and control bytes cannot stand in a URL (libcurl refuses it);
// everything else goes as typed.
std::string escape_blanks(std::string_view value)
{
    // Only bytes from 0x00 to 0x20, which includes the space, and DEL 0x7F are passed to encoding;
    // characters such as &, = and non-ASCII bytes go through unchanged.
    return text::percent_encode(value,
                                [](unsigned char byte) { return byte <= 0x20 || byte == 0x7F; });
}

}  // namespace

std::string client_info_url(std::string_view web_url, std::string_view user_name,
                            std::string_view auth, int rand)
{
    std::string url = "http://";
    url.append(web_url);
    url.append("/index.php?g=User&m=Login&a=sendclientinfo&username=")
        .append(escape_blanks(user_name));
    url.append("&auth=").append(escape_blanks(auth));
    url.append("&rand=").append(std::to_string(rand));
    return url;
}

std::string register_url(const web::Endpoints& endpoints)
{
    return web::Endpoints::base(endpoints.account_server) + "/index.php?g=User&m=Register&a=index";
}

std::string remove_quotes(std::string_view raw)
{
    return text::replace_all(raw, "\"", "");
}

std::string clean_web_url(std::string_view raw)
{
    // Quotes are removed before the escaped prefix, so a quoted JSON value such as "http:\/\/site"
    // ends up as site.
    return text::replace_all(remove_quotes(raw), "http:\\/\\/", "");
}

std::string clean_quotes_and_backslashes(std::string_view raw)
{
    return text::replace_all(remove_quotes(raw), "\\", "");
}

int edition_of(std::string_view web_type)
{
    if (web_type == "1")
        return 1;
    if (web_type == "2")
        return 2;
    if (web_type == "3")
        return 3;
    return 0;
}

std::string edition_name(int edition)
{
    switch (edition) {
    case 1: return "基础版";
    case 2: return "标准版";
    case 3: return "至尊版";
    default: return {};
    }
}

}  // namespace account
