// The rank history file: a fresh store, checks read back, damaged and
// foreign files moved aside, a later version left alone, two writers.
#include "client/ranking/history/history_store.h"
#include "client/ranking/history/schema.h"

#include "support/files.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

namespace fs = std::filesystem;
using history::Check;
using history::HistoryStore;
using ranking::Engine;
using ranking::RankState;
using testsupport::read_file;

// 2024-05-12 02:15:00 UTC.
constexpr std::int64_t kNoon = 1715480100000;
// One day in milliseconds, 86,400,000, typed as 64-bit so sums like kNoon + 9 * kDay stay exact.
constexpr std::int64_t kDay = 24 * 3600 * 1000LL;

// Runs statements on a connection of the test's own.
void run_sql(const fs::path& path, const std::string& sql)
{
    // An ASSERT in a void helper returns from the helper only, so a failed open ends here while
    // the calling test goes on.
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
    char* error = nullptr;
    const int code = sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &error);
    // A failing statement fails the test but still lets the error text be freed and the handle
    // closed.
    EXPECT_EQ(code, SQLITE_OK) << (error ? error : "");
    sqlite3_free(error);
    sqlite3_close(db);
}

std::string query_text(const fs::path& path, const std::string& sql)
{
    sqlite3* db = nullptr;
    std::string value;
    if (sqlite3_open(path.c_str(), &db) == SQLITE_OK) {
        sqlite3_stmt* statement = nullptr;
        if (sqlite3_prepare_v2(db, sql.c_str(), -1, &statement, nullptr) == SQLITE_OK &&
            sqlite3_step(statement) == SQLITE_ROW)
            value = reinterpret_cast<const char*>(sqlite3_column_text(statement, 0));
        sqlite3_finalize(statement);
    }
    sqlite3_close(db);
    return value;
}

// Every check belongs to the same user and site, so reads by those keys see just what a test
// added.
Check check(std::int64_t time, const char* keyword, Engine engine, const char* rank,
            std::optional<int> position, RankState state, const char* address = "")
{
    Check c;
    c.time_ms = time;
    c.user = "qinghe";
    c.site = "http://www.qinghe.cn";
    c.keyword = keyword;
    c.engine = engine;
    c.rank_text = rank;
    c.position = position;
    c.state = state;
    c.address = address;
    return c;
}

std::unique_ptr<HistoryStore> open_ok(const fs::path& path)
{
    // The fixed clock makes any moved-aside name predictable, and an empty notice means the file
    // opened with nothing moved.
    history::OpenedStore opened = HistoryStore::open(path.string(), [] { return kNoon; });
    EXPECT_TRUE(opened.store) << opened.error;
    EXPECT_EQ(opened.notice, "");
    return std::move(opened.store);
}

// A history of `keywords` keywords with 20 checks each, written in key order
// so that the first keyword's checks lie on the first pages after the root.
void fill_history(const fs::path& path, int keywords)
{
    // Sixty keywords of twenty checks make 1200 rows; the names k000 to k059 are zero-padded so
    // their text order matches their number, and the long address fills pages faster.
    history::OpenedStore opened = HistoryStore::open(path.string(), [] { return kNoon; });
    ASSERT_TRUE(opened.store) << opened.error;
    for (int k = 0; k < keywords; ++k) {
        std::vector<Check> batch;
        char keyword[16];
        // %03d pads to three digits: k = 7 gives k007.
        std::snprintf(keyword, sizeof keyword, "k%03d", k);
        for (int i = 0; i < 20; ++i)
            batch.push_back(check(kNoon + i * kDay, keyword, Engine::Baidu, "第7个", 7,
                                  RankState::Ranked, "http://www.qinghe.cn/a-long-address"));
        // One batch per keyword, in ascending keyword order.
        ASSERT_TRUE(opened.store->add(batch));
    }
}

// Overwrites pages `first` to `last` (counted from 1, 4096 bytes each) with
// a fixed pattern, as `dd` does to a disk.
void overwrite_pages(const fs::path& path, int first, int last)
{
    // dd counts blocks from 0, so page first starts at block first−1: pages 3 to 6 write 4 × 4096
    // = 16384 bytes at offset 8192, and conv=notrunc keeps every other byte.
    const fs::path pattern = path.string() + ".pattern";
    std::ofstream(pattern, std::ios::binary) << std::string(4096 * (last - first + 1), '\x5a');
    const std::string command = "dd if='" + pattern.string() + "' of='" + path.string() +
                                "' bs=4096 seek=" + std::to_string(first - 1) +
                                " conv=notrunc status=none";
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
    fs::remove(pattern);
}

// Counts only moved-aside main files: sidecar logs carrying the same stamp end in -wal or -shm and
// are left out.
std::vector<fs::path> moved_aside(const fs::path& dir)
{
    std::vector<fs::path> out;
    for (const auto& entry : fs::directory_iterator(dir)) {
        const std::string name = entry.path().filename().string();
        if (name.find(".broken-") != std::string::npos && name.find("-wal") == std::string::npos &&
            name.find("-shm") == std::string::npos)
            out.push_back(entry.path());
    }
    return out;
}

