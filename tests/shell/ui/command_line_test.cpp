// The program asked for its usage prints it and ends, without a window.
#include <QProcess>
#include <QProcessEnvironment>
#include <QStringList>
#include <gtest/gtest.h>

namespace {

TEST(CommandLineTest, HelpPrintsUsageAndEndsWithZeroWithoutADisplay)
{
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
        for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
            environment.remove(QString::fromUtf8(name));
        process.setProcessEnvironment(environment);
        process.start(QStringLiteral(VARNEL_CLIENT_PATH), arguments);
        ASSERT_TRUE(process.waitForFinished(30000));
        EXPECT_EQ(process.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(process.exitCode(), 0);
        const QString usage = QString::fromUtf8(process.readAllStandardOutput());
        EXPECT_TRUE(usage.startsWith(QStringLiteral("用法：varnel"))) << usage.toStdString();
        EXPECT_TRUE(usage.contains(QStringLiteral("--run-dir"))) << usage.toStdString();
        EXPECT_TRUE(usage.contains(QStringLiteral("--config-dir"))) << usage.toStdString();
    }
}

}  // namespace
