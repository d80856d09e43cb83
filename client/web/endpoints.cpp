/*
 * Reads the hosts the client talks to. default_endpoints fills every field with a compiled-in
 * host. load_endpoints reads the [endpoints] section of the run directory's endpoints.ini through
 * endpoint_section, and replaces a field only when its key is present and host_value leaves
 * something usable. One table of key names and member pointers drives both the override loop and
 * describe_endpoints, so the two read and log the same keys in the same order.
 */
#include "client/web/endpoints.h"

#include "text/cut.h"
#include "text/fold.h"
#include "text/utf8.h"

#include <fstream>
#include <map>
#include <sstream>
#include <utility>

namespace web {
namespace {

// "host" or "host:port"; a scheme or a trailing "/" someone typed is dropped.
// Anything else that cannot be a host keeps the default.
std::string host_value(std::string value)
{
    value = text::trim(value);
    if (text::to_lower_ascii(value.substr(0, 7)) == "http://")
        value.erase(0, 7);
    while (!value.empty() && value.back() == '/')
        value.pop_back();
    if (value.find_first_of(" \t/\\?#@\"'") != std::string::npos)
        return {};
    return value;
}

std::map<std::string, std::string> endpoint_section(std::istream& in)
{
    std::map<std::string, std::string> values;
    bool inside = false;
    bool first = true;
    for (std::string raw; std::getline(in, raw); first = false) {
        // A byte-order mark can only open the file, so it is dropped from the first line only.
        const std::string line = text::trim(first ? text::without_utf8_bom(raw) : raw);
        if (line.empty() || line[0] == ';' || line[0] == '#')
            continue;
        // Every section header decides whether the lines below it belong to [endpoints]. A later
        // header with another name, or one without a closing "]", ends the section.
        if (line.front() == '[') {
            inside =
                line.back() == ']' && text::trim(line.substr(1, line.size() - 2)) == "endpoints";
            continue;
        }
        const auto eq = line.find('=');
        // Lines before any header, or without "=", are ignored. A key given twice keeps its last
        // value.
        if (inside && eq != std::string::npos)
            values[text::trim(line.substr(0, eq))] = line.substr(eq + 1);
    }
    return values;
}

}  // namespace

Endpoints default_endpoints()
{
    Endpoints e;
    e.account_server = "account.varnel.invalid";
    e.service_site = "www.varnel.invalid";
    e.aizhan = "www.aizhan.com";
    e.aizhan_whois = "whois.aizhan.com";
    e.baidu = "www.baidu.com";
    e.baidu_home = "www.baidu.com";
    e.so360 = "www.so.com";
    e.so360_results = "www.so.com";
    e.sogou = "www.sogou.com";
    return e;
}

namespace {

// The keys of endpoints.ini and the host each sets.
constexpr std::pair<const char*, std::string Endpoints::*> kHostKeys[] = {
    {"account_server", &Endpoints::account_server},
    {"service_site", &Endpoints::service_site},
    {"aizhan", &Endpoints::aizhan},
    {"aizhan_whois", &Endpoints::aizhan_whois},
    {"baidu", &Endpoints::baidu},
    {"baidu_home", &Endpoints::baidu_home},
    {"so360", &Endpoints::so360},
    {"so360_results", &Endpoints::so360_results},
    {"sogou", &Endpoints::sogou},
};

}  // namespace

Endpoints load_endpoints(const std::string& run_dir)
{
    Endpoints e = default_endpoints();
    std::ifstream in(run_dir + "/endpoints.ini", std::ios::binary);
    // A missing or unreadable file leaves every default in place.
    if (!in)
        return e;
    const auto values = endpoint_section(in);
    for (const auto& [key, field] : kHostKeys) {
        const auto it = values.find(key);
        if (it == values.end())
            continue;
        std::string host = host_value(it->second);
        if (!host.empty())
            e.*field = std::move(host);
    }
    return e;
}

std::string describe_endpoints(const Endpoints& e)
{
    std::string text;
    for (const auto& [key, field] : kHostKeys)
        text += (text.empty() ? "" : ", ") + std::string(key) + "=" + e.*field;
    return text;
}

}  // namespace web
