// The import's pairs as two-element JSON arrays.
#include "gitconfig/import_git_config.hpp"

namespace morvik::json {

namespace {

template <class First, class Second>
Decoded<std::pair<First, Second>> decode_pair(const Value& v, Context c, std::string_view name) {
    if (v.kind != Kind::Array) return std::unexpected(invalid_type(v, name, c));
    if (v.items.size() != 2) return std::unexpected(invalid_length(v.items.size(), name, c.at(v.end)));
    auto first = decode_value<First>(v.items[0], c);
    if (!first) return std::unexpected(first.error());
    auto second = decode_value<Second>(v.items[1], c);
    if (!second) return std::unexpected(second.error());
    return std::pair{std::move(*first), std::move(*second)};
}

}  // namespace

Decoded<gitconfig::TextPair> Codec<gitconfig::TextPair>::decode(const Value& v, Context c) {
    auto pair = decode_pair<std::string, std::string>(v, c, "a pair of texts");
    if (!pair) return std::unexpected(pair.error());
    return gitconfig::TextPair{std::move(pair->first), std::move(pair->second)};
}

Value Codec<gitconfig::TextPair>::encode(const gitconfig::TextPair& pair) {
    return Value::array({Value::from_string(pair.first), Value::from_string(pair.second)});
}

Decoded<gitconfig::NamedList> Codec<gitconfig::NamedList>::decode(const Value& v, Context c) {
    auto pair = decode_pair<std::string, std::vector<std::string>>(v, c, "a name and a list of texts");
    if (!pair) return std::unexpected(pair.error());
    return gitconfig::NamedList{std::move(pair->first), std::move(pair->second)};
}

Value Codec<gitconfig::NamedList>::encode(const gitconfig::NamedList& list) {
    return Value::array({Value::from_string(list.name), json::encode(list.entries)});
}

}  // namespace morvik::json