// Renders each check as its engine key and rank text, such as "baidu 第7个", so ordered reads
// compare as one list.
std::vector<std::string> texts_of(const std::vector<Check>& checks)
{
    std::vector<std::string> out;
    for (const Check& c : checks)
        out.push_back(std::string(ranking::engine_key(c.engine)) + " " + c.rank_text);
    return out;
}

// A fresh store is expected to make its folder with owner-only permissions, use WAL journaling,
// stamp the application id and the latest schema version, and start empty.
TEST(HistoryStore, FreshStoreIsOursInWalModeAtTheLatestVersion)
{
    testsupport::TempDir dir;
    const fs::path folder = dir.path() / "varnel";
    const fs::path path = folder / "history.sqlite";
    {
        auto store = open_ok(path);
        ASSERT_TRUE(store);
        EXPECT_EQ(store->path(), path.string());
        EXPECT_TRUE(store->keyword_history("qinghe", "s", "k").empty());
    }
    // Masking with perms::all ignores any special bits, so only read, write and execute for the
    // owner, 0700, passes.
    EXPECT_EQ(fs::status(folder).permissions() & fs::perms::all, fs::perms::owner_all);
    EXPECT_EQ(query_text(path, "PRAGMA journal_mode"), "wal");
    EXPECT_EQ(query_text(path, "PRAGMA application_id"), std::to_string(history::kApplicationId));
    EXPECT_EQ(query_text(path, "PRAGMA user_version"),
              std::to_string(history::latest_schema_version()));
    EXPECT_EQ(history::history_file("/home/u/.config/varnel"),
              "/home/u/.config/varnel/history.sqlite");
}

TEST(HistoryStore, ChecksOfAKeywordReadBackOldestFirst)
{
    testsupport::TempDir dir;
    auto store = open_ok(dir.path() / "history.sqlite");
    ASSERT_TRUE(store);
    const std::vector<Check> later = {
        check(kNoon + kDay, "园林绿化", Engine::Baidu, "第5个", 5, RankState::Ranked,
              "127.0.0.1/product/"),
        check(kNoon + kDay, "园林绿化", Engine::So360, "查询失败", std::nullopt, RankState::Failed),
    };
    const std::vector<Check> earlier = {
        check(kNoon, "园林绿化", Engine::Baidu, "第7个", 7, RankState::Ranked, "http://x/?a=1&b=2"),
        check(kNoon, "园林绿化", Engine::Sogou, "100名以外", std::nullopt, RankState::NotInTop100),
        check(kNoon, "绿化工程", Engine::Baidu, "第3个", 3, RankState::Ranked),
    };
    // The later checks go in first, so the read order can come only from their times.
    ASSERT_TRUE(store->add(later));
    ASSERT_TRUE(store->add(earlier));
    Check other_user = earlier[0];
    other_user.user = "someone";
    Check other_site = earlier[0];
    other_site.site = "http://other.cn";
    ASSERT_TRUE(store->add({other_user, other_site}));

    const std::vector<Check> read =
        store->keyword_history("qinghe", "http://www.qinghe.cn", "园林绿化");
    // Oldest first, and within one moment the Baidu check comes first; rows of the other user, the
    // other site and the other keyword are left out.
    EXPECT_EQ(texts_of(read), (std::vector<std::string>{"baidu 第7个", "sogou 100名以外",
                                                        "baidu 第5个", "360 查询失败"}));
    ASSERT_EQ(read.size(), 4u);
    const Check& first = read[0];
    EXPECT_EQ(first.time_ms, kNoon);
    EXPECT_EQ(first.user, "qinghe");
    EXPECT_EQ(first.site, "http://www.qinghe.cn");
    EXPECT_EQ(first.keyword, "园林绿化");
    EXPECT_EQ(first.position, 7);
    EXPECT_EQ(first.state, RankState::Ranked);
    // An address holding ? and & reads back unchanged.
    EXPECT_EQ(first.address, "http://x/?a=1&b=2");
    EXPECT_EQ(read[1].position, std::nullopt);
    EXPECT_EQ(read[1].state, RankState::NotInTop100);
    EXPECT_EQ(read[3].state, RankState::Failed);
    EXPECT_TRUE(store->keyword_history("qinghe", "http://www.qinghe.cn", "苗木基地").empty());
}

