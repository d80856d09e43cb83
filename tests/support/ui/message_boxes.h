#pragma once
// The client's message boxes answered and kept for a test, from the
// object's making to its end (GUI tests only). A Yes/No question takes the
// next of `answers`, No when none is left; any other box is answered Ok.
// Made before the windows it answers for, so that it outlives them.

#include "client/ui/seams.h"

#include <QStringList>

#include <cstddef>
#include <deque>
#include <vector>

namespace testsupport {

class MessageBoxes {
public:
    MessageBoxes()
    {
        ui::set_message_box_handler([this](const ui::MessageBoxRequest& box) {
            m_shown.push_back(box);
            if (box.buttons != ui::Buttons::YesNo)
                return ui::Answer::Ok;
            if (answers.empty())
                return ui::Answer::No;
            const ui::Answer answer = answers.front();
            answers.pop_front();
            return answer;
        });
    }
    ~MessageBoxes() { ui::set_message_box_handler({}); }
    MessageBoxes(const MessageBoxes&) = delete;
    MessageBoxes& operator=(const MessageBoxes&) = delete;

    // The boxes shown so far, oldest first.
    std::size_t size() const { return m_shown.size(); }
    bool empty() const { return m_shown.empty(); }
    const ui::MessageBoxRequest& operator[](std::size_t i) const { return m_shown[i]; }
    const ui::MessageBoxRequest& at(std::size_t i) const { return m_shown.at(i); }
    auto begin() const { return m_shown.begin(); }
    auto end() const { return m_shown.end(); }
    void clear() { m_shown.clear(); }

    QStringList texts() const
    {
        QStringList shown;
        for (const ui::MessageBoxRequest& box : m_shown)
            shown << box.text;
        return shown;
    }

    // Answers to the coming Yes/No questions, in order.
    std::deque<ui::Answer> answers;

private:
    std::vector<ui::MessageBoxRequest> m_shown;
};

}  // namespace testsupport
