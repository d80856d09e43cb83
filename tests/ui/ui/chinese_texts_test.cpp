/*
 * Checks that ui::use_chinese_texts makes Qt's own message-box buttons read in Chinese even when
 * the default locale is US English. buttons_of_next_box queues a zero-delay timer before calling
 * show. The modal box's event loop then runs that timer, which collects the button texts with '&'
 * mnemonics removed and rejects the box, so show returns. The test calls ui::message_box with
 * Yes/No and with Ok buttons and compares the texts it collected.
 */
#include "client/ui/chinese_texts.h"

#include "client/ui/seams.h"

#include <QAbstractButton>
#include <QApplication>
#include <QLocale>
#include <QMessageBox>
#include <QTimer>
#include <gtest/gtest.h>

namespace {

// The texts of the buttons of the box the client shows next, which is then
// answered with its escape button.
QStringList buttons_of_next_box(const std::function<void()>& show)
{
    QStringList texts;
    QTimer::singleShot(0, [&texts] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        // If no modal QMessageBox is active when the timer fires, nothing is collected and the
        // size check in the test fails.
        if (!box)
            return;
        for (QAbstractButton* button : box->buttons())
            texts << button->text().remove(QLatin1Char('&'));
        box->reject();
    });
    show();
    return texts;
}

TEST(ChineseTextsTest, QtsOwnButtonsSpeakChineseWhateverTheSystemLocale)
{
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    // The test requires use_chinese_texts to return 2 and the default locale to be zh_CN
    // afterwards.
    ASSERT_EQ(ui::use_chinese_texts(qApp), 2);
    EXPECT_EQ(QLocale().name(), QStringLiteral("zh_CN"));

    struct Case {
        ui::Buttons buttons;
        QStringList starts;  // each button's text begins with one of these, in order
    };
    const Case cases[] = {
        {ui::Buttons::YesNo, {QStringLiteral("是"), QStringLiteral("否")}},
        {ui::Buttons::Ok, {QStringLiteral("确定")}},
    };
    for (const Case& c : cases) {
        QStringList texts = buttons_of_next_box([&c] {
            ui::message_box(QStringLiteral("您确认要退出吗？"), QStringLiteral("温馨提示："),
                            c.buttons, ui::Icon::Exclamation);
        });
        ASSERT_EQ(texts.size(), c.starts.size()) << texts.join(QLatin1Char(',')).toStdString();
        // Both lists are sorted first because box->buttons() need not return them in the order
        // given, and startsWith allows any text after the Chinese word.
        texts.sort();
        QStringList starts = c.starts;
        starts.sort();
        for (int i = 0; i < texts.size(); ++i)
            EXPECT_TRUE(texts[i].startsWith(starts[i])) << texts[i].toStdString();
    }
}

}  // namespace
