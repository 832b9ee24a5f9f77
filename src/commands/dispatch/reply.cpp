// Replies are written compactly; the writer never fails (text that is not valid UTF-8 is
// repaired), so no success value is lost to a writer fault.
#include "commands/dispatch/reply.hpp"

namespace morvik::commands {

Reply success_reply(const json::Value& value) {
    return {ReplyStatus::Success, json::write_json(value, json::Layout::Compact)};
}

Reply failure_reply(const std::string& text) {
    return {ReplyStatus::Failure, json::write_json(json::Value::from_string(text), json::Layout::Compact)};
}

Reply reply_of(const Result<json::Value>& answer) {
    if (!answer) return failure_reply(answer.error());
    return success_reply(*answer);
}

}  // namespace morvik::commands
