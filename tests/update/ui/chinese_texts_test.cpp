/*
 * Checks that use_chinese_texts, applied to the running application, makes the standard OK and
 * Cancel buttons of a QMessageBox read 确定 and 取消.
 */
#include "update/ui/chinese_texts.h"

#include <QAbstractButton>
#include <QApplication>
#include <QLocale>
#include <QMessageBox>
#include <gtest/gtest.h>

namespace {

TEST(UpdaterChineseTextsTest, TheUpdatersBoxesSayOkInChinese)
{
    // The default locale is forced to US English first, so the Chinese button texts can only come
    // from use_chinese_texts and not from the machine's locale.
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    ASSERT_TRUE(update_ui::use_chinese_texts(qApp));
    QMessageBox box(QMessageBox::Information, QStringLiteral("友情提醒"),
                    QStringLiteral("下载失败"), QMessageBox::Ok | QMessageBox::Cancel);
    EXPECT_TRUE(box.button(QMessageBox::Ok)->text().startsWith(QStringLiteral("确定")))
        << box.button(QMessageBox::Ok)->text().toStdString();
    EXPECT_TRUE(box.button(QMessageBox::Cancel)->text().startsWith(QStringLiteral("取消")))
        << box.button(QMessageBox::Cancel)->text().toStdString();
}

}  // namespace
