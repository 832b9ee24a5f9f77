// A launch context whose HOME is the user's own.
#include "shell/user_launch_context.hpp"

#include "gitconfig/program_home.hpp"

namespace morvik::shell {

LaunchContext user_launch_context() {
    LaunchContext context{g_app_launch_context_new()};
    if (auto home = gitconfig::real_home()) g_app_launch_context_setenv(context.get(), "HOME", home->c_str());
    return context;
}

}  // namespace morvik::shell