TEST(HistoryStore, ChecksOfTheSameMomentAreAllKept)
{
    testsupport::TempDir dir;
    auto store = open_ok(dir.path() / "history.sqlite");
    ASSERT_TRUE(store);
    // The client and varnel-rank finishing the same look-up in the same millisecond.
    const Check one = check(kNoon, "k", Engine::Baidu, "第7个", 7, RankState::Ranked);
    Check two = one;
    two.rank_text = "第8个";
    ASSERT_TRUE(store->add({one}));
    // Identical keys are not merged: each clash moves the new row on by one millisecond, so one,
    // two and one again land at kNoon, kNoon+1 and kNoon+2.
    ASSERT_TRUE(store->add({two, one}));
    const auto read = store->keyword_history("qinghe", "http://www.qinghe.cn", "k");
    ASSERT_EQ(read.size(), 3u);
    EXPECT_EQ(read[0].time_ms, kNoon);
    EXPECT_EQ(read[1].time_ms, kNoon + 1);
    EXPECT_EQ(read[1].rank_text, "第8个");
    EXPECT_EQ(read[2].time_ms, kNoon + 2);
}

// last_result_before looks only at the asked engine, takes checks strictly before the given time
// and passes over failures, while a miss outside the top 100 still counts as a result.
TEST(HistoryStore, LastResultBeforeATimeSkipsFailuresAndOtherEngines)
{
    testsupport::TempDir dir;
    auto store = open_ok(dir.path() / "history.sqlite");
    ASSERT_TRUE(store);
    ASSERT_TRUE(store->add({
        check(kNoon, "k", Engine::Baidu, "第11个", 11, RankState::Ranked),
        check(kNoon + 1 * kDay, "k", Engine::Baidu, "100名以外", std::nullopt,
              RankState::NotInTop100),
        check(kNoon + 2 * kDay, "k", Engine::Baidu, "查询失败", std::nullopt, RankState::Failed),
        check(kNoon + 2 * kDay, "k", Engine::Sogou, "第2个", 2, RankState::Ranked),
        check(kNoon + 3 * kDay, "k", Engine::Baidu, "第8个", 8, RankState::Ranked),
    }));
    struct Case {
        std::int64_t before;
        Engine engine;
        const char* expected;  // nullptr: none
    } const cases[] = {
        {kNoon, Engine::Baidu, nullptr},  // strictly before
        {kNoon + 1, Engine::Baidu, "第11个"},
        {kNoon + 2 * kDay + 1, Engine::Baidu, "100名以外"},  // the failure is passed over
        {kNoon + 9 * kDay, Engine::Baidu, "第8个"},
        {kNoon + 9 * kDay, Engine::Sogou, "第2个"},
        {kNoon + 9 * kDay, Engine::So360, nullptr},
    };
    // From kNoon + 2 days + 1 ms the latest Baidu check is the failure at kNoon + 2 days, so the
    // miss a day earlier is returned; So360 has no checks at all.
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.before - kNoon) + " " +
                     std::string(ranking::engine_key(c.engine)));
        const auto found =
            store->last_result_before("qinghe", "http://www.qinghe.cn", "k", c.engine, c.before);
        if (!c.expected) {
            EXPECT_FALSE(found);
            continue;
        }
        ASSERT_TRUE(found);
        EXPECT_EQ(found->rank_text, c.expected);
    }
}

