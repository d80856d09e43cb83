#pragma once
// 竞争对手: the account's competitor sites, one a line, looked for on the
// very result pages each search reads.

#include <QDialog>

#include <string>
#include <vector>

class QPlainTextEdit;

namespace ranking {

class CompetitorsDialog final : public QDialog {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(CompetitorsDialog)
public:
    CompetitorsDialog(const std::vector<std::string>& sites, QWidget* parent = nullptr);

    // What to save once accepted: each site once, in the order typed.
    std::vector<std::string> sites() const;

private:
    void save();

    QPlainTextEdit* m_list = nullptr;
};

}  // namespace ranking
