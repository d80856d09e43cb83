/*
 * Sends the sign-in POST, keeps whatever cookies the request carries afterwards, and reads the
 * JSON reply's members. A missing "alert" means no usable reply, and a "login" other than "ok"
 * means a refusal. Only on success does it fill the account record and the browser user agent. It
 * then sends a client-information GET built from the just-read web address and auth, and fills the
 * site fields from that reply. The default random source is a per-thread Mersenne Twister seeded
 * once from the device.
 */
#include "client/account/account_session.h"

#include "client/account/json_members.h"
#include "client/account/sign_in_protocol.h"
#include "client/web/http.h"
#include "platform/log.h"
#include "text/cut.h"

#include <random>

namespace account {

namespace {
constexpr std::string_view kLogCategory = "varnel.account";
}

AccountSession::AccountSession(web::Endpoints endpoints)
    : m_endpoints(std::move(endpoints)), m_random([](int low, int high) {
          // Thread-local so that concurrent sign-ins on different threads never share one engine;
          // each thread seeds its own on first use.
          static thread_local std::mt19937 engine{std::random_device{}()};
          return std::uniform_int_distribution<int>(low, high)(engine);
      })
{
}

SignInResult AccountSession::sign_in_request(const std::string& user_name,
                                             const std::string& password)
{
    // No stop token is passed here, so this overload cannot be aborted.
    return sign_in_request(user_name, password, user_name);
}

SignInResult AccountSession::sign_in_request(const std::string& user_name,
                                             const std::string& password,
                                             const std::string& record_user_name,
                                             std::stop_token stop)
{
    SignInResult result;

    web::HttpRequest request;
    request.url = sign_in_url(m_endpoints);
    request.method = "POST";
    request.body = sign_in_body(user_name, password, m_random(1, 100));
    request.stop = stop;
    const std::string reply = web::http_request_text(request);

    // Taken before the reply is judged, so a refused or failed sign-in still replaces the cookies.
    // The list is cleared first so that pieces never pile up across calls. For example, "a=1; b=2;
    // " splits into "a=1" and "b=2", and the empty tail is dropped.
    m_raw_cookies = request.new_cookies;
    m_cookie_list.clear();
    for (std::string& piece : text::split(m_raw_cookies, "; "))
        if (!piece.empty())
            m_cookie_list.push_back(std::move(piece));

    const JsonMembers members = JsonMembers::parse(reply);
    result.error = members.raw("alert");
    if (result.error.empty()) {
        result.error = std::string(kNetworkErrorText);
        // Status 0 or 5xx counts as unreachable, for example 502. A 403 without an alert counts as
        // a plain failure.
        result.unreachable = request.status == 0 || request.status >= 500;
        platform::log_warning(kLogCategory, "sign-in failed: no usable reply (status " +
                                                std::to_string(request.status) + ", " +
                                                std::to_string(reply.size()) +
                                                " bytes): " + result.error);
        return result;
    }
    // Raw member values keep their JSON quotes, hence the quoted comparison. When an alert is
    // present but login is not ok, the alert text is the error and unreachable stays false.
    if (members.raw("login") != "\"ok\"") {
        platform::log_warning(kLogCategory, "sign-in refused: " + result.error);
        return result;
    }

    AccountRecord& r = m_record;
    r.userid = remove_quotes(members.raw("userid"));
    r.username = record_user_name;
    r.web_url = clean_web_url(members.raw("web_url"));
    r.web_name = remove_quotes(members.raw("web_name"));
    r.web_type = remove_quotes(members.raw("web_type"));
    m_browser_user_agent = clean_quotes_and_backslashes(members.raw("User_Agent"));

    result.edition = edition_of(r.web_type);
    // A recognised edition replaces the service's web_type text with the edition's own name.
    if (result.edition != 0)
        r.web_type = edition_name(result.edition);

    r.auth = remove_quotes(members.raw("auth"));
    r.web_starttime = remove_quotes(members.raw("web_starttime"));
    r.web_endtime = remove_quotes(members.raw("web_endtime"));

    // A failing client-information request leaves these fields empty; the
    // sign-in itself still counts.
    web::HttpRequest info;
    // Must follow the reads of web_url and auth above, which it is built from.
    info.url = client_info_url(r.web_url, r.username, r.auth, m_random(1, 100));
    info.method = "GET";
    info.stop = stop;
    const JsonMembers client = JsonMembers::parse(web::http_request_text(info));
    r.site_url = clean_quotes_and_backslashes(client.raw("site_url"));
    r.stat_key = remove_quotes(client.raw("stat_key"));
    r.seo_keywords = remove_quotes(client.raw("seo_keywords"));
    r.seo_description = remove_quotes(client.raw("seo_description"));
    r.logo = remove_quotes(client.raw("logo"));
    r.seo_area = remove_quotes(client.raw("seo_area"));
    r.seo_extarea = remove_quotes(client.raw("seo_extarea"));
    r.site_email = remove_quotes(client.raw("site_email"));
    r.stat_cnzz = clean_quotes_and_backslashes(client.raw("stat_cnzz"));
    platform::log_info(kLogCategory, std::string("signed in; site information ") +
                                         (r.site_url.empty() ? "missing" : "read") + ", edition " +
                                         std::to_string(result.edition));

    // m_signed_in is not touched; the caller sets it.
    result.ok = true;
    return result;
}

}  // namespace account
