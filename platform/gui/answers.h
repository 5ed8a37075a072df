// Answers that tests queue for the boxes and dialogs that would ask a user: taken oldest first,
// each by the first box or dialog of its kind. Any thread.
#pragma once
#include <deque>
#include <mutex>
#include <optional>

namespace gui::detail {

template <class Answer>
class AnswerQueue {
public:
    void Push(Answer answer) {
        std::lock_guard<std::mutex> hold(lock_);
        queued_.push_back(std::move(answer));
    }
    // The oldest answer that fits, taken from the queue.
    template <class Fits>
    std::optional<Answer> Take(Fits fits) {
        std::lock_guard<std::mutex> hold(lock_);
        for (auto at = queued_.begin(); at != queued_.end(); ++at) {
            if (!fits(*at)) continue;
            Answer answer = std::move(*at);
            queued_.erase(at);
            return answer;
        }
        return std::nullopt;
    }
    std::optional<Answer> Take() {
        return Take([](const Answer&) { return true; });
    }
    void Clear() {
        std::lock_guard<std::mutex> hold(lock_);
        queued_.clear();
    }

private:
    std::mutex lock_;
    std::deque<Answer> queued_;
};

}  // namespace gui::detail