// Four kinds of file the store cannot use: bytes that are no database, another program's database,
// one stamped as ours but lacking its table, and one cut short after its header. Each is expected
// to go aside whole under a name stamped with the clock's time, with a notice naming it, and a
// fresh file started in its place.
TEST(HistoryStore, UnreadableOrForeignFilesAreMovedAsideAndAFreshOneStarted)
{
    struct Case {
        const char* name;
        std::function<void(const fs::path&)> make;
        // Whether a leftover -wal log is put beside the file before it is opened.
        bool stray_wal;
    } const cases[] = {
        {"garbage",
         [](const fs::path& p) { std::ofstream(p, std::ios::binary) << std::string(5000, 'x'); },
         true},
        {"another program's database",
         [](const fs::path& p) {
             run_sql(
                 p,
                 "CREATE TABLE notes (id INTEGER, text TEXT); INSERT INTO notes VALUES (1, 'a');");
         },
         false},
        {"ours without its table",
         [](const fs::path& p) {
             run_sql(p, "PRAGMA application_id = " + std::to_string(history::kApplicationId) +
                            "; PRAGMA user_version = 1; CREATE TABLE other (x);");
         },
         false},
        {"cut short",
         [](const fs::path& p) {
             // Keeps the first 100 bytes, the size of an SQLite header, and replaces everything
             // after them with 0x7f bytes.
             run_sql(p, "CREATE TABLE t (x); INSERT INTO t VALUES (zeroblob(20000));");
             const std::string bytes = read_file(p);
             std::ofstream(p, std::ios::binary | std::ios::trunc)
                 << bytes.substr(0, 100) << std::string(4000, '\x7f');
         },
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        testsupport::TempDir dir;
        const fs::path path = dir.path() / "history.sqlite";
        c.make(path);
        if (c.stray_wal)
            std::ofstream(path.string() + "-wal") << "old log";
        const std::string original = read_file(path);

        history::OpenedStore opened = HistoryStore::open(path.string(), [] { return kNoon; });
        ASSERT_TRUE(opened.store) << opened.error;
        // The name comes from the fixed clock the open is given, so every case expects the same
        // one.
        const fs::path moved = dir.path() / "history.sqlite.broken-20240512-021500";
        EXPECT_NE(opened.notice.find(moved.string()), std::string::npos) << opened.notice;
        // Byte-for-byte equality shows nothing was written to the file before it was moved.
        EXPECT_TRUE(read_file(moved) == original) << "the file moved aside is not the one found";

        // The fresh file takes checks, and opening it again says nothing.
        ASSERT_TRUE(
            opened.store->add({check(kNoon, "k", Engine::Baidu, "第1个", 1, RankState::Ranked)}));
        // Closing the store makes the reopen below a plain open, which must report no notice.
        opened.store.reset();
        auto again = open_ok(path);
        ASSERT_TRUE(again);
        EXPECT_EQ(again->keyword_history("qinghe", "http://www.qinghe.cn", "k").size(), 1u);
        again.reset();
        // A log left beside the old file never reaches the fresh one: the
        // folder holds the fresh file, its lock and what was moved aside,
        // nothing else.
        for (const auto& entry : fs::directory_iterator(dir.path())) {
            const std::string name = entry.path().filename().string();
            // The moved file may bring sidecars named after it, which the prefix test allows; any
            // other name, such as a log carried over to the fresh file, fails.
            EXPECT_TRUE(name == "history.sqlite" || name == "history.sqlite.lock" ||
                        name.rfind(moved.filename().string(), 0) == 0)
                << name;
        }
    }
}

// Two garbage files moved aside within the same clock second: the second gets a -2 suffix rather
// than replacing the first.
TEST(HistoryStore, SecondBrokenFileOfTheSameSecondGetsItsOwnName)
{
    testsupport::TempDir dir;
    const fs::path path = dir.path() / "history.sqlite";
    for (int round = 0; round < 2; ++round) {
        // Each round writes new garbage where the fresh file of the round before was.
        std::ofstream(path, std::ios::binary | std::ios::trunc)
            << "not a database, round " << round << std::string(3000, '.');
        history::OpenedStore opened = HistoryStore::open(path.string(), [] { return kNoon; });
        ASSERT_TRUE(opened.store) << opened.error;
    }
    EXPECT_TRUE(fs::exists(dir.path() / "history.sqlite.broken-20240512-021500"));
    EXPECT_TRUE(fs::exists(dir.path() / "history.sqlite.broken-20240512-021500-2"));
}

// A version-1 file with its table and one row, and a file stamped as ours at version 0 with no
// tables, both open, keep what they hold and end at the latest version.
TEST(HistoryStore, FilesOfTheFirstLayoutOpenAndKeepTheirRows)
{
    struct Case {
        const char* name;
        int version;
        bool with_table;
    } const cases[] = {{"version 1", 1, true}, {"ours, nothing made yet", 0, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        testsupport::TempDir dir;
        const fs::path path = dir.path() / "history.sqlite";
        std::string sql = "PRAGMA application_id = " + std::to_string(history::kApplicationId) +
                          "; PRAGMA user_version = " + std::to_string(c.version) + ";";
        // Engines are stored as integers in this layout; 2 is expected to read back as So360.
        if (c.with_table) {
            // The first layout as it was released.
            sql += R"(CREATE TABLE checks (user_name TEXT NOT NULL, site TEXT NOT NULL,
                      keyword TEXT NOT NULL, checked_at INTEGER NOT NULL, engine INTEGER NOT NULL,
                      rank_text TEXT NOT NULL, position INTEGER, state TEXT NOT NULL,
                      address TEXT NOT NULL DEFAULT '',
                      PRIMARY KEY (user_name, site, keyword, checked_at, engine)) WITHOUT ROWID;
                      INSERT INTO checks (checked_at, user_name, site, keyword, engine, rank_text,
                                          position, state, address)
                      VALUES (1715480100000, 'qinghe', 'http://www.qinghe.cn', 'k', 2,
                              '第2页第4个', 14, 'ranked', 'http://www.qinghe.cn/a');)";
        }
        run_sql(path, sql);
        auto store = open_ok(path);
        ASSERT_TRUE(store);
        const auto read = store->keyword_history("qinghe", "http://www.qinghe.cn", "k");
        if (c.with_table) {
            ASSERT_EQ(read.size(), 1u);
            EXPECT_EQ(read[0].engine, Engine::So360);
            EXPECT_EQ(read[0].position, 14);
            EXPECT_EQ(read[0].address, "http://www.qinghe.cn/a");
        } else {
            EXPECT_TRUE(read.empty());
            // The file that had no table must take new checks once opened.
            EXPECT_TRUE(
                store->add({check(kNoon, "k", Engine::Baidu, "第1个", 1, RankState::Ranked)}));
        }
        EXPECT_EQ(query_text(path, "PRAGMA user_version"),
                  std::to_string(history::latest_schema_version()));
    }
}

