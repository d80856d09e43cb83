// In a Qt program the log takes Qt's messages as well, Qt still prints them,
// and the logging rules decide which lines of the GUI-free cores are kept:
// info on and debug off unless a rule says otherwise.
#include "platform/log.h"
#include "platform/qt/qt_log.h"

#include "support/log_lines.h"
#include "support/temp_dir.h"

#include <QLoggingCategory>

#include <gtest/gtest.h>

namespace {

Q_LOGGING_CATEGORY(lcTest, "varnel.test", QtInfoMsg)

using testsupport::logged;

TEST(QtLog, QtMessagesAndTheRulesReachTheLogAndQtStillPrints)
{
    platform_qt::route_qt_messages_to_log();
    testsupport::TempDir folder;
    testing::internal::CaptureStderr();
    {
        platform::LogSession session("varnel", folder.str());
        platform::log_debug("varnel.web", "web debug before any rule");
        platform::log_info("varnel.web", "web info by default");
        QLoggingCategory::setFilterRules(
            QStringLiteral("varnel.web.debug=true\nvarnel.update.info=false"));
        platform::log_debug("varnel.web", "web debug asked for");
        platform::log_info("varnel.update", "update info turned off");
        platform::log_warning("varnel.update", "update warning still on");
        platform::log_debug("varnel.account", "account debug off by default");
        qCInfo(lcTest) << "from a category of Qt";
        qCDebug(lcTest) << "Qt debug off by default";
        qWarning("a warning of Qt's own");
    }
    QLoggingCategory::setFilterRules({});
    const std::string printed = testing::internal::GetCapturedStderr();
    const auto lines = testsupport::log_lines(folder.path());
    const std::string all = testsupport::shown(lines);
    EXPECT_FALSE(logged(lines, {"web debug before any rule"})) << all;
    EXPECT_TRUE(logged(lines, {"info varnel.web: web info by default"})) << all;
    EXPECT_TRUE(logged(lines, {"debug varnel.web: web debug asked for"})) << all;
    EXPECT_FALSE(logged(lines, {"update info turned off"})) << all;
    EXPECT_TRUE(logged(lines, {"warning varnel.update: update warning still on"})) << all;
    EXPECT_FALSE(logged(lines, {"account debug off by default"})) << all;
    EXPECT_TRUE(logged(lines, {"info varnel.test: from a category of Qt"})) << all;
    EXPECT_FALSE(logged(lines, {"Qt debug off by default"})) << all;
    EXPECT_TRUE(logged(lines, {"warning default: a warning of Qt's own"})) << all;
    // Qt's own output is as before: its messages, not the cores' lines.
    EXPECT_NE(printed.find("from a category of Qt"), std::string::npos) << printed;
    EXPECT_NE(printed.find("a warning of Qt's own"), std::string::npos) << printed;
    EXPECT_EQ(printed.find("web info by default"), std::string::npos) << printed;
}

}  // namespace
