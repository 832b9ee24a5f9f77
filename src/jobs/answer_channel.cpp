// Sending an answer to a job's open question, and receiving it.
#include "jobs/answer_channel.hpp"

namespace morvik::jobs {

AnswerSender& AnswerSender::operator=(AnswerSender&& other) noexcept {
    close();
    shared_ = std::move(other.shared_);
    return *this;
}

Status AnswerSender::send(const JobAnswer& answer) {
    std::lock_guard lock{shared_->mutex};
    if (!shared_->receiver_alive) return fail("the job is no longer listening");
    // A second answer, or one to a question already gone, must not wait for the next question:
    // it would answer something its sender never saw.
    const bool names_open = shared_->open_question && !shared_->answer &&
                            (!answer.question_id || *answer.question_id == *shared_->open_question);
    if (!names_open) return fail("that question was already answered");
    shared_->answer = answer.answer;
    shared_->ready.notify_all();
    return {};
}

void AnswerSender::close() {
    if (!shared_) return;
    std::lock_guard lock{shared_->mutex};
    shared_->sender_alive = false;
    shared_->ready.notify_all();
}

AnswerReceiver& AnswerReceiver::operator=(AnswerReceiver&& other) noexcept {
    close();
    shared_ = std::move(other.shared_);
    return *this;
}

void AnswerReceiver::open_question(const std::string& question_id) {
    std::lock_guard lock{shared_->mutex};
    shared_->open_question = question_id;
    shared_->answer.reset();
}

std::optional<AnswerDto> AnswerReceiver::receive(std::optional<std::chrono::milliseconds> timeout) {
    std::unique_lock lock{shared_->mutex};
    auto arrived = [&] { return shared_->answer.has_value() || !shared_->sender_alive; };
    if (timeout)
        shared_->ready.wait_for(lock, *timeout, arrived);
    else
        shared_->ready.wait(lock, arrived);
    std::optional<AnswerDto> answer = std::move(shared_->answer);
    shared_->answer.reset();
    shared_->open_question.reset();
    return answer;
}

void AnswerReceiver::close() {
    if (!shared_) return;
    std::lock_guard lock{shared_->mutex};
    shared_->receiver_alive = false;
    shared_->open_question.reset();
    shared_->answer.reset();
}

AnswerChannel make_answer_channel() {
    auto shared = std::make_shared<answer_channel_detail::Shared>();
    return AnswerChannel{AnswerSender{shared}, AnswerReceiver{shared}};
}

}  // namespace morvik::jobs