// A version above the latest is refused: no store, an error naming a later version, no notice, the
// bytes untouched and nothing moved aside.
TEST(HistoryStore, FileOfALaterVersionIsLeftAloneAndNotUsed)
{
    testsupport::TempDir dir;
    const fs::path path = dir.path() / "history.sqlite";
    run_sql(path,
            "PRAGMA application_id = " + std::to_string(history::kApplicationId) +
                "; PRAGMA user_version = 99; CREATE TABLE checks (x); CREATE TABLE later (y);");
    const std::string before = read_file(path);
    history::OpenedStore opened = HistoryStore::open(path.string(), [] { return kNoon; });
    EXPECT_FALSE(opened.store);
    EXPECT_NE(opened.error.find("later version"), std::string::npos) << opened.error;
    EXPECT_EQ(opened.notice, "");
    EXPECT_TRUE(read_file(path) == before) << "the file was changed";
    for (const auto& entry : fs::directory_iterator(dir.path()))
        EXPECT_EQ(entry.path().filename().string().find("broken"), std::string::npos);
}

// The folder path runs through a plain file, so the folder can never be made; open must return an
// error text rather than a store.
TEST(HistoryStore, AFolderThatCannotBeMadeIsAnErrorNotACrash)
{
    testsupport::TempDir dir;
    std::ofstream(dir.path() / "plain-file") << "x";
    history::OpenedStore opened =
        HistoryStore::open((dir.path() / "plain-file" / "history.sqlite").string());
    EXPECT_FALSE(opened.store);
    EXPECT_FALSE(opened.error.empty());
}

// The client and varnel-rank write at once: two processes, each its own
// connection, each adding keyword after keyword.
TEST(HistoryStore, TwoProcessesWritingAtOnceLoseNothing)
{
    testsupport::TempDir dir;
    const fs::path path = dir.path() / "history.sqlite";
    {
        // The file is created before forking, so both processes open an existing store and only
        // their writes overlap; creating it at once is covered by the next test.
        ASSERT_TRUE(open_ok(path));
    }
    constexpr int kBatches = 150;
    // Each process writes 150 batches of one check per engine under its own user; times kNoon + i
    // keep batches apart, and any failed open or add ends the run with false.
    auto write_batches = [&](const char* user) {
        history::OpenedStore opened = HistoryStore::open(path.string());
        if (!opened.store)
            return false;
        for (int i = 0; i < kBatches; ++i) {
            std::vector<Check> batch;
            for (const Engine engine : ranking::kEngines) {
                Check c = check(kNoon + i, "k", engine, "第1个", 1, RankState::Ranked);
                c.user = user;
                batch.push_back(c);
            }
            if (!opened.store->add(batch))
                return false;
        }
        return true;
    };
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    // The child leaves through _exit, skipping the test framework's exit handlers, and reports its
    // result only through the exit status.
    if (child == 0)
        ::_exit(write_batches("child") ? 0 : 1);
    const bool parent_ok = write_batches("parent");
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_TRUE(parent_ok);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);

    auto store = open_ok(path);
    ASSERT_TRUE(store);
    for (const char* user : {"child", "parent"}) {
        SCOPED_TRACE(user);
        // Each user should have every check: 3 engines × 150 batches = 450.
        EXPECT_EQ(store->keyword_history(user, "http://www.qinghe.cn", "k").size(), 3u * kBatches);
    }
}

// Programs that start at the same moment all create the history together:
// none may take the file another is making for a foreign one.
TEST(HistoryStore, ProgramsCreatingTheHistoryAtOnceAllUseIt)
{
    // Forty rounds of four processes opening a missing file at once; a child exits 1 with no store
    // and 2 when the open carried a notice, which would mean it moved something aside.
    constexpr int kRounds = 40;
    constexpr int kPrograms = 4;
    for (int round = 0; round < kRounds; ++round) {
        testsupport::TempDir dir;
        const fs::path path = dir.path() / "history.sqlite";
        std::vector<pid_t> children;
        for (int i = 0; i < kPrograms; ++i) {
            const pid_t child = ::fork();
            ASSERT_GE(child, 0);
            if (child == 0) {
                const history::OpenedStore opened = HistoryStore::open(path.string());
                ::_exit(!opened.store ? 1 : !opened.notice.empty() ? 2 : 0);
            }
            children.push_back(child);
        }
        for (const pid_t child : children) {
            int status = 0;
            ASSERT_EQ(::waitpid(child, &status, 0), child);
            ASSERT_TRUE(WIFEXITED(status));
            EXPECT_EQ(WEXITSTATUS(status), 0) << "round " << round;
        }
        // No round may leave a moved-aside file, so no process took a file still being made for a
        // foreign one.
        for (const auto& entry : fs::directory_iterator(dir.path()))
            EXPECT_EQ(entry.path().filename().string().find(".broken-"), std::string::npos)
                << entry.path();
    }
}

