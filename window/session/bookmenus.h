// CBookMenus: the menus of the book views: the menu bars of a tree window and of a text window,
// their right-button popups and the popups of a drop. Each builder returns the XUL menu of its
// name from the preferences when there is one (the tree popup's items that act on the topic
// enabled as the default popup's are); otherwise it builds the default menu, enabling and
// checking the items by the state of the topic and the window given.
//
// Items carry the builder's own notify record as their argument where the menus of the tree
// pass a context on; whoever shows such a popup fills the record first.
#pragma once
#include "base/core/ptr.h"
#include "window/system/events/notify.h"
#include "window/system/menus/menu.h"
#include "window/system/menus/menus.h"
#include "window/system/typecodes.h"

class CTopic;
class CWindow;

class CBookMenus : public CAtom {
    TL_TYPE(BookMenus, CAtom)
public:
    CBookMenus();

    // "treemenu", else File (books, font, Discards, search, exit) and Zintra (compile, run,
    // Debug, Ignore events).
    TPtr<CMenus> TreeMenus();
    // "textmenu", else File, Edit, Search and Link.
    TPtr<CMenus> TextMenus();
    // "treepopup", else the topic's commands. Empty for a topic without a book, and for a
    // window that is not a tree window.
    TPtr<CMenu> TreePopup(CTopic* topic, CWindow* window);
    // The items of a tree popup that act on the topic (Expand topic, Show parents, Add topic,
    // Discard topic, Add alias, by their commands) enabled only where the topic allows: a leaf
    // has nothing to expand, the root has no parent to leave.
    static void FollowTopic(CMenu& popup, CTopic* topic);
    // "treedroppopup", else Link, Cross and Move. Empty for a window that is not a tree window.
    TPtr<CMenu> TreeDropPopup(CTopic* topic, CWindow* window);
    // "textpopup", else the text window's commands. Empty for a window that is not a text
    // window.
    TPtr<CMenu> TextPopup(CWindow* window);
    // "textdroppopup", else Copy and Move. Empty for a window that is not a text window.
    TPtr<CMenu> TextDropPopup(CWindow* window);

    TPtr<CNotify> GetNotify() const { return notify_; }

private:
    const void* notifyArg() const { return notify_.Ptr(); }

    TPtr<CNotify> notify_;
};
