/*
 * Runs the update download-and-install path end to end against a local file server, checking the
 * end state, any refusal verdict, what install does and whether the temporary folder ends up
 * empty. The fixture writes "old" into the installed program and builds a zip whose varnel entry
 * holds "new", so a successful install shows in the file contents. Each test builds an UpdateRun
 * from a task that points at the server, calls start_download and then polls monitor_tick until a
 * terminal state. Only after that does it install and clean up. Signing cases call set_trust
 * before start_download and have the server serve a statement next to the package.
 */
#include "update/update_run.h"

#include "update/release_signing.h"

#include "support/temp_dir.h"
#include "update/support/file_server.h"
#include "update/support/zip_builder.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <optional>
#include <thread>

namespace {

namespace fs = std::filesystem;
using testsupport::FileServer;
using testsupport::FileServerOptions;
using update::DownloadKind;
using update::DownloadState;

// root/tmp is the private temporary folder, root/Apps/Client the installed program.
class UpdateRunTest : public ::testing::Test {
protected:
    UpdateRunTest()
    {
        fs::create_directories(temp());
        fs::create_directories(client());
        testsupport::write_file(client() / "varnel", "old");
        const fs::path zip = m_root.path() / "package.zip";
        // The mode 0100755 is an octal regular-file mode with executable permission bits, so the
        // archive entry carries them into the install.
        testsupport::write_zip(zip,
                               {{"Client/varnel", "new", 0100755}, {"Client/notes.txt", m_notes}});
        // The zip bytes are kept in memory so that every server in a test serves the same package
        // and the tests can compare sizes and contents against it.
        m_package = testsupport::read_file(zip);
    }
    fs::path temp() const { return m_root.path() / "tmp"; }
    fs::path client() const { return m_root.path() / "Apps" / "Client"; }

