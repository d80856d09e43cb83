// The program asked for its usage prints it and ends, without a window.
#include "version/version.h"

#include <QProcess>
#include <QProcessEnvironment>
#include <QStringList>
#include <gtest/gtest.h>

#include <string>

namespace {

TEST(CommandLineTest, HelpPrintsUsageAndEndsWithZeroWithoutADisplay)
{
    // The third list shows that --help is still honoured when a run directory that does not exist
    // is given before it.
    const QStringList cases[] = {
        {QStringLiteral("--help")},
        {QStringLiteral("-h")},
        {QStringLiteral("--run-dir"), QStringLiteral("/nonexistent"), QStringLiteral("--help")},
    };
    for (const QStringList& arguments : cases) {
        SCOPED_TRACE(arguments.join(QLatin1Char(' ')).toStdString());
        QProcess process;
        // No screen to open a window on: a program that tried would fail.
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        // QT_QPA_PLATFORM is removed as well, so a platform chosen for the test run is not
        // inherited and no window system is available to the child.
        for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
            environment.remove(QString::fromUtf8(name));
        process.setProcessEnvironment(environment);
        process.start(QStringLiteral(VARNEL_CLIENT_PATH), arguments);
        // Waits at most 30 seconds, so a program that hangs fails the case instead of stalling the
        // suite.
        ASSERT_TRUE(process.waitForFinished(30000));
        EXPECT_EQ(process.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(process.exitCode(), 0);
        // Only standard output is read. The usage must start with the fixed prefix and mention
        // both directory options.
        const QString usage = QString::fromUtf8(process.readAllStandardOutput());
        EXPECT_TRUE(usage.startsWith(QStringLiteral("用法：varnel"))) << usage.toStdString();
        EXPECT_TRUE(usage.contains(QStringLiteral("--run-dir"))) << usage.toStdString();
        EXPECT_TRUE(usage.contains(QStringLiteral("--config-dir"))) << usage.toStdString();
    }
}

// Each of the three programs must print exactly its prefix, including the trailing space, then
// version::kNumber and a newline, and nothing else.
TEST(CommandLineTest, EachProgramTellsItsVersionAndEndsWithZeroWithoutADisplay)
{
    const struct {
        const char* program;
        const char* shown;
    } cases[] = {
        {VARNEL_CLIENT_PATH, "varnel "},
        {UPDATE_PROGRAM, "update "},
        {VARNEL_RANK, "varnel-rank "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.program);
        QProcess process;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
            environment.remove(QString::fromUtf8(name));
        process.setProcessEnvironment(environment);
        process.start(QString::fromUtf8(c.program), {QStringLiteral("--version")});
        ASSERT_TRUE(process.waitForFinished(30000));
        EXPECT_EQ(process.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(process.exitCode(), 0);
        EXPECT_EQ(process.readAllStandardOutput().toStdString(),
                  std::string(c.shown) + std::string(version::kNumber) + "\n");
    }
}

}  // namespace
