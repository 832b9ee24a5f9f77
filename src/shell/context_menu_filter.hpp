// The web view's own context menu, cut down to editing: no Reload, Back, Forward, opening links
// or images elsewhere, downloads or Inspect Element.
#pragma once

typedef struct _WebKitContextMenu WebKitContextMenu;

namespace morvik::shell {

// Removes every item but the editing ones and the separators between them; false when nothing
// is left to show.
bool keep_editing_items(WebKitContextMenu* menu);

}  // namespace morvik::shell
