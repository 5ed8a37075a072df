// TLink: a plain link to a receiver, which the receiver clears when it goes.
//
// Windows, menus, commands and drag payloads point at receivers they do not hold (a window's
// owner, tool window and placement reference, a menu's receiver, a drag's sender), and whoever
// set such a link may let the receiver go first: the link then reads null, never a freed
// object. Each receiver keeps the links that name it in a list; a link leaves it when it names
// another receiver or goes itself. The lists change under one lock, as windows of other threads
// (a session's message box) name the application too.
//
// TOpenLink: a link that reads null as soon as its window closes, before it goes. The focus
// state (the key and mouse focus, the window under the mouse, the active window, the focus a
// window hands back when it closes, a drag's ends) names only open windows: a closed window
// takes no keys, and one that is freed later leaves nothing behind that could name it.
#pragma once

class CReceiver;

class aLink {
public:
    aLink() = default;
    aLink(const aLink& other) { attach(other.target_); }
    aLink& operator=(const aLink& other) {
        attach(other.target_);
        return *this;
    }
    ~aLink() { attach(nullptr); }

protected:
    // Leaves the list of the receiver named before and joins that of the one given.
    void attach(CReceiver* target);

    CReceiver* target_ = nullptr;
    // Cleared when the target closes too (TOpenLink); a copy keeps its own kind.
    bool untilClose_ = false;

private:
    friend class CReceiver;
    aLink* prev_ = nullptr;
    aLink* next_ = nullptr;
};

// The head of a receiver's list of links: a copy of a receiver starts with none.
struct aLinkList {
    aLinkList() = default;
    aLinkList(const aLinkList&) {}
    aLinkList& operator=(const aLinkList&) { return *this; }
    aLink* head = nullptr;
};

// A link to a receiver of class T, read as a plain pointer.
template <class T>
class TLink : public aLink {
public:
    TLink() = default;
    TLink(T* target) { attach(target); }  // NOLINT: stands where a plain pointer stood
    TLink& operator=(T* target) {
        attach(target);
        return *this;
    }
    operator T*() const { return static_cast<T*>(target_); }  // NOLINT: read as the pointer
    T* operator->() const { return static_cast<T*>(target_); }
};

// A link to a receiver of class T that is cleared when the receiver closes as well as when it
// goes.
template <class T>
class TOpenLink : public TLink<T> {
public:
    TOpenLink() { this->untilClose_ = true; }
    TOpenLink(T* target) {  // NOLINT: stands where a plain pointer stood
        this->untilClose_ = true;
        this->attach(target);
    }
    TOpenLink(const TOpenLink& other) : TOpenLink(static_cast<T*>(other)) {}
    TOpenLink& operator=(const TOpenLink& other) {
        this->attach(static_cast<T*>(other));
        return *this;
    }
    TOpenLink& operator=(T* target) {
        this->attach(target);
        return *this;
    }
};
