// Reading entry ids as numbers, so that "999-5" sorts before "1000-0".
#include "library/activity_entry_key.hpp"

#include "library/decimal_integer.hpp"

namespace morvik::library {

EntryKey parse_entry_id(std::string_view id) {
    auto dash = id.find('-');
    std::string_view time = id.substr(0, dash);
    std::string_view counter = dash == std::string_view::npos ? "0" : id.substr(dash + 1);
    return {read_decimal<std::int64_t>(time).value_or(0), read_decimal<std::uint64_t>(counter).value_or(0)};
}

}  // namespace morvik::library
