/*
 * Shows stored alert rules in a dialog and reads them back from its widgets. A move threshold of 0
 * means the move rule is off, so the dialog splits that one value into a check box and a spin box,
 * and rules() joins them again. The master box greys out every single rule while it is unticked,
 * and the dialog opens in that state when the stored rules are off.
 */
#include "client/ranking/ui/alert_rules_dialog.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

namespace ranking {

namespace {

// Creates a check box owned by `parent`, already ticked or not. The name and caption are read as
// UTF-8, and the object name lets the box be found by name.
QCheckBox* rule_box(const char* name, const char* caption, bool on, QWidget* parent)
{
    auto* box = new QCheckBox(QString::fromUtf8(caption), parent);
    box->setObjectName(QString::fromUtf8(name));
    box->setChecked(on);
    return box;
}

}  // namespace

AlertRulesDialog::AlertRulesDialog(const history::AlertRules& rules, QWidget* parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("排名提醒"));
    setWindowTitle(QStringLiteral("排名提醒"));
    m_enabled = rule_box("提醒_开启", "检索后提醒排名变化", rules.enabled, this);
    m_top_ten = rule_box("提醒_前十", "进入或跌出前10名", rules.top_ten, this);
    m_move = rule_box("提醒_变动", "前100名内变动达到", rules.move_places > 0, this);
    m_places = new QSpinBox(this);
    m_places->setObjectName(QStringLiteral("提醒_变动名次"));
    // The range starts at 1 because 0 is how rules() says the move rule is off. That state is
    // carried by m_move instead.
    m_places->setRange(1, 99);
    m_places->setSuffix(QStringLiteral(" 名"));
    // With the rule off, the spin box still shows the default threshold, so ticking the box later
    // starts from AlertRules{}.move_places rather than from 1. For example, a stored 0 shows that
    // default.
    m_places->setValue(rules.move_places > 0 ? rules.move_places
                                             : history::AlertRules{}.move_places);
    m_top_hundred = rule_box("提醒_前百", "跌出前100名", rules.top_hundred, this);
    m_failed_twice = rule_box("提醒_失败", "连续两次查询失败", rules.failed_twice, this);
    m_competitor_ahead =
        rule_box("提醒_对手", "竞争对手排到我的网站前面", rules.competitor_ahead, this);

    auto* move_row = new QHBoxLayout;
    move_row->addWidget(m_move);
    move_row->addWidget(m_places);
    move_row->addStretch();
    auto* buttons = new QDialogButtonBox(this);
    QPushButton* save = buttons->addButton(QStringLiteral("保存"), QDialogButtonBox::AcceptRole);
    save->setObjectName(QStringLiteral("保存提醒"));
    QPushButton* cancel = buttons->addButton(QStringLiteral("取消"), QDialogButtonBox::RejectRole);
    cancel->setObjectName(QStringLiteral("取消"));
    connect(save, &QPushButton::clicked, this, &QDialog::accept);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_enabled);
    layout->addWidget(m_top_ten);
    layout->addLayout(move_row);
    layout->addWidget(m_top_hundred);
    layout->addWidget(m_failed_twice);
    layout->addWidget(m_competitor_ahead);
    layout->addWidget(buttons);
    // The single rules mean nothing while alerts are off.
    auto follow = [this](bool on) {
        for (QWidget* rule :
             {static_cast<QWidget*>(m_top_ten), static_cast<QWidget*>(m_move),
              static_cast<QWidget*>(m_places), static_cast<QWidget*>(m_top_hundred),
              static_cast<QWidget*>(m_failed_twice), static_cast<QWidget*>(m_competitor_ahead)})
            rule->setEnabled(on);
    };
    // The toggled signal fires only on a change, and setChecked in rule_box happened before this
    // connection. So follow is also run once by hand to match the starting state.
    connect(m_enabled, &QCheckBox::toggled, this, follow);
    follow(rules.enabled);
}

history::AlertRules AlertRulesDialog::rules() const
{
    history::AlertRules rules;
    rules.enabled = m_enabled->isChecked();
    rules.top_ten = m_top_ten->isChecked();
    // An unticked move box saves 0 whatever the spin box shows. The constructor reads that 0 back
    // as "off".
    rules.move_places = m_move->isChecked() ? m_places->value() : 0;
    rules.top_hundred = m_top_hundred->isChecked();
    rules.failed_twice = m_failed_twice->isChecked();
    rules.competitor_ahead = m_competitor_ahead->isChecked();
    return rules;
}

}  // namespace ranking