// Damage below the header shows only when a statement reads the pages:
// whichever statement meets it, the file goes aside as it was and the
// statement runs on a fresh one.
TEST(HistoryStore, DamageFoundByAnyStatementMovesTheFileAsideAndStartsAfresh)
{
    enum class Op { Add, Read, Tooltip };
    struct Case {
        const char* name;
        Op op;
    } const cases[] = {
        {"adding", Op::Add}, {"reading a history", Op::Read}, {"a tooltip's look-up", Op::Tooltip}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        testsupport::TempDir dir;
        const fs::path path = dir.path() / "history.sqlite";
        // Overwriting pages 3 to 6 leaves page 1 and its header whole, so only statements that
        // read k000's rows meet the damage.
        fill_history(path, 60);
        overwrite_pages(path, 3, 6);
        const std::string damaged = read_file(path);

        history::OpenedStore opened = HistoryStore::open(path.string(), [] { return kNoon; });
        ASSERT_TRUE(opened.store) << opened.error;  // the header is whole
        HistoryStore& store = *opened.store;
        const Check fresh = check(kNoon, "k000", Engine::Sogou, "第2个", 2, RankState::Ranked);
        switch (c.op) {
        // The add goes through once the damage is met: the check lands in the fresh file.
        case Op::Add: EXPECT_TRUE(store.add({fresh})); break;
        case Op::Read:
            // The read meets the damage and returns nothing rather than failing; the old rows went
            // with the moved file.
            EXPECT_TRUE(store.keyword_history("qinghe", "http://www.qinghe.cn", "k000").empty());
            break;
        case Op::Tooltip:
            EXPECT_FALSE(store.last_result_before("qinghe", "http://www.qinghe.cn", "k000",
                                                  Engine::Baidu, kNoon + 100 * kDay));
            break;
        }
        // take_notice hands the notice out and clears it.
        const std::string notice = store.take_notice();
        const fs::path moved = dir.path() / "history.sqlite.broken-20240512-021500";
        EXPECT_NE(notice.find(moved.string()), std::string::npos) << notice;
        // moved_to keeps the path the damaged file went to.
        EXPECT_EQ(store.moved_to(), moved.string());
        EXPECT_TRUE(read_file(moved) == damaged) << "the file moved aside is not the one found";
        EXPECT_EQ(store.take_notice(), "");  // told once

        // The fresh file is whole and takes checks.
        ASSERT_TRUE(store.add({fresh}));
        opened.store.reset();
        EXPECT_EQ(query_text(path, "PRAGMA integrity_check"), "ok");
        auto again = open_ok(path);
        ASSERT_TRUE(again);
        // In the Add case the fresh check went in twice, at kNoon and, moved on by the clash, one
        // millisecond later, giving 2 rows; the other cases added it once.
        EXPECT_EQ(again->keyword_history("qinghe", "http://www.qinghe.cn", "k000").size(),
                  c.op == Op::Add ? 2u : 1u);
    }
}

// Several programs meeting the same damaged file at the same moment: one
// moves it aside, exactly as it was; none moves the fresh file another has
// made, none deletes anything, and every program's checks land in the one
// fresh file.
TEST(HistoryStore, ProgramsMeetingOneDamagedFileMoveItOnceAndLoseNothing)
{
    // Three programs per round, twenty rounds, for a file that is no database at all and for one
    // damaged below a whole header.
    struct Case {
        const char* name;
        bool below_header;  // else the whole file is not a database
    } const cases[] = {{"not a database", false}, {"pages 3 to 6 overwritten", true}};
    constexpr int kRounds = 20;
    constexpr int kPrograms = 3;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (int round = 0; round < kRounds; ++round) {
            SCOPED_TRACE(round);
            testsupport::TempDir dir;
            const fs::path path = dir.path() / "history.sqlite";
            if (c.below_header) {
                fill_history(path, 60);
                overwrite_pages(path, 3, 6);
            } else {
                // 20000 bytes of 0x5a leave no valid header, so the damage shows on open.
                std::ofstream(path, std::ios::binary) << std::string(20000, '\x5a');
            }
            const std::string damaged = read_file(path);

            // The programs start together: each waits for the pipe to open.
            int start[2];
            // The pipe is a start gate: each child blocks reading it, and read returns 0 only once
            // every write end is closed, which happens when the parent closes its own after
            // forking them all.
            ASSERT_EQ(::pipe(start), 0);
            std::vector<pid_t> children;
            for (int i = 0; i < kPrograms; ++i) {
                const pid_t child = ::fork();
                ASSERT_GE(child, 0);
                if (child == 0) {
                    ::close(start[1]);
                    char go;
                    // Any byte or error other than end of file means the gate failed, so the child
                    // exits 3.
                    if (::read(start[0], &go, 1) != 0)
                        ::_exit(3);
                    history::OpenedStore opened = HistoryStore::open(path.string());
                    // Exit 1 means no store opened and exit 2 that the add failed; each program
                    // writes under its own user so its row can be found.
                    if (!opened.store)
                        ::_exit(1);
                    Check mine =
                        check(kNoon, "k000", Engine::So360, "第1页第1个", 1, RankState::Ranked);
                    mine.user = "program" + std::to_string(i);
                    ::_exit(opened.store->add({mine}) ? 0 : 2);
                }
                children.push_back(child);
            }
            ::close(start[0]);
            ::close(start[1]);  // go
            for (const pid_t child : children) {
                int status = 0;
                ASSERT_EQ(::waitpid(child, &status, 0), child);
                ASSERT_TRUE(WIFEXITED(status));
                EXPECT_EQ(WEXITSTATUS(status), 0);
            }

            // Exactly one file went aside and it holds the damaged bytes: no program moved the
            // fresh file another had made.
            const std::vector<fs::path> moved = moved_aside(dir.path());
            ASSERT_EQ(moved.size(), 1u);
            EXPECT_TRUE(read_file(moved[0]) == damaged) << "the damaged file was not kept whole";
            auto store = open_ok(path);
            ASSERT_TRUE(store);
            for (int i = 0; i < kPrograms; ++i)
                EXPECT_EQ(store
                              ->keyword_history("program" + std::to_string(i),
                                                "http://www.qinghe.cn", "k000")
                              .size(),
                          1u)
                    << i;
        }
    }
}

