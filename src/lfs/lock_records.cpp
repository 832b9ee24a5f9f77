// Locks API records.
#include "lfs/lock_records.hpp"

#include <fmt/format.h>

#include "core/json_reader.hpp"
#include "core/json_writer.hpp"
#include "lfs/wire_reader.hpp"

namespace morvik::lfs {
namespace {

using json::Kind;
using json::Value;

// Writes the request bodies of the locks API and turns the server's answers into Lock values. The
// three answer readers go through read_answer, which parses the text, runs a lambda over the value
// and turns a thrown Unreadable into a failed Result. Nothing else catches Unreadable, so the
// record helpers are to be called from inside such a lambda.
void add_ref(Value& body, const std::optional<std::string>& ref) {
    if (!ref) return;
    Value name = Value::object();
    name.add("name", Value::from_string(*ref));
    body.add("ref", std::move(name));
}

// A missing, null or empty owner name becomes "someone", so the messages that name a holder never
// have a gap.
std::string owner_of(const Value* owner) {
    if (!owner || owner->is_null()) return "someone";
    WireRecord record{*owner, "struct WireOwner"};
    std::string name = record.text_or("name", "");
    return name.empty() ? "someone" : name;
}

// Only id and path are required. mine comes from the caller, since the lock record itself isn't
// asked who it belongs to.
Lock read_lock(const Value& value, bool mine) {
    WireRecord record{value, "struct WireLock"};
    Lock lock;
    lock.id = record.text("id", record.required("id"));
    lock.path = record.text("path", record.required("path"));
    lock.locked_at = record.text_or("locked_at", "");
    lock.owner = owner_of(record.find("owner"));
    lock.mine = mine;
    return lock;
}

std::vector<Lock> read_locks(const WireRecord& record, std::string_view key, bool mine) {
    std::vector<Lock> locks;
    const Value* list = record.find(key);
    // A missing list reads as empty; a value that is there but isn't an array is refused.
    if (!list) return locks;
    if (list->kind != Kind::Array) record.wrong(key, "a sequence");
    for (const auto& item : list->items) locks.push_back(read_lock(item, mine));
    return locks;
}

// The result type follows from what the lambda returns, so one wrapper serves all three answers.
template <class Read>
auto read_answer(std::string_view text, Read read) -> Result<decltype(read(std::declval<const Value&>()))> {
    auto parsed = json::parse_json(text);
    if (!parsed) return fail(parsed.error());
    try {
        return read(*parsed);
    } catch (const Unreadable& unreadable) {
        return fail(unreadable.cause);
    }
}

}  // namespace

std::string create_lock_body(const std::string& path, const std::optional<std::string>& ref) {
    Value body = Value::object();
    body.add("path", Value::from_string(path));
    add_ref(body, ref);
    return json::write_json(body, json::Layout::Pretty);
}

std::string verify_locks_body(const std::optional<std::string>& cursor,
                              const std::optional<std::string>& ref) {
    Value body = Value::object();
    // The first page has no cursor, and the key is then left out altogether.
    if (cursor) body.add("cursor", Value::from_string(*cursor));
    body.add("limit", Value::from_unsigned(100));
    add_ref(body, ref);
    return json::write_json(body, json::Layout::Pretty);
}

std::string delete_lock_body(bool force, const std::optional<std::string>& ref) {
    Value body = Value::object();
    body.add("force", Value::from_bool(force));
    add_ref(body, ref);
    return json::write_json(body, json::Layout::Pretty);
}

Result<ListAnswer> read_list_answer(std::string_view text) {
    return read_answer(text, [](const Value& value) {
        WireRecord record{value, "struct ListAnswer"};
        return ListAnswer{read_locks(record, "locks", false), record.optional_text("next_cursor")};
    });
}

Result<LockAnswer> read_lock_answer(std::string_view text) {
    return read_answer(text, [](const Value& value) {
        WireRecord record{value, "struct LockAnswer"};
        LockAnswer answer;
        // A missing or null lock leaves answer.lock empty, which lets the caller tell a refusal
        // with a message from a lock that was taken.
        if (const Value* lock = record.find("lock"); lock && !lock->is_null())
            answer.lock = read_lock(*lock, false);
        answer.message = record.optional_text("message");
        return answer;
    });
}

Result<VerifyAnswer> read_verify_answer(std::string_view text) {
    return read_answer(text, [](const Value& value) {
        WireRecord record{value, "struct VerifyAnswer"};
        // Ownership comes from the list a lock stands in. Braces evaluate from left to right, so a
        // fault in "ours" is reported before one in "theirs".
        return VerifyAnswer{read_locks(record, "ours", true), read_locks(record, "theirs", false),
                            record.optional_text("next_cursor")};
    });
}

std::string percent_encode(std::string_view text) {
    std::string encoded;
    // isalnum is undefined for negative values, hence unsigned char. The 0x80 bound keeps out
    // letters of a wider locale: "é" in UTF-8 becomes "%C3%A9", and "/" becomes "%2F".
    for (unsigned char byte : text) {
        if ((std::isalnum(byte) && byte < 0x80) || byte == '-' || byte == '.' || byte == '_' || byte == '~')
            encoded += static_cast<char>(byte);
        else
            encoded += fmt::format("%{:02X}", byte);
    }
    return encoded;
}

}  // namespace morvik::lfs
