/*
 * Checks the exit confirmation of the main window. The close button and a close from the desktop
 * both ask the same yes/no question. No leaves the window, a companion process and the run folder
 * as they were. Yes emits exit_requested with code 0 and ends the companion. Companion copies
 * /bin/sleep under a name like the title caption and runs it for 60 seconds, so a test can see
 * whether the exit ends it. Answers are queued in m_boxes.answers before the action that shows the
 * box.
 */
#include "shell/ui/shell_fixture.h"

#include <QFile>
#include <QProcess>
#include <QPushButton>
#include <QSignalSpy>

namespace {

using shelltest::ShellFixture;

// A process named like the title caption, which the exit takes along.
class Companion {
public:
    explicit Companion(const QString& folder)
    {
        const QString program = folder + QStringLiteral("/Quenta V3.0.6");
        // If the copy fails, no process is started and running() is false, which the tests assert
        // at once.
        if (!QFile::copy(QStringLiteral("/bin/sleep"), program))
            return;
        // The copy is given owner read, write and execute rights so it can be started.
        QFile::setPermissions(program, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        m_process.start(program, {QStringLiteral("60")});
        m_process.waitForStarted(5000);
    }
    // Kills the process if it is still running, so a failed test leaves no sleeper behind.
    ~Companion()
    {
        if (m_process.state() != QProcess::NotRunning) {
            m_process.kill();
            m_process.waitForFinished(5000);
        }
    }
    bool running() { return m_process.state() == QProcess::Running; }
    // Waits up to 5 seconds for the process to end on its own.
    bool ends() { return m_process.waitForFinished(5000); }

private:
    QProcess m_process;
};

class ExitTest : public ShellFixture {
protected:
    void SetUp() override
    {
        ShellFixture::SetUp();
        start_window();
    }
};

TEST_F(ExitTest, NoLeavesEverythingAsItWas)
{
    Companion companion(QString::fromStdString(m_root.str()));
    ASSERT_TRUE(companion.running());
    // The spy records each emission of exit_requested together with its argument.
    QSignalSpy exits(m_window.get(), &shell::MainWindow::exit_requested);
    m_boxes.answers.push_back(ui::Answer::No);

    QTest::mouseClick(find<QPushButton>("按钮_关闭"), Qt::LeftButton);
    ASSERT_EQ(m_boxes.size(), 1u);
    EXPECT_EQ(m_boxes[0].text, QStringLiteral("您确认要退出吗？"));
    EXPECT_EQ(m_boxes[0].title, QStringLiteral("温馨提示："));
    EXPECT_EQ(m_boxes[0].buttons, ui::Buttons::YesNo);
    EXPECT_EQ(m_boxes[0].icon, ui::Icon::Exclamation);
    EXPECT_EQ(exits.count(), 0);
    EXPECT_TRUE(m_window->isVisible());
    EXPECT_TRUE(companion.running());
    // Whichever answer is given, no config.ini may be written to the run folder.
    EXPECT_FALSE(QFile::exists(m_run_dir + QStringLiteral("/config.ini")));
}

TEST_F(ExitTest, YesEndsTheTitledProcessAndExitsWithZero)
{
    Companion companion(QString::fromStdString(m_root.str()));
    ASSERT_TRUE(companion.running());
    QSignalSpy exits(m_window.get(), &shell::MainWindow::exit_requested);
    m_boxes.answers.push_back(ui::Answer::Yes);

    QTest::mouseClick(find<QPushButton>("按钮_关闭"), Qt::LeftButton);
    ASSERT_EQ(exits.count(), 1);
    // The first argument of the first emission is the exit code.
    EXPECT_EQ(exits.front().front().toInt(), 0);
    EXPECT_TRUE(companion.ends());
    EXPECT_FALSE(QFile::exists(m_run_dir + QStringLiteral("/config.ini")));
}

}  // namespace

namespace {

TEST_F(ExitTest, ClosingFromTheDesktopAsksTheSameQuestion)
{
    QSignalSpy exits(m_window.get(), &shell::MainWindow::exit_requested);
    // Two answers for two closes. The first close is refused and keeps the window visible with no
    // emission, and the second is accepted.
    m_boxes.answers = {ui::Answer::No, ui::Answer::Yes};
    m_window->close();
    EXPECT_TRUE(m_window->isVisible());
    EXPECT_EQ(exits.count(), 0);
    m_window->close();
    ASSERT_EQ(m_boxes.size(), 2u);
    EXPECT_EQ(m_boxes[1].text, QStringLiteral("您确认要退出吗？"));
    ASSERT_EQ(exits.count(), 1);
    EXPECT_EQ(exits.front().front().toInt(), 0);
}

}  // namespace
