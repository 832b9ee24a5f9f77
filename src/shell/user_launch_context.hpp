// The launch context of programs the opener starts: HOME names the user's own home there, not
// the folder the program points HOME at for libgit2.
#pragma once

#include <gio/gio.h>

#include <memory>

namespace morvik::shell {

struct LaunchContextUnref {
    void operator()(GAppLaunchContext* context) const { g_object_unref(context); }
};
using LaunchContext = std::unique_ptr<GAppLaunchContext, LaunchContextUnref>;

// A new launch context with HOME set to the user's real home when that is known.
LaunchContext user_launch_context();

}  // namespace morvik::shell
