// The program's fixed names and how it was built.
#include "core/app_identity.hpp"

namespace morvik {

std::string_view version_line() {
    return "morvik 0.2.0";
}

bool is_debug_build() {
#ifdef NDEBUG
    return false;
#else
    return true;
#endif
}

}  // namespace morvik
