// What varnel-rank and the client only sum up ("登录失败", "查询失败", "排名历史未能
// 保存") is in the log in full: the service's refusal, the sign-in that got
// no answer, why a look-up failed, which history write failed and why.
#include "client/account/account_session.h"
#include "client/ranking/history/history_recorder.h"
#include "client/ranking/rank_engine.h"
#include "platform/log.h"

#include "support/local_server.h"
#include "support/log_lines.h"
#include "support/loopback.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <fstream>
#include <functional>

namespace {

namespace fs = std::filesystem;

// Each case makes one failure happen inside its own log session, then looks for a single log line
// that holds all the parts given for it.
TEST(ClientFailureLog, EachFailureLeavesItsDetailInTheLog)
{
    testsupport::LocalServer server;
    ASSERT_TRUE(server.ok());
    // The sign-in reply carries the service's refusal in its alert field, and the log must repeat
    // it word for word.
    server.reply("/index.php", R"({"alert":"wrong password for this account","login":"no"})");
    server.route("/s", [](const httplib::Request&, httplib::Response& res) {
        res.status = 503;
        res.set_content("busy", "text/html");
    });
    testsupport::TempDir dir;
    // A plain file stands where the history's folder should be, so the store under it cannot be
    // created and the recorder's write fails.
    std::ofstream(dir.path() / "plain-file") << "x";
    const std::string history_path = (dir.path() / "plain-file" / "history.sqlite").string();

    web::Endpoints at_server;
    at_server.account_server = server.host();
    at_server.baidu = server.host();
    web::Endpoints nowhere;
    // No server listens on this host, so the sign-in gets no reply at all, logged as status 0 and
    // 0 bytes.
    nowhere.account_server = testsupport::closed_loopback_host();

    const struct {
        const char* name;
        std::function<void()> fail;
        std::vector<std::string> parts;  // one line holds them all
    } cases[] = {
        {"sign-in refused",
         [&] { account::AccountSession(at_server).sign_in_request("qinghe", "pw"); },
         {"warning varnel.account: sign-in refused: ", "wrong password for this account"}},
        {"sign-in without an answer",
         [&] { account::AccountSession(nowhere).sign_in_request("qinghe", "pw"); },
         {"warning varnel.account: sign-in failed: no usable reply (status 0, 0 bytes)"}},
        {"look-up the engine did not answer",
         [&] {
             // The /s route answers 503, so the Baidu look-up fails with that status.
             ranking::RankEngine(at_server).look_up_baidu("园林绿化", "http://www.qinghe.cn", {});
         },
         {"warning varnel.ranking: baidu look-up of \"园林绿化\" failed: status 503"}},
        {"history that cannot be written",
         [&] {
             history::HistoryRecorder recorder(history_path, "qinghe", "http://www.qinghe.cn");
             // One check is recorded, which is the "1 checks" the warning names once keyword_done
             // is called.
             recorder.record({"园林绿化", ranking::Engine::Baidu, {"第1个", ""}});
             recorder.keyword_done("园林绿化");
         },
         // The store's own words follow: which file and why.
         {"warning varnel.history: cannot store 1 checks of \"园林绿化\" in " + history_path +
          ": rank history " + history_path + ": "}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        testsupport::TempDir folder;
        {
            // The session ends with this block, before the folder's log lines are read.
            platform::LogSession session("varnel", folder.str());
            c.fail();
        }
        const auto lines = testsupport::log_lines(folder.path());
        // On failure every logged line is printed.
        EXPECT_TRUE(testsupport::logged(lines, c.parts)) << testsupport::shown(lines);
    }
}

}  // namespace
