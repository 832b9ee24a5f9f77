// The way answers reach a job's question: the job opens a question under a new id before it asks,
// and only an answer naming that question (or naming none while it is open) gets through. A
// question takes one answer; nothing is kept for a later question.
#pragma once

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "core/result.hpp"
#include "jobs/answer_dto.hpp"

namespace morvik::jobs {

namespace answer_channel_detail {

struct Shared {
    std::mutex mutex;
    std::condition_variable ready;
    std::optional<std::string> open_question;  // the question being asked, until it has its answer
    std::optional<AnswerDto> answer;
    bool sender_alive = true;
    bool receiver_alive = true;
};

}  // namespace answer_channel_detail

// The registry's end.
class AnswerSender {
public:
    explicit AnswerSender(std::shared_ptr<answer_channel_detail::Shared> shared)
        : shared_(std::move(shared)) {}
    AnswerSender(AnswerSender&&) noexcept = default;
    AnswerSender& operator=(AnswerSender&& other) noexcept;
    ~AnswerSender() { close(); }

    // Hands the answer to the open question. Errors: "the job is no longer listening" when the
    // job's end is gone; "that question was already answered" when no question is open or the
    // open one is not the one named.
    Status send(const JobAnswer& answer);

private:
    void close();
    std::shared_ptr<answer_channel_detail::Shared> shared_;
};

// The job's end.
class AnswerReceiver {
public:
    explicit AnswerReceiver(std::shared_ptr<answer_channel_detail::Shared> shared)
        : shared_(std::move(shared)) {}
    AnswerReceiver(AnswerReceiver&&) noexcept = default;
    AnswerReceiver& operator=(AnswerReceiver&& other) noexcept;
    ~AnswerReceiver() { close(); }

    // Opens a question under the id: from now on an answer naming it is taken.
    void open_question(const std::string& question_id);
    // The answer to the open question, waiting as long as it takes or up to the timeout; none once
    // the sending end is gone or the time is up. The question is closed either way.
    std::optional<AnswerDto> receive(std::optional<std::chrono::milliseconds> timeout = std::nullopt);

private:
    void close();
    std::shared_ptr<answer_channel_detail::Shared> shared_;
};

struct AnswerChannel {
    AnswerSender sender;
    AnswerReceiver receiver;
};

AnswerChannel make_answer_channel();

}  // namespace morvik::jobs
