// The web view's context menu without navigation, opening elsewhere or inspection.
#include "shell/context_menu_filter.hpp"

#include <webkit2/webkit2.h>

#include <algorithm>
#include <array>

namespace morvik::shell {

namespace {

// A list of what may stay, so an action missing from it, including one that a later WebKit adds,
// is removed by default.
bool is_editing(WebKitContextMenuAction action) {
    static constexpr std::array editing = {
        WEBKIT_CONTEXT_MENU_ACTION_COPY,
        WEBKIT_CONTEXT_MENU_ACTION_CUT,
        WEBKIT_CONTEXT_MENU_ACTION_PASTE,
        WEBKIT_CONTEXT_MENU_ACTION_PASTE_AS_PLAIN_TEXT,
        WEBKIT_CONTEXT_MENU_ACTION_DELETE,
        WEBKIT_CONTEXT_MENU_ACTION_SELECT_ALL,
        WEBKIT_CONTEXT_MENU_ACTION_SPELLING_GUESS,
        WEBKIT_CONTEXT_MENU_ACTION_NO_GUESSES_FOUND,
        WEBKIT_CONTEXT_MENU_ACTION_IGNORE_SPELLING,
        WEBKIT_CONTEXT_MENU_ACTION_LEARN_SPELLING,
        WEBKIT_CONTEXT_MENU_ACTION_IGNORE_GRAMMAR,
        WEBKIT_CONTEXT_MENU_ACTION_INPUT_METHODS,
        WEBKIT_CONTEXT_MENU_ACTION_UNICODE,
        WEBKIT_CONTEXT_MENU_ACTION_COPY_LINK_TO_CLIPBOARD,
    };
    return std::ranges::find(editing, action) != editing.end();
}

}  // namespace

bool keep_editing_items(WebKitContextMenu* menu) {
    // Changes on kept items alone, so two separators around a removed item collapse into one.
    // Back, separator, Copy, separator, Reload first becomes Copy, separator, and the check at the
    // bottom then leaves Copy.
    bool last_was_separator = true;  // no separator at the top
    // The walk runs over a copy because removing an item changes the menu's own list. The copy is
    // shallow, so g_list_free releases the nodes and not the items.
    GList* items = g_list_copy(webkit_context_menu_get_items(menu));
    for (GList* node = items; node; node = node->next) {
        auto* item = static_cast<WebKitContextMenuItem*>(node->data);
        const bool separator = webkit_context_menu_item_is_separator(item);
        const bool keep =
            separator ? !last_was_separator : is_editing(webkit_context_menu_item_get_stock_action(item));
        if (!keep) {
            webkit_context_menu_remove(menu, item);
            continue;
        }
        last_was_separator = separator;
    }
    g_list_free(items);
    // A separator left at the bottom goes too.
    const guint count = webkit_context_menu_get_n_items(menu);
    // Kept separators never follow one another, so removing one is enough. The count is unsigned,
    // and count - 1 would wrap on an empty menu.
    if (count > 0) {
        WebKitContextMenuItem* last = webkit_context_menu_get_item_at_position(menu, count - 1);
        if (webkit_context_menu_item_is_separator(last)) webkit_context_menu_remove(menu, last);
    }
    return webkit_context_menu_get_n_items(menu) > 0;
}

}  // namespace morvik::shell
