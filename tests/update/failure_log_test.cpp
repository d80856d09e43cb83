// Each way an update fails leaves its detail in the log, where the window
// has only one sentence for it: the statement's verdict and why, the piece
// that did not match, the room the disk lacked, the archive's error and its
// entry, the file that could not be put in place.
#include "update/update_run.h"

#include "platform/log.h"
#include "update/release_signing.h"

#include "support/log_lines.h"
#include "support/temp_dir.h"
#include "update/support/file_server.h"
#include "update/support/zip_builder.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <optional>
#include <thread>

namespace {

namespace fs = std::filesystem;
using testsupport::FileServer;
using testsupport::FileServerOptions;
using update::DownloadKind;
using update::DownloadState;
using update::InstallResult;

// root/tmp is the private folder, root/Apps/Client the installed program.
class FailureLogTest : public ::testing::Test {
protected:
    fs::path temp() const { return m_root.path() / "tmp"; }
    fs::path client() const { return m_root.path() / "Apps" / "Client"; }

    // A package of these entries, downloaded (signed when `statement` says
    // how) and, once complete, installed; what the run ended with.
    struct Outcome {
        DownloadState state = DownloadState::Idle;
        // Keeps NotDownloaded unless the download ends Complete, since run() calls install only
        // then.
        InstallResult installed = InstallResult::NotDownloaded;
    };
    struct Run {
        // By default one program file whose zip mode 0100755 marks a regular file with rwxr-xr-x;
        // it has the name of the file run() seeds with "old", so a plain run replaces it.
        std::vector<testsupport::ZipEntry> entries = {{"Client/varnel", "new", 0100755}};
        // Signed by the run's key unless told otherwise; nothing: unsigned run.
        std::function<std::optional<std::string>(const std::string& package,
                                                 const update::KeyPair& keys)>
            statement;
        // Called before the statement is made, so a signed statement describes the damaged bytes;
        // only unpacking can find the damage.
        std::function<void(std::string& package)> damage;  // the bytes as stored
        // run() fills in its statement from the callback above; a case sets the other fields, such
        // as the tampering ones.
        FileServerOptions server;
        update::DownloadOptions engine;
        // Passed to install(), which runs only after a Complete download.
        update::InstallHooks hooks;
    };

