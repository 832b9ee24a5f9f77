// Batch API records.
#include "lfs/batch_records.hpp"

#include <fmt/format.h>

#include "core/json_reader.hpp"
#include "core/json_writer.hpp"
#include "lfs/wire_reader.hpp"

namespace morvik::lfs {
namespace {

using json::Kind;
using json::Value;

// Turns batch requests into JSON and batch answers back into records. Writing builds a json::Value
// tree and prints it; reading parses the text, then descends from the response to its objects,
// their actions and their errors. Each level wraps its value in a WireRecord carrying the record's
// name, and a mismatch leaves the descent as an Unreadable exception, which read_batch_response
// turns into a failed Result.
Value spec_value(const ObjectSpec& spec) {
    Value value = Value::object();
    value.add("oid", Value::from_string(spec.oid));
    value.add("size", Value::from_unsigned(spec.size));
    return value;
}

Action read_action(const Value& value) {
    WireRecord members{value, "struct Action"};
    Action action{members.text("href", members.required("href")), {}};
    if (const Value* header = members.find("header")) {
        if (!header->is_object()) members.wrong("header", "a map");
        // The map is what makes the last value win: X=1 followed by X=2 leaves one header, X: 2.
        // It also puts the headers in name order, and names differing only in case stay separate.
        std::map<std::string, std::string> last;
        for (const auto& member : header->members) last[member.key] = members.text("header", member.value);
        for (auto& [name, text] : last) action.header.push_back({name, text});
    }
    return action;
}

std::optional<ObjectError> read_error(const Value& value) {
    // A null error counts as none, while an empty object still gives an ObjectError with neither
    // code nor message.
    if (value.is_null()) return std::nullopt;
    WireRecord members{value, "struct ObjectError"};
    ObjectError error;
    if (const Value* code = members.find("code"); code && !code->is_null()) {
        // The range is checked before the cast, which would otherwise turn 65536 into 0; 65535 is
        // the largest code accepted.
        if (code->kind != Kind::Unsigned || code->unsigned_number > 65535) members.wrong("code", "u16");
        error.code = static_cast<std::uint16_t>(code->unsigned_number);
    }
    if (const Value* message = members.find("message"); message && !message->is_null())
        error.message = members.text("message", *message);
    return error;
}

ObjectResponse read_object(const Value& value) {
    WireRecord members{value, "struct ObjectResponse"};
    ObjectResponse object{members.text("oid", members.required("oid")), {}, std::nullopt};
    if (const Value* actions = members.find("actions")) {
        if (!actions->is_object()) members.wrong("actions", "a map");
        // A repeated action name keeps the last one, but each is read, so a malformed earlier one
        // still fails the answer.
        for (const auto& member : actions->members) object.actions[member.key] = read_action(member.value);
    }
    if (const Value* error = members.find("error")) object.error = read_error(*error);
    return object;
}

}  // namespace

std::string batch_request_json(const BatchRequest& request) {
    Value value = Value::object();
    value.add("operation", Value::from_string(request.operation));
    value.add("transfers", Value::array({Value::from_string("basic")}));
    // Without a ref the member is left out altogether, not written as null.
    if (request.ref) {
        Value ref = Value::object();
        ref.add("name", Value::from_string(*request.ref));
        value.add("ref", std::move(ref));
    }
    Value objects = Value::array();
    for (const auto& spec : request.objects) objects.items.push_back(spec_value(spec));
    value.add("objects", std::move(objects));
    value.add("hash_algo", Value::from_string("sha256"));
    return json::write_json(value, json::Layout::Pretty);
}

std::string object_spec_json(const ObjectSpec& spec) {
    return json::write_json(spec_value(spec), json::Layout::Pretty);
}

Result<BatchResponse> read_batch_response(std::string_view text) {
    auto parsed = json::parse_json(text);
    if (!parsed) return fail(parsed.error());
    try {
        WireRecord members{*parsed, "struct BatchResponse"};
        BatchResponse response;
        // An answer without "objects" is read as an empty response, not as an error.
        if (const Value* objects = members.find("objects")) {
            if (objects->kind != Kind::Array) members.wrong("objects", "a sequence");
            for (const auto& item : objects->items) {
                // One unreadable object fails the whole answer; entries already read are dropped
                // with the local response.
                auto object = read_object(item);
                // The map copies the oid as its key before the move assignment empties the object.
                response[object.oid] = std::move(object);
            }
        }
        return response;
    } catch (const Unreadable& unreadable) {
        return fail(unreadable.cause);
    }
}

}  // namespace morvik::lfs
