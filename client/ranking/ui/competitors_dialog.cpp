/*
 * Edits the competitor list as plain text, one site per line. The dialog can be accepted only when
 * the tidied list is within history::kMaxCompetitors. sites() rebuilds the list from the text on
 * each call, so the limit check in save() and the caller's read after accepted see the same
 * result.
 */
#include "client/ranking/ui/competitors_dialog.h"

#include "client/ranking/history/competitor_list.h"
#include "client/ui/seams.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace ranking {

CompetitorsDialog::CompetitorsDialog(const std::vector<std::string>& sites, QWidget* parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("竞争对手"));
    setWindowTitle(QStringLiteral("竞争对手"));
    // The hint takes its number from history::kMaxCompetitors, the same constant save() checks
    // against.
    auto* hint = new QLabel(QStringLiteral("每行一个网站（如 http://www.example.com），最多 %1 个。"
                                           "检索时在同一结果页上查找它们的排名。")
                                .arg(history::kMaxCompetitors),
                            this);
    hint->setWordWrap(true);
    m_list = new QPlainTextEdit(this);
    m_list->setObjectName(QStringLiteral("竞争对手列表"));
    QStringList lines;
    for (const std::string& site : sites)
        lines << QString::fromStdString(site);
    m_list->setPlainText(lines.join(QLatin1Char('\n')));
    auto* buttons = new QDialogButtonBox(this);
    QPushButton* save = buttons->addButton(QStringLiteral("保存"), QDialogButtonBox::AcceptRole);
    save->setObjectName(QStringLiteral("保存竞争对手"));
    QPushButton* cancel = buttons->addButton(QStringLiteral("取消"), QDialogButtonBox::RejectRole);
    cancel->setObjectName(QStringLiteral("取消"));
    connect(save, &QPushButton::clicked, this, &CompetitorsDialog::save);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(hint);
    layout->addWidget(m_list);
    layout->addWidget(buttons);
    resize(420, 300);
}

std::vector<std::string> CompetitorsDialog::sites() const
{
    std::vector<std::string> lines;
    // Every line goes to history::tidy_competitors, blank ones included. What counts toward the
    // limit is the tidied list, not the raw number of lines.
    for (const QString& line : m_list->toPlainText().split(QLatin1Char('\n')))
        lines.push_back(line.toStdString());
    return history::tidy_competitors(lines);
}

void CompetitorsDialog::save()
{
    // With too many sites the box is shown and the dialog stays open with the text intact, so the
    // user can trim it and save again.
    if (sites().size() > history::kMaxCompetitors) {
        ui::message_box(QStringLiteral("最多只能设置 %1 个竞争对手").arg(history::kMaxCompetitors),
                        QStringLiteral("信息："), ui::Buttons::Ok, ui::Icon::Information, this);
        return;
    }
    accept();
}

}  // namespace ranking