    // Takes Run by value, so setting the server's statement changes only this copy. Each call
    // rebuilds tmp and Apps/Client with a varnel holding "old", serves the zipped entries, polls
    // the run until it leaves Idle and Downloading or 60 seconds pass, installs only on Complete,
    // and always cleans up.
    Outcome run(Run how)
    {
        // Wipes what an earlier case installed, so each case starts from the same tree.
        fs::remove_all(m_root.path() / "Apps");
        fs::remove_all(temp());
        fs::create_directories(temp());
        fs::create_directories(client());
        testsupport::write_file(client() / "varnel", "old");
        const fs::path zip = m_root.path() / "client.zip";
        testsupport::write_zip(zip, how.entries);
        // The zip is written to disk and read back as the exact bytes the server sends and the
        // statement describes.
        std::string package = testsupport::read_file(zip);
        if (how.damage)
            how.damage(package);
        // A fresh key pair each run; the trust set below holds its public key, so a statement
        // signed by any other key cannot fit.
        const auto keys = update::generate_key_pair();
        if (how.statement)
            how.server.statement = how.statement(package, *keys);
        FileServer server(package, how.server);
        const std::string address = server.url();
        update::UpdateTask task{"自动更新", "链接",   address, client().string(),
                                address,    "不提示", "假"};
        update::UpdateRun run(task, DownloadKind::Zip, temp(), how.engine);
        run.set_settle_time(std::chrono::milliseconds(50));
        // Only runs with a statement callback trust a key; the cases without one download unsigned
        // and reach Complete.
        if (how.statement)
            run.set_trust({update::TrustAnchor::State::Ready, keys->public_key});
        run.start_download();
        Outcome outcome;
        // Bounds the wait, so a run that never settles shows up as a wrong state instead of a hung
        // test.
        const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (std::chrono::steady_clock::now() < limit) {
            run.monitor_tick();
            outcome.state = run.state();
            // Idle and Downloading are the only states waited through; any other, such as
            // Complete, Refused or DiskFull, ends the loop.
            if (outcome.state != DownloadState::Idle && outcome.state != DownloadState::Downloading)
                break;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        // Refused and DiskFull runs skip the install, which is why those cases expect
        // NotDownloaded.
        if (outcome.state == DownloadState::Complete) {
            run.prepare_unpack_folder();
            outcome.installed = run.install(how.hooks);
        }
        run.clean_up();
        return outcome;
    }

    // Shared by every run() of a test; run() resets its Apps and tmp subfolders and overwrites
    // client.zip.
    testsupport::TempDir m_root;
};

// Describes the package under name and release, then signs it; the defaults match what the run
// expects, so a case changes one argument to make one field wrong.
std::string signed_statement(const std::string& package, const update::SecretKey& key,
                             const std::string& name = "client.zip", std::int64_t release = 7)
{
    return update::sign_statement(update::describe_bytes(package, name, release, "V3.0.7"), key);
}

TEST_F(FailureLogTest, EachFailureLeavesItsDetailInTheLog)
{
    // The file server serves the package under this name.
    const auto other_key = update::generate_key_pair();
    // 300,000 bytes of content give the package room for the server's tampering set at 1000.
    const std::string big(300 * 1000, 'b');
    const struct {
        const char* name;
        std::function<void(Run&)> arrange;
        DownloadState state;
        InstallResult installed;
        std::vector<std::string> parts;  // one line holds them all
    } cases[] = {
        {"statement missing",
         [](Run& how) {
             // No statement at all: the run still asks for one and logs the 404 reply with the
             // full warning prefix.
             how.statement = [](const std::string&, const update::KeyPair&) {
                 return std::nullopt;
             };
         },
         DownloadState::Refused,
         InstallResult::NotDownloaded,
         {"warning varnel.update: release statement: bad signature: the reply has status 404"}},
        {"statement by another key",
         [&](Run& how) {
             // Right package, wrong signer: the trust anchor holds the run's own key.
             how.statement = [&](const std::string& package, const update::KeyPair&) {
                 return signed_statement(package, other_key->secret_key);
             };
         },
         DownloadState::Refused,
         InstallResult::NotDownloaded,
         {"release statement: bad signature: ", "the signature does not fit"}},
        {"statement of another file",
         [](Run& how) {
             how.statement = [](const std::string& package, const update::KeyPair& keys) {
                 // Right key and bytes, but it names client-old.zip while the package is served as
                 // client.zip; the log line carries both names.
                 return signed_statement(package, keys.secret_key, "client-old.zip");
             };
         },
         DownloadState::Refused,
         InstallResult::NotDownloaded,
         {"release statement: another file than the statement names: ",
          "it names \"client-old.zip\"", "expected \"client.zip\""}},
        {"piece that does not match twice",
         [&](Run& how) {
             how.entries = {{"Client/notes.txt", big, 0100644, false, true}};
             how.statement = [](const std::string& package, const update::KeyPair& keys) {
                 return signed_statement(package, keys.secret_key);
             };
             // The statement is correct for the package, so the refusal this case expects comes
             // from the bytes the server alters, reported for piece 0.
             how.server.tamper_at = 1000;
             how.server.tamper_replies = -1;
         },
         DownloadState::Refused,
         InstallResult::NotDownloaded,
         {"warning varnel.update: piece 0 does not match its statement: bad signature"}},
        {"no room on the disk",
         [](Run& how) { how.engine.free_space_margin = std::int64_t{1} << 60; },
         DownloadState::DiskFull,
         InstallResult::NotDownloaded,
         {"disk full: ", "bytes needed", "free in " + temp().string()}},
        {"corrupt archive",
         [](Run& how) {
             how.entries = {{"Client/notes.txt", "the original words", 0100644, false, true}};
             // Both words are 8 bytes, so the archive keeps its length and offsets; find relies on
             // the words lying verbatim in the package bytes, and the unsigned download completes
             // before unpacking meets the damage.
             how.damage = [](std::string& package) {
                 package.replace(package.find("original"), 8, "tampered");
             };
         },
         DownloadState::Complete,
         InstallResult::UnpackFailed,
         {"install failed: unpack: corrupt data", "entry \"Client/notes.txt\""}},
        {"entry outside the folder",
         [](Run& how) {
             // A name that climbs out of the unpack folder; the download completes and unpacking
             // refuses it, naming the entry.
             how.entries = {{"../evil", "x", 0100644}};
         },
         DownloadState::Complete,
         InstallResult::UnpackFailed,
         {"install failed: unpack: an entry outside the folder", "entry \"../evil\""}},
        {"file that cannot be put in place",
         [](Run& how) {
             // Fails the first file with errno set, so the log line ends with that error's text
             // after the target path.
             how.hooks.before_file = [](std::size_t) {
                 errno = EACCES;
                 return false;
             };
         },
         DownloadState::Complete,
         InstallResult::CopyFailed,
         {"install failed: cannot put in place ", (client() / "varnel").string(),
          "Permission denied"}},
    };
    // Each case logs into its own folder; the session closes at the inner brace, before the lines
    // are read back.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        testsupport::TempDir folder;
        Outcome outcome;
        {
            platform::LogSession session("update", folder.str());
            Run how;
            c.arrange(how);
            outcome = run(how);
        }
        EXPECT_EQ(outcome.state, c.state);
        EXPECT_EQ(outcome.installed, c.installed);
        const auto lines = testsupport::log_lines(folder.path());
        // On failure, shown() prints the lines that were logged.
        EXPECT_TRUE(testsupport::logged(lines, c.parts)) << testsupport::shown(lines);
    }
}

// Calls install_zip directly: an install path without a slash has no folder to install into.
TEST_F(FailureLogTest, ANoTargetInstallPathIsNamedInTheLog)
{
    testsupport::TempDir folder;
    {
        platform::LogSession session("update", folder.str());
        const update::UpdatePaths paths(temp());
        EXPECT_EQ(update::install_zip(paths, "no-folder"), InstallResult::NoTarget);
    }
    EXPECT_TRUE(testsupport::logged(testsupport::log_lines(folder.path()),
                                    {"install failed: no folder in the install path no-folder"}));
}

}  // namespace
