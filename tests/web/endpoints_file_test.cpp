// Where the servers live: compiled-in defaults, overridden key by key by
// endpoints.ini in the run directory.

#include "client/web/endpoints.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <fstream>
#include <map>

namespace {

using Field = std::string web::Endpoints::*;

// Maps each key an endpoints.ini file may set to the Endpoints member it fills, so both tests walk
// every field through a pointer-to-member; a member of Endpoints that is not listed here is
// checked by neither test.
const std::map<std::string, Field> fields{
    {"account_server", &web::Endpoints::account_server},
    {"service_site", &web::Endpoints::service_site},
    {"aizhan", &web::Endpoints::aizhan},
    {"aizhan_whois", &web::Endpoints::aizhan_whois},
    {"baidu", &web::Endpoints::baidu},
    {"baidu_home", &web::Endpoints::baidu_home},
    {"so360", &web::Endpoints::so360},
    {"so360_results", &web::Endpoints::so360_results},
    {"sogou", &web::Endpoints::sogou},
};

// Compares every listed field of default_endpoints() with a fixed table keyed by the same names;
// expected.at throws for a name the table lacks, which fails the test instead of skipping that
// field.
TEST(Endpoints, DefaultsNameThePublicHostsAndPlaceholdersForTheServicesOwn)
{
    const std::map<std::string, std::string> expected{
        {"account_server", "account.varnel.invalid"},
        {"service_site", "www.varnel.invalid"},
        {"aizhan", "www.aizhan.com"},
        {"aizhan_whois", "whois.aizhan.com"},
        {"baidu", "www.baidu.com"},
        {"baidu_home", "www.baidu.com"},
        {"so360", "www.so.com"},
        {"so360_results", "www.so.com"},
        {"sogou", "www.sogou.com"},
    };
    const web::Endpoints defaults = web::default_endpoints();
    for (const auto& [key, field] : fields) {
        SCOPED_TRACE(key);
        // The pointer-to-member reads the matching string out of the Endpoints value, so one loop
        // covers all nine fields.
        EXPECT_EQ(defaults.*field, expected.at(key));
    }
    // base builds a URL from a bare host:port by putting the http scheme in front; it is a static
    // of Endpoints and does not depend on any loaded value.
    EXPECT_EQ(web::Endpoints::base("127.0.0.1:8080"), "http://127.0.0.1:8080");
}

TEST(Endpoints, TheFileOverridesKeyByKey)
{
    struct Case {
        const char* name;
        std::string file;  // empty: no file at all
        // Keys whose loaded value must differ from the default, with that value; every key not
        // named here must still equal its default after loading.
        std::map<std::string, std::string> overridden;
    };
    // Cases cover CRLF and blank-padded lines, lines before any section or in other sections being
    // ignored, a scheme and trailing slash being stripped, empty values or values with blanks or a
    // path keeping the default, unknown keys, and binary garbage. The garbage string is built with
    // an explicit length because it starts with a NUL byte; built from the literal alone it would
    // be empty, and an empty file string writes no file at all.
    const Case cases[] = {
        {"no file", "", {}},
        {"two keys",
         "[endpoints]\nbaidu=127.0.0.1:4001\naccount_server=127.0.0.1:4000\n",
         {{"baidu", "127.0.0.1:4001"}, {"account_server", "127.0.0.1:4000"}}},
        {"every key",
         [] {
             // Writes one line per key with CRLF endings and blanks around '=', e.g. "baidu =
             // h-baidu:1", so trimming and CR handling are needed for every key to load.
             std::string all = "[endpoints]\r\n";
             for (const auto& [key, field] : fields)
                 all += key + " = h-" + key + ":1\r\n";
             return all;
         }(),
         [] {
             // The matching expectations: every key overridden with its trimmed value, e.g. baidu
             // -> "h-baidu:1".
             std::map<std::string, std::string> all;
             for (const auto& [key, field] : fields)
                 all[key] = "h-" + key + ":1";
             return all;
         }()},
        {"bom, comments, blanks",
         "\xEF\xBB\xBF; local\n# test\n[endpoints]\n  sogou =  10.0.0.5  \n\n",
         {{"sogou", "10.0.0.5"}}},
        {"other sections ignored",
         "[other]\nbaidu=x.example\n[endpoints]\nso360=y.example\n[more]\nsogou=z\n",
         {{"so360", "y.example"}}},
        {"scheme and slash dropped",
         "[endpoints]\nservice_site=http://127.0.0.1:4002/\n",
         {{"service_site", "127.0.0.1:4002"}}},
        {"empty or unusable values keep the default",
         "[endpoints]\nbaidu=\naizhan=a host with "
         "blanks\naizhan_whois=h/path\nbaidu_home=ok.example\n",
         {{"baidu_home", "ok.example"}}},
        {"unknown keys ignored", "[endpoints]\ngoogle=www.google.com\n", {}},
        {"garbage", std::string("\x00\xff[endpoints\n==\n=x\n", 18), {}},
    };
    // Each case gets a fresh temporary directory, so no endpoints.ini from an earlier case can
    // leak into a later one.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        testsupport::TempDir dir;
        // An empty file string writes nothing, so the "no file" case tests a missing file rather
        // than an empty one.
        if (!c.file.empty())
            std::ofstream(dir.path() / "endpoints.ini", std::ios::binary) << c.file;
        // load_endpoints is given the directory, not the file, and reads endpoints.ini from it.
        const web::Endpoints loaded = web::load_endpoints(dir.str());
        const web::Endpoints defaults = web::default_endpoints();
        for (const auto& [key, field] : fields) {
            SCOPED_TRACE(key);
            const auto it = c.overridden.find(key);
            // Each field must hold either the case's override or, when the case names none, the
            // compiled-in default.
            EXPECT_EQ(loaded.*field, it == c.overridden.end() ? defaults.*field : it->second);
        }
    }
}

}  // namespace
