// Module "CBOOKMENUS": the menus of the book views, CBookMenus: the menu bars of a tree and of a
// text window and their popups, from the preferences or built by default. Its type code is
// shared with other small classes; the class itself is tested.
#include "window/session/bookmenus.h"
#include "language/bindings/modules.h"
#include "language/bindings/table.h"
#include "window/system/windows/window.h"
#include "window/topics/topic.h"

using namespace binding;

namespace {

using BookMenusBind = Bind<CBookMenus>;

const aSlot kBookMenusSlots[] = {
    BookMenusBind::New<>(),
    BookMenusBind::Ima(),
    BookMenusBind::IAm(),
    BookMenusBind::Isa(),
    BookMenusBind::Fn<&CBookMenus::TreeMenus>("TreeMenus"),
    BookMenusBind::Fn<&CBookMenus::TextMenus>("TextMenus"),
    BookMenusBind::Fn<&CBookMenus::TreePopup>("TreePopup"),
    BookMenusBind::Fn<&CBookMenus::TreeDropPopup>("TreeDropPopup"),
    BookMenusBind::Fn<&CBookMenus::TextPopup>("TextPopup"),
    BookMenusBind::Fn<&CBookMenus::TextDropPopup>("TextDropPopup"),
};

}  // namespace

const aTable kBookMenusTable = BookMenusBind::Table(kBookMenusSlots);
