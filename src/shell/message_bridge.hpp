// The message bridge of a window: the page posts each command call to the script message
// handler "morvik" and gets its reply back as the message's reply. The shell's own commands are
// served here on the main thread; every other call goes to the command handler, whose responder
// hands the reply back to the main thread. Pages outside the application's origin get nothing.
#pragma once

typedef struct _WebKitUserContentManager WebKitUserContentManager;

namespace morvik::shell {

class MainWindow;

// Injects the bridge script into the content manager's pages and serves their messages.
void attach_message_bridge(WebKitUserContentManager* content, MainWindow& window);

}  // namespace morvik::shell
