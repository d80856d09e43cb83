/*
 * Tests how the client hands a newer version over to its updater and then ends itself. The fixture
 * makes a run folder whose path holds spaces. In that folder it puts an executable shell script
 * named update, which writes its argument count, its own path and each argument, one per line, to
 * update-record. Each test sets a service-site scenario on the simulator and runs the start-up
 * checks or a sign-in. It then reads m_exits, m_boxes and the record to see whether the client
 * exited, showed a message box or started the updater.
 */
#include "account/ui/session_fixture.h"

#include <QFile>
#include <QFileInfo>
#include <QProcess>

#include <string>

namespace {

using accounttest::SessionFixture;

// Takes the string by value and returns a copy in which every space is "<?>". For example, "/run
// dir/with space" becomes "/run<?>dir/with<?>space".
std::string spaces_encoded(std::string text)
{
    // The next search starts at the index that was just replaced, which moves past it because
    // "<?>" holds no space.
    for (std::size_t at = text.find(' '); at != std::string::npos; at = text.find(' ', at))
        text.replace(at, 1, "<?>");
    return text;
}

// A run folder whose path holds spaces, with a program standing in for the
// updater that writes down the arguments it got, one per line.
class UpdateHandOffTest : public SessionFixture {
protected:
    void SetUp() override
    {
        SessionFixture::SetUp();
        // Both path parts hold a space, so a launch that split on spaces would give the script
        // more than one argument.
        m_run_dir = QString::fromStdString(m_root.str()) + QStringLiteral("/run dir/with space");
        QDir().mkpath(m_run_dir);
        QFile recorder(m_run_dir + QStringLiteral("/update"));
        ASSERT_TRUE(recorder.open(QIODevice::WriteOnly));
        // The script writes to update-record.part and then renames it, so wait_for_record, which
        // polls only for the file to exist, never reads a half-written record.
        recorder.write(
            "#!/bin/sh\n"
            "record=\"${0%/*}/update-record\"\n"
            "{ printf '%s\\n' \"$#\" \"$0\"; for a in \"$@\"; do printf '%s\\n' \"$a\"; done; }"
            " > \"$record.part\"\n"
            "mv \"$record.part\" \"$record\"\n");
        recorder.close();
        // Without the owner execute bit, the client could not start the script as a program.
        ASSERT_TRUE(
            recorder.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    }

    QString record_path() const { return m_run_dir + QStringLiteral("/update-record"); }

    // The lines the stand-in wrote: argument count, program, arguments.
    QStringList wait_for_record() const
    {
        // Returns an empty list if the record never appears, so the size assertions in the tests
        // fail with the joined lines shown.
        if (!ui::wait_until([this] { return QFile::exists(record_path()); }, 20, 15000))
            return {};
        QFile file(record_path());
        if (!file.open(QIODevice::ReadOnly))
            return {};
        return QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    }

    std::string expected_argument(const std::string& version) const
    {
        const std::string softurl =
            "http://" + m_sim.host("downloads") + "/Download/varnel_" + version + ".zip";
        // Seven fields joined by "<#>". The package URL appears twice, and spaces are encoded only
        // inside the URL and the run folder, never in the separators.
        return "自动更新<#>如果自动更新失败，请点此至官网下载<#>" + spaces_encoded(softurl) +
               "<#>" + spaces_encoded(m_run_dir.toStdString()) + "<#>" + spaces_encoded(softurl) +
               "<#>自动更新完成<#>假";
    }

    // The two checks as start-up runs them; false when the client hands over.
    bool run_checks()
    {
        // The status check runs first, as at start-up, and the result comes from the update check
        // alone.
        m_context->hooks.check_service_status();
        return m_context->hooks.check_for_update();
    }
};

TEST_F(UpdateHandOffTest, AnotherVersionStartsTheUpdaterAndEndsTheClient)
{
    const std::string marker = m_root.str() + "/ran-a-command";
    // The third version holds command substitution and a command separator. If any shell parsed
    // the argument, the marker file would appear.
    const std::string versions[] = {
        "V3.0.5",
        "V3.1.0",
        "V3.1.0 beta $(touch " + marker + ") `touch " + marker + "`;touch " + marker,
    };
    for (const std::string& version : versions) {
        SCOPED_TRACE(version);
        // Each version removes the old record, so wait_for_record sees only the record written for
        // this version.
        QFile::remove(record_path());
        m_exits.clear();
        ASSERT_TRUE(m_sim.set_scenario("newer_version", "service_site", {{"version", version}}));
        make_window();
        EXPECT_FALSE(run_checks());
        // One exit request with code 0 is the hand-over. No message box may show on this path.
        EXPECT_EQ(m_exits, std::vector<int>{0});
        EXPECT_TRUE(m_boxes.empty());

        const QStringList lines = wait_for_record();
        ASSERT_EQ(lines.size(), 3) << lines.join(QLatin1Char('|')).toStdString();
        EXPECT_EQ(lines[0], QStringLiteral("1"));  // one argument, no shell splitting it
        EXPECT_EQ(lines[1], m_run_dir + QStringLiteral("/update"));
        EXPECT_EQ(lines[2].toStdString(), expected_argument(version));
    }
    // Checked once after all versions, so any of the three versions that had run a command would
    // be caught.
    EXPECT_FALSE(QFileInfo::exists(QString::fromStdString(marker)));
}

TEST_F(UpdateHandOffTest, SameVersionInAnyCaseStartsNothing)
{
    // A published version that matches the client's own, even in lower case, leaves the checks
    // returning true.
    for (const char* version : {"V3.0.6", "v3.0.6"}) {
        SCOPED_TRACE(version);
        ASSERT_TRUE(m_sim.set_scenario("newer_version", "service_site", {{"version", version}}));
        make_window();
        EXPECT_TRUE(run_checks());
    }
    EXPECT_TRUE(m_exits.empty());
    EXPECT_TRUE(m_boxes.empty());
    // A predicate that never holds turns this call into a fixed wait, which gives an updater
    // started late time to write its record before the absence check.
    ui::wait_until([] { return false; }, 20, 300);
    EXPECT_FALSE(QFile::exists(record_path()));
}

TEST_F(UpdateHandOffTest, FailuresSaySoAndTheClientGoesOn)
{
    struct Case {
        const char* scenario;
        std::map<std::string, std::string> params;
    };
    const Case cases[] = {
        {"status_not_1", {{"text", "1\n"}}},  // no Service base address
        {"status_not_1", {{"text", ""}}},
        {"not_json", {}},  // a manifest that is no JSON
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.scenario);
        // Scenarios are reset between cases because each case sets different parameters on the
        // same site.
        ASSERT_TRUE(m_sim.reset_scenarios());
        ASSERT_TRUE(m_sim.set_scenario(c.scenario, "service_site", c.params));
        m_boxes.clear();
        make_window();
        EXPECT_TRUE(run_checks());
        ASSERT_EQ(m_boxes.size(), 1u);
        EXPECT_EQ(m_boxes[0].text, QStringLiteral("检查自动更新失败，请检查网络"));
        EXPECT_EQ(m_boxes[0].title, QStringLiteral("提示"));
    }
    EXPECT_TRUE(m_exits.empty());
    EXPECT_FALSE(QFile::exists(record_path()));
}

TEST_F(UpdateHandOffTest, ATaskTheUpdaterWouldRefuseIsNotHandedOverAndSaysSo)
{
    // Empty URL, https, ftp, an upper-case scheme, a URL holding the field separator, and a .rar
    // package.
    const char* softurls[] = {"",
                              "https://dl.example/varnel_V3.1.0.zip",
                              "ftp://dl.example/varnel_V3.1.0.zip",
                              "HTTP://dl.example/varnel_V3.1.0.zip",
                              "http://dl.example/varnel<#>V3.1.0.zip",
                              "http://dl.example/varnel_V3.1.0.rar"};
    for (const char* softurl : softurls) {
        SCOPED_TRACE(softurl);
        ASSERT_TRUE(m_sim.set_scenario("newer_version", "service_site", {{"softurl", softurl}}));
        m_sim.clear_log();
        m_boxes.clear();
        ASSERT_TRUE(start_window());  // the start-up checks, then goes on
        EXPECT_EQ(m_boxes.size(), 1u);
        EXPECT_TRUE(sign_in());  // and so does every sign-in
        EXPECT_FALSE(sign_in_posts().empty());
        std::size_t manifests = 0;
        // One manifest request from the start-up check and one from the sign-in shows that both
        // checks ran and neither handed over.
        for (const auto& entry : m_sim.log("service_site"))
            manifests += entry.target == "/Download/";
        EXPECT_EQ(manifests, 2u);
        // One box per check, as for a manifest that cannot be read.
        ASSERT_EQ(m_boxes.size(), 2u);
        for (const auto& box : m_boxes) {
            EXPECT_EQ(box.text, QStringLiteral("检查自动更新失败，请检查网络"));
            EXPECT_EQ(box.title, QStringLiteral("提示"));
        }
    }
    EXPECT_TRUE(m_exits.empty());
    ui::wait_until([] { return false; }, 20, 300);
    EXPECT_FALSE(QFile::exists(record_path()));
}

TEST_F(UpdateHandOffTest, SignInChecksFirstAndStopsAtTheHandOver)
{
    // The default newer_version scenario is enough here. Sign-in must run the update check before
    // posting anything.
    ASSERT_TRUE(m_sim.set_scenario("newer_version", "service_site"));
    make_window();
    EXPECT_TRUE(sign_in());
    EXPECT_EQ(m_exits, std::vector<int>{0});
    EXPECT_TRUE(sign_in_posts().empty());
    EXPECT_FALSE(wait_for_record().isEmpty());
}

TEST_F(UpdateHandOffTest, TheClientProcessEndsWithZero)
{
    ASSERT_TRUE(m_sim.set_scenario("newer_version", "service_site"));
    // Gives the separately started client the simulator's endpoints from inside its own run
    // folder.
    ASSERT_TRUE(
        QFile::copy(QString::fromStdString(m_sim.run_dir()) + QStringLiteral("/endpoints.ini"),
                    m_run_dir + QStringLiteral("/endpoints.ini")));
    QProcess client;
    start_program(client, QStringLiteral(VARNEL_CLIENT_PATH));
    ASSERT_TRUE(client.waitForStarted(10000));
    const bool ended = client.waitForFinished(60000);
    // Kills the client on timeout before the assertion, so a hung client does not outlive the
    // test.
    if (!ended) {
        client.kill();
        client.waitForFinished(5000);
    }
    ASSERT_TRUE(ended);
    EXPECT_EQ(client.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(client.exitCode(), 0);
    const QStringList lines = wait_for_record();
    ASSERT_EQ(lines.size(), 3);
    EXPECT_EQ(lines[1], m_run_dir + QStringLiteral("/update"));
    EXPECT_EQ(lines[2].toStdString(), expected_argument("V3.1.0"));
    // The client has to end before it writes a config.ini into the run folder.
    EXPECT_FALSE(QFile::exists(m_run_dir + QStringLiteral("/config.ini")));
}

}  // namespace