// `sqlite3 history.sqlite .dump | sqlite3 restored.sqlite`, the standard
// repair, keeps the rows but loses the application id and the schema
// version. Our tables exactly are ours; anything else is still not.
TEST(HistoryStore, ADumpRestoredByHandIsAdoptedWhenItsTablesAreOurs)
{
    // An extra table makes the restored file foreign, and so does a checks table remade by CREATE
    // TABLE AS, which copies the columns and rows but no primary key; either goes aside with a
    // notice.
    struct Case {
        const char* name;
        const char* change;  // SQL run on the restored file before it is opened
        bool adopted;
    } const cases[] = {
        {"the dump as it is", "", true},
        {"a table of its own beside ours", "CREATE TABLE notes (x);", false},
        {"our table without its key",
         "CREATE TABLE c2 AS SELECT * FROM checks; DROP TABLE checks; "
         "ALTER TABLE c2 RENAME TO checks;",
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        testsupport::TempDir dir;
        const fs::path original = dir.path() / "old.sqlite";
        {
            auto store = open_ok(original);
            ASSERT_TRUE(store);
            ASSERT_TRUE(store->add(
                {check(kNoon, "k", Engine::So360, "第2页第4个", 14, RankState::Ranked, "http://a"),
                 check(kNoon + kDay, "k", Engine::Baidu, "查询失败", std::nullopt,
                       RankState::Failed)}));
        }
        const fs::path path = dir.path() / "history.sqlite";
        const std::string command =
            "sqlite3 '" + original.string() + "' .dump | sqlite3 '" + path.string() + "'";
        // The sqlite3 command-line shell must be installed for this step.
        ASSERT_EQ(std::system(command.c_str()), 0) << command;
        // The restored file starts without the application id, so adoption has to rest on its
        // tables alone.
        ASSERT_EQ(query_text(path, "PRAGMA application_id"), "0");
        if (*c.change)
            run_sql(path, c.change);

        history::OpenedStore opened = HistoryStore::open(path.string(), [] { return kNoon; });
        ASSERT_TRUE(opened.store) << opened.error;
        if (!c.adopted) {
            // An unadopted file still yields a store: a fresh one, with a notice.
            EXPECT_NE(opened.notice.find("not a rank history"), std::string::npos) << opened.notice;
            continue;
        }
        EXPECT_EQ(opened.notice, "");
        const auto read = opened.store->keyword_history("qinghe", "http://www.qinghe.cn", "k");
        EXPECT_EQ(texts_of(read), (std::vector<std::string>{"360 第2页第4个", "baidu 查询失败"}));
        opened.store.reset();
        // Adoption stamps the id and the latest version, so the next open sees an ordinary
        // history.
        EXPECT_EQ(query_text(path, "PRAGMA application_id"),
                  std::to_string(history::kApplicationId));
        EXPECT_EQ(query_text(path, "PRAGMA user_version"),
                  std::to_string(history::latest_schema_version()));
    }
}

}  // namespace