    std::unique_ptr<update::UpdateRun> run_for(const FileServer& server)
    {
        update::UpdateTask task{"自动更新",   "链接",   server.url(), client().string(),
                                server.url(), "不提示", "假"};
        auto run = std::make_unique<update::UpdateRun>(task, DownloadKind::Zip, temp());
        // A 100 ms settle time keeps each case short.
        run->set_settle_time(std::chrono::milliseconds(100));
        return run;
    }
    // Ticks the monitor as the window does until the download has ended.
    static DownloadState run_to_end(update::UpdateRun& run)
    {
        // The 60-second deadline makes a stuck download fail the assertion instead of hanging the
        // test, because the state returned after the loop is not the terminal state the test
        // expects.
        const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (std::chrono::steady_clock::now() < limit) {
            run.monitor_tick();
            const DownloadState state = run.state();
            // These four states end a download, and any other state keeps the loop polling.
            if (state == DownloadState::Complete || state == DownloadState::Incomplete ||
                state == DownloadState::Refused || state == DownloadState::DiskFull)
                return state;
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        return run.state();
    }

    testsupport::TempDir m_root;
    // 600,000 pseudo-random bytes make the package large: at the slow server's 200,000 bytes per
    // second the download takes about three seconds, so it is still running when start_download
    // returns.
    std::string m_notes = testsupport::pseudo_random_bytes(600 * 1000, 7);
    std::string m_package;
};

TEST_F(UpdateRunTest, CompleteDownloadInstallsAndCleanUpLeavesTheFolderEmpty)
{
    FileServer server(m_package);
    auto run = run_for(server);
    run->start_download();
    ASSERT_EQ(run_to_end(*run), DownloadState::Complete);
    EXPECT_FALSE(run->monitor_tick());  // the finished event stopped the monitor
    // The reported total is the whole package size, so the progress counts bytes of the served
    // zip.
    EXPECT_EQ(run->progress().total, static_cast<std::int64_t>(m_package.size()));
    // The unpack folder is prepared before install and must exist at that point.
    run->prepare_unpack_folder();
    EXPECT_TRUE(fs::is_directory(run->paths().unpack_dir()));
    EXPECT_EQ(run->install(), update::InstallResult::Installed);
    EXPECT_EQ(testsupport::read_file(client() / "varnel"), "new");
    EXPECT_EQ(testsupport::read_file(client() / "notes.txt"), m_notes);
    run->clean_up();
    // The second clean_up checks that cleaning an already clean run still leaves an empty folder.
    run->clean_up();
    EXPECT_TRUE(fs::is_empty(temp()));
}

TEST_F(UpdateRunTest, LeftoversOfAnEarlierRunAreRemovedBeforeTheDownload)
{
    // The stale archive and folder sit at the names the run itself uses, Temp.zip and Temp.
    testsupport::write_file(temp() / "Temp.zip", "stale archive");
    fs::create_directories(temp() / "Temp" / "old");
    testsupport::write_file(temp() / "Temp" / "old" / "file", "stale");
    FileServerOptions slow;
    // Throttling keeps the download in flight, so the checks just below see the state right after
    // start_download rather than after the download has finished.
    slow.bytes_per_second = 200 * 1000;
    FileServer server(m_package, slow);
    auto run = run_for(server);
    run->start_download();
    EXPECT_FALSE(fs::exists(temp() / "Temp"));
    // Right after start_download the stale contents must already be gone, even though the download
    // is not finished.
    EXPECT_NE(testsupport::read_file(temp() / "Temp.zip"), "stale archive");
    ASSERT_EQ(run_to_end(*run), DownloadState::Complete);
    // The plain == keeps gtest from printing two 600 KB binary strings if the check fails.
    EXPECT_TRUE(testsupport::read_file(temp() / "Temp.zip") == m_package);
}

TEST_F(UpdateRunTest, IncompleteDownloadInstallsNothing)
{
    const struct {
        const char* name;
        FileServerOptions server;
    } cases[] = {
        {"closes early",
         [] {
             FileServerOptions o;
             // The server closes the connection after 300,000 bytes, about half the package.
             o.cut_at = 300000;
             return o;
         }()},
        {"lies about the size",
         [] {
             FileServerOptions o;
             // The advertised length is 5000 bytes larger than the body actually sent.
             o.extra_length = 5000;
             return o;
         }()},
        {"no length, ended by close",
         [] {
             FileServerOptions o;
             // With neither a length nor range support, the run cannot confirm that the whole body
             // arrived, and this case expects Incomplete.
             o.honour_ranges = false;
             o.send_length = false;
             return o;
         }()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        FileServer server(m_package, c.server);
        auto run = run_for(server);
        run->start_download();
        ASSERT_EQ(run_to_end(*run), DownloadState::Incomplete);
        // An incomplete download leaves nothing to install, so the client keeps "old".
        EXPECT_EQ(run->install(), update::InstallResult::NotDownloaded);
        EXPECT_EQ(testsupport::read_file(client() / "varnel"), "old");
        run->clean_up();
        EXPECT_TRUE(fs::is_empty(temp()));
    }
}

TEST_F(UpdateRunTest, PackageMustBeWhatTheSignedStatementOfTheInstalledKeySays)
{
    using State = update::TrustAnchor::State;
    using update::PackageVerdict;
    // The stranger's key signs statements that must fail against the installed public key.
    const auto keys = update::generate_key_pair();
    const auto stranger = update::generate_key_pair();
    ASSERT_TRUE(keys && stranger);
    const auto statement = [&](const update::SecretKey& key, const std::string& name,
                               std::int64_t release) {
        // The statement binds the package bytes to a file name, a release number and a version
        // string.
        return update::sign_statement(update::describe_bytes(m_package, name, release, "V3.0.7"),
                                      key);
    };
    const std::string good = statement(keys->secret_key, "client.zip", 7);
    std::string corrupted = m_package;
    // Flipping one bit of the middle byte keeps the size the same but changes the contents, so
    // only the signature check over the fetched bytes can catch it.
    corrupted[corrupted.size() / 2] = static_cast<char>(corrupted[corrupted.size() / 2] ^ 1);
    const struct {
        const char* name;
        State trust;
        std::string served;
        std::optional<std::string> statement;  // nothing: the .sig is not found
        std::optional<std::string> accepted;   // the install folder's release file
        DownloadState state;
        // The release check works like this: with "8\n" accepted, a statement for release 7 gives
        // OlderRelease, "7\n" against 7 passes, and an unreadable "eight" is refused the same way
        // as an older release.
        PackageVerdict refusal;
        // This records whether any request other than the .sig reached the server, that is,
        // whether the refusal came before the package was fetched.
        bool package_fetched;
    } cases[] = {
        {"no key file: as before", State::Absent, m_package, std::nullopt, "9\n",
         DownloadState::Complete, PackageVerdict::NotChecked, true},
        {"good, first signed release", State::Ready, m_package, good, std::nullopt,
         DownloadState::Complete, PackageVerdict::NotChecked, true},
        {"good, the same release again", State::Ready, m_package, good, "7\n",
         DownloadState::Complete, PackageVerdict::NotChecked, true},
        {"replay of a lower release", State::Ready, m_package, good, "8\n", DownloadState::Refused,
         PackageVerdict::OlderRelease, false},
        {"release file that cannot be read", State::Ready, m_package, good, "eight\n",
         DownloadState::Refused, PackageVerdict::OlderRelease, false},
        {"statement of another file", State::Ready, m_package,
         statement(keys->secret_key, "client-old.zip", 7), std::nullopt, DownloadState::Refused,
         PackageVerdict::OtherFile, false},
        {"statement missing", State::Ready, m_package, std::nullopt, std::nullopt,
         DownloadState::Refused, PackageVerdict::BadSignature, false},
        {"statement by another key", State::Ready, m_package,
         statement(stranger->secret_key, "client.zip", 7), std::nullopt, DownloadState::Refused,
         PackageVerdict::BadSignature, false},
        {"bare signature of the old format", State::Ready, m_package, std::string(64, '\x5a'),
         std::nullopt, DownloadState::Refused, PackageVerdict::BadSignature, false},
        {"corrupted package", State::Ready, corrupted, good, std::nullopt, DownloadState::Refused,
         PackageVerdict::BadSignature, true},
        {"unusable key file", State::Broken, m_package, good, std::nullopt, DownloadState::Refused,
         PackageVerdict::BadSignature, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The client folder is reset each pass because earlier cases install "new" and write the
        // release file.
        testsupport::write_file(client() / "varnel", "old");
        fs::remove(client() / "update-release");
        if (c.accepted)
            testsupport::write_file(client() / "update-release", *c.accepted);
        FileServerOptions options;
        options.statement = c.statement;
        FileServer server(c.served, options);
        auto run = run_for(server);
        // Trust is set before start_download. Absent skips the check (NotChecked), and Broken
        // refuses even a good statement.
        run->set_trust({c.trust, keys->public_key});
        run->start_download();
        ASSERT_EQ(run_to_end(*run), c.state);
        EXPECT_EQ(run->refusal(), c.refusal);
        std::size_t package_requests = 0;
        // Requests ending in .sig are statement fetches, and every other request counts as a
        // package fetch.
        for (const auto& request : server.requests())
            package_requests += request.path.ends_with(".sig") ? 0 : 1;
        EXPECT_EQ(package_requests > 0, c.package_fetched);
        if (c.state == DownloadState::Complete) {
            EXPECT_EQ(run->install(), update::InstallResult::Installed);
            EXPECT_EQ(testsupport::read_file(client() / "varnel"), "new");
            // The accepted release is kept with the files it came with.
            EXPECT_EQ(testsupport::read_file(client() / "update-release"),
                      c.trust == State::Ready ? "7\n" : *c.accepted);
        } else {
            // Refused before anything was unpacked, and the package is gone.
            EXPECT_FALSE(fs::exists(run->paths().download_file(DownloadKind::Zip)));
            EXPECT_EQ(run->install(), update::InstallResult::NotDownloaded);
            EXPECT_EQ(testsupport::read_file(client() / "varnel"), "old");
            EXPECT_EQ(testsupport::read_file(client() / "update-release"), c.accepted.value_or(""));
        }
        run->clean_up();
        EXPECT_TRUE(fs::is_empty(temp()));
    }
}

TEST_F(UpdateRunTest, ExeGoesIntoTheFolderUnderItsSignedNameAndNeverOverTheTrustFiles)
{
    using State = update::TrustAnchor::State;
    const auto keys = update::generate_key_pair();
    ASSERT_TRUE(keys);
    // A small shell script serves as the program, so its installed contents can be compared byte
    // for byte.
    const std::string program = "#!/bin/sh\necho new\n";
    const struct {
        const char* name;
        State trust;
        std::string path;  // of the download address
        bool installed;
    } cases[] = {
        {"unsigned, its own name", State::Absent, "/pkg/client.exe", true},
        {"signed, its own name", State::Ready, "/pkg/client.exe", true},
        {"unsigned, named like the key", State::Absent, "/pkg/x.exe/update-key.pub", false},
        {"signed, named like the key", State::Ready, "/pkg/x.exe/update-key.pub", false},
        {"signed, named like the release number", State::Ready, "/pkg/x.exe/update-release", false},
        {"signed, a separator in its decoded name", State::Ready, "/pkg/x.exe/a%2Fb.exe", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The trust files are rewritten each pass, so any overwrite by the download shows in the
        // checks at the end.
        testsupport::write_file(client() / "update-key.pub", "key");
        testsupport::write_file(client() / "update-release", "3\n");
        // The signed name is the last component of the download path, e.g.
        // "/pkg/x.exe/update-key.pub" gives "update-key.pub". The statement is then valid, but the
        // name collides with a trust file.
        const std::string name = fs::path(c.path).filename().string();
        FileServerOptions options;
        options.statement = update::sign_statement(
            update::describe_bytes(program, name, 4, "V3.0.7"), keys->secret_key);
        FileServer server(program, options);
        update::UpdateTask task{
            "t", "l", server.url(c.path), client().string(), server.url(c.path), "不提示", "假"};
        update::UpdateRun run(task, DownloadKind::Exe, temp());
        run.set_settle_time(std::chrono::milliseconds(100));
        run.set_trust({c.trust, keys->public_key});
        run.start_download();
        const DownloadState state = run_to_end(run);
        if (c.installed) {
            ASSERT_EQ(state, DownloadState::Complete);
            EXPECT_EQ(run.install(), update::InstallResult::Installed);
            EXPECT_EQ(testsupport::read_file(client() / name), program);
            fs::remove(client() / name);
        } else {
            // Any result other than Installed passes, because the run may refuse at the download
            // or at the install.
            EXPECT_NE(run.install(), update::InstallResult::Installed);
        }
        EXPECT_EQ(testsupport::read_file(client() / "update-key.pub"), "key");
        // The release file moves from 3 to 4 only when a signed program was actually installed.
        EXPECT_EQ(testsupport::read_file(client() / "update-release"),
                  c.installed && c.trust == State::Ready ? "4\n" : "3\n");
        run.clean_up();
    }
}

TEST_F(UpdateRunTest, WithoutTemporaryFolderNothingIsDownloaded)
{
    FileServer server(m_package);
    update::UpdateTask task{"t",          "l",      server.url(), client().string(),
                            server.url(), "不提示", "假"};
    // An empty temporary folder path gives the run nowhere to put the download.
    update::UpdateRun run(task, DownloadKind::Zip, {});
    run.start_download();
    // The 200 ms wait gives any stray background request time to reach the server before the
    // checks.
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    EXPECT_EQ(run.state(), DownloadState::Idle);
    EXPECT_TRUE(server.requests().empty());
}

}  // namespace
