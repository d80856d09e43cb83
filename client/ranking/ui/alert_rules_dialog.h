#pragma once
// 排名提醒: the account's alert rules, each on or off, and how many places
// a move takes to be told.

#include "client/ranking/history/alerts.h"

#include <QDialog>

class QCheckBox;
class QSpinBox;

namespace ranking {

class AlertRulesDialog final : public QDialog {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(AlertRulesDialog)
public:
    AlertRulesDialog(const history::AlertRules& rules, QWidget* parent = nullptr);

    // The rules as the dialog shows them.
    history::AlertRules rules() const;

private:
    QCheckBox* m_enabled = nullptr;
    QCheckBox* m_top_ten = nullptr;
    QCheckBox* m_move = nullptr;
    QSpinBox* m_places = nullptr;
    QCheckBox* m_top_hundred = nullptr;
    QCheckBox* m_failed_twice = nullptr;
    QCheckBox* m_competitor_ahead = nullptr;
};

}  // namespace ranking
