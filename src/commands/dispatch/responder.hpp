// The reply of a command call and the responder that takes it. The window shell's responder
// hands replies back to the main thread; the headless test host's answers an HTTP request.
#pragma once

#include <string>

namespace morvik::commands {

enum class ReplyStatus { Success, Failure };

struct Reply {
    ReplyStatus status = ReplyStatus::Success;
    // The reply's value as JSON text: the result (null when there is none), or for a failure a
    // JSON string holding the error text.
    std::string json;
};

class Responder {
public:
    virtual ~Responder() = default;
    // Called exactly once per call, from whichever thread finished it.
    virtual void reply(Reply reply) = 0;
};

}  // namespace morvik::commands
