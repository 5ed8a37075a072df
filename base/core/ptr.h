// TPtr<T>: the counted handle to an object derived from CAtom.
#pragma once
#include <cstddef>
#include <type_traits>

#include "base/core/assert.h"

template <class T>
class TPtr {
public:
    TPtr() = default;
    TPtr(T* p) { Set(p); }  // NOLINT: handles are made from raw pointers throughout
    TPtr(const TPtr<T>& other) { Set(other.p_); }
    TPtr(TPtr<T>&& other) noexcept : p_(other.p_) { other.p_ = nullptr; }
    // Up-casts only: a handle to a derived class serves where a base handle is asked for.
    template <class U>
    requires(std::is_convertible_v<U*, T*> && !std::is_same_v<U, T>)
        TPtr(const TPtr<U>& other) {  // NOLINT
        Set(other.Ptr());
    }
    // An empty handle goes without a call: most handles a tree's teardown meets are empty.
    ~TPtr() {
        if (p_) Release();
    }

    // Takes one reference on the new object and lets go of the old one.
    void Set(T* p) {
        if (p == p_) return;
        if (p_) Release();
        p_ = p;
        if (p_) p_->RegRef();
    }

    // Drops this handle's reference; the last one deletes the object.
    void Release() {
        T* p = p_;
        p_ = nullptr;
        if (p && p->DrgRef() == 0) delete p;
    }

    // Empties the handle without letting go of its reference: whoever calls it answers for that
    // reference from then on.
    T* Detach() {
        T* p = p_;
        p_ = nullptr;
        return p;
    }

    // Takes over a reference already counted for it, letting go of the old one.
    void Adopt(T* p) {
        Release();
        p_ = p;
    }

    TPtr<T>& operator=(T* p) {
        Set(p);
        return *this;
    }
    TPtr<T>& operator=(const TPtr<T>& other) {
        Set(other.p_);
        return *this;
    }
    TPtr<T>& operator=(TPtr<T>&& other) noexcept {
        if (this != &other) {
            if (p_) Release();
            p_ = other.p_;
            other.p_ = nullptr;
        }
        return *this;
    }
    // Only 0 may be assigned: it empties the handle.
    TPtr<T>& operator=(int i) {
        if (i) tlAssert("!_i", __FILE_NAME__, __LINE__);
        Release();
        return *this;
    }
    TPtr<T>& operator=(std::nullptr_t) {
        if (p_) Release();
        return *this;
    }

    operator T*() const { return p_; }
    T* operator->() const { return p_; }
    T& operator*() const { return *p_; }
    T* Ptr() const { return p_; }
    bool operator!() const { return p_ == nullptr; }
    bool operator==(const TPtr<T>& other) const { return p_ == other.p_; }
    bool operator!=(const TPtr<T>& other) const { return p_ != other.p_; }

private:
    T* p_ = nullptr;
};

// A hold for as long as a frame runs on the object, so that nothing the frame calls can free it
// under the frame: a handle to it when some handle counts it. An object nobody counts (made on
// the stack, or whose last handle is deleting it) gets an empty handle, for a hold would end by
// deleting it.
template <class T>
TPtr<T> tlKeep(T* p) {
    return p && p->RefCount() > 0 ? TPtr<T>(p) : TPtr<T>();
}

// Checked down-cast: an empty handle stays empty; an object of another class is a programmer's
// error and stops the process with the target class's name (without its leading C) as the text.
// The caller's place comes from the compilers' built-ins, which every compiler the project
// builds with has (std::source_location needs a newer clang than the fuzzing build's).
template <class D, class B>
TPtr<D> tlCast(B* p, const char* file = __builtin_FILE(), int line = __builtin_LINE()) {
    if (!p) return TPtr<D>();
    if (!p->Isa(D::kType)) tlAssert(D::kTypeName, file, line);
    return TPtr<D>(static_cast<D*>(p));
}

template <class D, class B>
TPtr<D> tlCast(const TPtr<B>& handle, const char* file = __builtin_FILE(),
               int line = __builtin_LINE()) {
    return tlCast<D>(handle.Ptr(), file, line);
}

// Checked cast for code that takes several classes: the object when Isa says it is a D, null
// for null and for an object of another class.
template <class D, class B>
D* tlAs(B* p) {
    return p && p->Isa(D::kType) ? static_cast<D*>(p) : nullptr;
}

template <class D, class B>
D* tlAs(const TPtr<B>& handle) {
    return tlAs<D>(handle.Ptr());
}
