/*
 * Runs a window's menu bar and the popup shown last, and translates a chosen entry into its
 * command. Open numbers the pulldowns anew and builds them on a fresh native bar; GetCommand later
 * takes the number in an event apart, finds the entry and rewrites the event. popup_ outlives the
 * showing of a popup, because its command arrives after that.
 */
#include "window/system/menus/menus.h"

#include <deque>
#include <mutex>

#include "base/core/assert.h"
#include "window/system/events/event.h"
#include "window/system/events/receiver.h"
#include "window/system/windows/window.h"

namespace {

CMenu* asMenu(CItem* item) {
    TL_ASSERT_AS(item->Isa(iMenu), "menus: Isa(iMenu)");
    return static_cast<CMenu*>(item);
}

}  // namespace

CMenus::CMenus() : items_(new CList) { SetTypeCode(kType); }

// The window may be gone by now: only the menus themselves are let go.
CMenus::~CMenus() {
    if (bar_) gui::DestroyMenu(bar_);
}

// Takes the menu itself, not a copy as the entry overload below does, so the caller's later
// changes show in this list.
bool CMenus::MenuInsert(TPtr<CMenu> menu, AtWhere where) {
    if (!menu) return false;
    TL_ASSERT_AS(menu->Isa(iItem), "menus: Isa(iItem)");
    return Insert(menu, where);
}

bool CMenus::MenuInsert(TPtr<CMenuItem> item, AtWhere where) {
    if (!item) return false;
    return items_->Insert(TPtr<CMenuItem>(new CMenuItem(item)), where);
}

gui::HWND CMenus::nativeOf(CReceiver* window) {
    TL_ASSERT_AS(window, "_window");
    TL_ASSERT_AS(window->Isa(iWindow), "menus: Isa(iWindow)");
    return static_cast<CWindow*>(window)->GetWindowPtr();
}

void CMenus::openType(MenuType type) {
    for (CItem* raw = HeadRaw(); raw; raw = raw->NextRaw()) {
        CMenu* menu = asMenu(raw);
        if (menu->GetType() != type) continue;
        // Open moves nextID_ on as well, so ids have gaps: three pulldowns without submenus get 2,
        // 4 and 6.
        ++nextID_;
        menu->Open(bar_, nextID_);
    }
}

// The ids start again at each opening: they must fit the 8 bits of a command number.
bool CMenus::Open(CReceiver* window) {
    if (open_) Close(WDM_PULLDOWN);
    const gui::HWND hwnd = nativeOf(window);
    TL_ASSERT_AS(hwnd, "window->GetWindowPtr()");
    window_ = window;
    bar_ = gui::CreateMenu();
    TL_ASSERT_AS(bar_, "menuBar");
    nextID_ = 1;
    openType(WDM_PULLDOWN);
    openType(WDM_SUBMENU);
    gui::SetMenu(hwnd, bar_);
    gui::DrawMenuBar(hwnd);
    open_ = true;
    return true;
}

bool CMenus::Open(CReceiver* window, TPtr<CMenu> popup, int16_t x, int16_t y) {
    TL_ASSERT_AS(popup, "_menu");
    popup_ = popup;
    // A local counter starting past the bar's ids, so nested popups leave nextID_ as it was.
    int16_t nextID = int16_t(nextID_ + 1);
    return popup->Open(window, x, y, nextID);
}

void CMenus::Close(MenuType type) {
    // The popup's native menu went when its tracking ended; this only drops the reference, after
    // which its entries' numbers are no longer found.
    if (type == WDM_POPUP) {
        popup_ = nullptr;
        return;
    }
    if (!open_) return;
    for (CItem* raw = HeadRaw(); raw; raw = raw->NextRaw()) asMenu(raw)->Close();
    // The bar is detached before it is destroyed, so the window is not left with a dead bar
    // handle. Without a window only the menus go.
    const gui::HWND hwnd = window_ ? nativeOf(window_) : 0;
    if (hwnd) {
        gui::SetMenu(hwnd, 0);
        gui::DrawMenuBar(hwnd);
    }
    gui::DestroyMenu(bar_);
    bar_ = 0;
    open_ = false;
}

