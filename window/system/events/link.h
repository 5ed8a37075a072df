// TLink: a plain link to a receiver, which the receiver clears when it goes.
//
// Windows, menus, commands and drag payloads point at receivers they do not hold (a window's
// owner, tool window and placement reference, a menu's receiver, a drag's sender), and whoever
// set such a link may let the receiver go first: the link then reads null, never a freed
// object. Each receiver keeps the links that name it in a list; a link leaves it when it names
// another receiver or goes itself. The lists change under one lock, as windows of other threads
// (a session's message box) name the application too.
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