namespace {

// A check of keyword k for one competitor, otherwise built like the site's own checks.
Check competitor_check(std::int64_t time, Engine engine, const char* competitor, const char* rank,
                       std::optional<int> position, RankState state)
{
    Check c = check(time, "k", engine, rank, position, state);
    c.competitor = competitor;
    return c;
}

// A file of the first layout, as released, takes the account's competitors,
// their checks, its rules and its alerts once opened, and keeps its rows.
TEST(HistoryStore, AFirstLayoutFileTakesCompetitorsRulesAndAlerts)
{
    testsupport::TempDir dir;
    const fs::path path = dir.path() / "history.sqlite";
    // The first step's SQL builds the first layout, and one Baidu row at time 1 is inserted before
    // the store opens and upgrades it.
    run_sql(path, "PRAGMA application_id = " + std::to_string(history::kApplicationId) +
                      "; PRAGMA user_version = 1;" + history::schema_steps()[0].sql +
                      "INSERT INTO checks (checked_at, user_name, site, keyword, engine, rank_text,"
                      " position, state) VALUES (1, 'qinghe', 'http://www.qinghe.cn', 'k', 1,"
                      " '第9个', 9, 'ranked');");
    auto store = open_ok(path);
    ASSERT_TRUE(store);
    const std::string site = "http://www.qinghe.cn";

    // Competitors: per account, in their order; saving replaces, empty clears.
    EXPECT_EQ(store->competitors(site), std::vector<std::string>{});
    // Competitors are kept per site in the order given; another site's list is independent, and
    // saving an empty list clears it.
    ASSERT_TRUE(store->set_competitors(site, {"http://www.b.cn", "http://www.a.cn"}));
    ASSERT_TRUE(store->set_competitors("http://other.cn", {"http://www.c.cn"}));
    EXPECT_EQ(store->competitors(site),
              (std::vector<std::string>{"http://www.b.cn", "http://www.a.cn"}));
    ASSERT_TRUE(store->set_competitors("http://other.cn", {}));
    EXPECT_EQ(store->competitors("http://other.cn"), std::vector<std::string>{});

    // Rules: the defaults until saved.
    EXPECT_EQ(store->alert_rules(site), history::AlertRules{});
    history::AlertRules rules;
    rules.move_places = 9;
    rules.competitor_ahead = false;
    // Rules are kept per site: one site's saved rules leave the other at the defaults.
    ASSERT_TRUE(store->set_alert_rules(site, rules));
    EXPECT_EQ(store->alert_rules(site), rules);
    EXPECT_EQ(store->alert_rules("http://other.cn"), history::AlertRules{});

    // Competitor checks lie beside the site's, which read as before.
    const std::vector<Check> checks = {
        check(kNoon, "k", Engine::So360, "第1页第3个", 3, RankState::Ranked),
        competitor_check(kNoon, Engine::So360, "http://www.b.cn", "第1页第2个", 2,
                         RankState::Ranked),
        competitor_check(kNoon, Engine::So360, "http://www.a.cn", "-", std::nullopt,
                         RankState::NotSeen)};
    const history::AlertEvent event{
        kNoon, "k", Engine::So360, history::AlertKind::EnteredTopTen, "", "第9个", "第1页第3个"};
    ASSERT_TRUE(store->add(checks, "qinghe", site, {event}));
    // The same alert again (a retried write) is not stored twice.
    ASSERT_TRUE(store->add({}, "qinghe", site, {event}));
    const auto own = store->keyword_history("qinghe", site, "k");
    // Two own rows: the inserted row at time 1 and the So360 check at kNoon.
    ASSERT_EQ(own.size(), 2u);
    EXPECT_EQ(own[1].rank_text, "第1页第3个");
    const auto rivals = store->competitor_history("qinghe", site, "k");
    ASSERT_EQ(rivals.size(), 2u);
    // At the same moment the a.cn row comes first though it was added second.
    EXPECT_EQ(rivals[0].competitor, "http://www.a.cn");
    EXPECT_EQ(rivals[0].state, RankState::NotSeen);
    EXPECT_EQ(rivals[0].rank_text, "-");
    EXPECT_EQ(rivals[1].position, 2);
    EXPECT_EQ(rivals[1].time_ms, kNoon);
    EXPECT_EQ(store->keyword_alerts("qinghe", site, "k"), std::vector<history::AlertEvent>{event});
    // A place not seen is no result to compare with.
    EXPECT_FALSE(store->last_competitor_result_before("qinghe", site, "k", Engine::So360,
                                                      "http://www.a.cn", kNoon + 1));
    // b.cn's ranked check at kNoon lies strictly before kNoon + 1 and so is found.
    EXPECT_EQ(store
                  ->last_competitor_result_before("qinghe", site, "k", Engine::So360,
                                                  "http://www.b.cn", kNoon + 1)
                  ->rank_text,
              "第1页第2个");
    // The only Baidu check is the inserted row at time 1, so a limit of 2 still returns one.
    const auto recent = store->recent_checks("qinghe", site, "k", Engine::Baidu, kNoon, 2);
    ASSERT_EQ(recent.size(), 1u);
    EXPECT_EQ(recent[0].rank_text, "第9个");
}

}  // namespace