bool CMenus::Enable(uint32_t command, EnableFlag enable) {
    bool any = false;
    // Goes through all menus, as several may hold the command; within one menu only its first
    // entry with the command changes.
    for (CItem* raw = HeadRaw(); raw; raw = raw->NextRaw()) {
        if (asMenu(raw)->Enable(command, enable)) any = true;
    }
    return any;
}

bool CMenus::Check(uint32_t command, CheckFlag check) {
    bool any = false;
    for (CItem* raw = HeadRaw(); raw; raw = raw->NextRaw()) {
        if (asMenu(raw)->Check(command, check)) any = true;
    }
    return any;
}

EnableFlag CMenus::GetEnable(uint32_t command) {
    for (CItem* raw = HeadRaw(); raw; raw = raw->NextRaw()) {
        if (EnableFlag enable = asMenu(raw)->GetEnable(command)) return enable;
    }
    return EnableFlag(0);
}

CheckFlag CMenus::GetCheck(uint32_t command) {
    for (CItem* raw = HeadRaw(); raw; raw = raw->NextRaw()) {
        if (CheckFlag check = asMenu(raw)->GetCheck(command)) return check;
    }
    return CheckFlag(0);
}

bool CMenus::Enable(const char* name, EnableFlag enable) {
    MenuKey key{MenuKey::byName, name, 0, 0};
    for (CItem* raw = HeadRaw(); raw; raw = raw->NextRaw()) {
        CMenu* menu = asMenu(raw);
        if (!menu->match(&key)) continue;
        // Entries of submenus are not reached. With a pulldown closed the handle is 0 and the
        // states wait for the next opening.
        for (CItem* item = menu->HeadRaw(); item; item = item->NextRaw()) {
            static_cast<CMenuItem*>(item)->Enable(menu->GetHandle(), enable);
        }
        return true;
    }
    return false;
}

TPtr<CMenuItem> CMenus::findEntry(uint32_t number, CMenu*& holder) {
    // 0x80040002, for example, means id 4, place 2, in the bar. holder becomes the outermost menu,
    // not the nested popup with the entry.
    const int16_t menuID = int16_t((number >> 16) & 0xFF);
    const int16_t position = int16_t(number & 0xFFFF);
    if (number & menuPopupBit) {
        holder = popup_.Ptr();
        return popup_ ? popup_->FindByItem(menuID, position) : TPtr<CMenuItem>();
    }
    for (CItem* raw = HeadRaw(); raw; raw = raw->NextRaw()) {
        holder = asMenu(raw);
        if (TPtr<CMenuItem> item = holder->FindByItem(menuID, position)) return item;
    }
    return TPtr<CMenuItem>();
}

bool CMenus::GetCommand(CEvent* event) {
    const uint32_t number = event->What();
    if (!(number & menuEntryBit)) return false;
    CMenu* holder = nullptr;
    TPtr<CMenuItem> item = findEntry(number, holder);
    if (!item) return false;
    event->SetWhat(item->GetCommand());
    // The entry's own receiver goes first, then that of the outermost menu. With neither, the
    // event keeps the receiver it came with.
    CReceiver* receiver = item->GetReceiver() ? item->GetReceiver() : holder->GetReceiver();
    event->SetWindow(uintptr_t(receiver));
    if (receiver) event->SetReceiver(receiver);
    item->PassArg(*event);
    return true;
}

// The pointer stays valid until the program ends, as nothing is removed; each call adds a value,
// even an equal one.
const char* CMenus::StoreValue(const std::string& text) {
    // A deque never moves what it holds, so the arguments stay valid as values are added.
    static std::mutex guard;
    static std::deque<std::string> values;
    std::lock_guard<std::mutex> hold(guard);
    return values.emplace_back(text).c_str();
}
