// What every native binding does with the interpreter's stack (internal to the bindings): pop
// the arguments, last first, then the receiver; call the member; push the result. A popped
// cell is emptied and its payload becomes the binding's: texts are freed and object
// references dropped once the member has run, the receiver's first, then the arguments' in
// the order of the parameters.
//
// The cells come from compiled modules, which are outside input: a cell is taken only as what
// it holds. A number is no text and no object; an argument of the wrong kind is taken as 0,
// an empty text or nil, and an object of another class than the parameter's as nil. A
// receiver that is no object makes the binding answer kNoReceiver, one of another class
// kWrongClass.
//
// Adapters below make a binding from a member's signature, or from that of a shim standing in
// for the member where the row must check or fit what the script gives (shims, below); the
// tables of the modules use them through Bind<T> (table.h).
#pragma once
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <memory>
#include <new>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <typeinfo>
#include <utility>

#include "base/core/atom.h"
#include "language/compiler/modfile.h"
#include "language/runtime/cells.h"

namespace binding {

// ---- cells ----

// Takes the top cell's payload and empties the cell.
inline uintptr_t pop(aVar*& sp) {
    const uintptr_t value = sp->val;
    sp->typ = tUnknown;
    sp->val = 0;
    --sp;
    return value;
}

// Takes the cell's payload when the test passes; otherwise releases it and takes 0.
template <typename Test>
uintptr_t popIf(aVar*& sp, Test holds) {
    if (!holds(sp)) sp->Release();
    return pop(sp);
}

inline int32_t popInt(aVar*& sp) {
    return int32_t(uint32_t(popIf(sp, [](const aVar* c) { return c->typ <= tInt; })));
}

// A popped text, a copy of its own that the member may write into, freed when the holder
// goes; never null. The cell's buffer may be shared with other cells, so it is never handed on.
inline std::unique_ptr<char[]> popStr(aVar*& sp) {
    const size_t length = sp->typ == tStr ? sp->StrLength() : 0;
    std::unique_ptr<char[]> text(new char[length + 1]);
    std::char_traits<char>::copy(text.get(), sp->Str(), length);
    text[length] = '\0';
    sp->Release();
    --sp;
    return text;
}

// A popped object: the cell's reference is dropped when the holder goes.
struct anObject {
    anObject() = default;
    anObject(const anObject&) = delete;
    anObject& operator=(const anObject&) = delete;
    ~anObject() {
        if (object && object->DrgRef() == 0) delete object;
    }
    CAtom* object = nullptr;
};

inline CAtom* popAtom(aVar*& sp, anObject& holder) {
    holder.object =
        reinterpret_cast<CAtom*>(popIf(sp, [](const aVar* c) { return c->HoldsAtom(); }));
    return holder.object;
}

// An object of class T or one derived from it, else nil. Type codes are shared by unrelated
// classes, so the C++ class itself is tested: first whether it is T itself, as most receivers
// are, which costs one compare; the walk of the cast only for the others.
template <typename T>
T* asClass(CAtom* object) {
    if constexpr (std::is_same_v<T, CAtom>) {
        return object;
    } else {
        if (!object) return nullptr;
        if (typeid(*object) == typeid(T)) return static_cast<T*>(object);
        return dynamic_cast<T*>(object);
    }
}

template <typename T>
T* popObj(aVar*& sp, anObject& holder) {
    return asClass<T>(popAtom(sp, holder));
}

template <typename T>
int32_t popReceiver(aVar*& sp, anObject& holder, T*& receiver) {
    CAtom* object = popAtom(sp, holder);
    if (!object) return kNoReceiver;
    receiver = asClass<T>(object);
    return receiver ? 0 : kWrongClass;
}

// Pushes a value with the type of what it holds: the typ instruction after the call may name a
// class for an object, but never makes a number into one.
inline void push(aVar*& sp, uintptr_t typ, uintptr_t value) {
    ++sp;
    sp->typ = typ;
    sp->val = value;
}
inline void pushInt(aVar*& sp, int32_t value) { push(sp, tInt, uint32_t(value)); }
inline void pushBool(aVar*& sp, bool value) { push(sp, tBool, value ? 1 : 0); }
// A new copy of the text, which the cell takes over.
inline void pushStr(aVar*& sp, const char* text, size_t size) {
    ++sp;
    sp->typ = tUnknown;
    sp->val = 0;
    sp->SetStr(text, size);
}
inline void pushStr(aVar*& sp, const std::string& text) { pushStr(sp, text.data(), text.size()); }
inline void pushStr(aVar*& sp, const char* text) {
    pushStr(sp, text ? text : "", text ? std::char_traits<char>::length(text) : 0);
}
// An object with one reference more, for the pushed cell, of a class the next typ names.
inline void pushObj(aVar*& sp, CAtom* object) {
    if (object) object->RegRef();
    push(sp, tCom, reinterpret_cast<uintptr_t>(object));
}
// A new heap double, which the cell takes over.
inline void pushReal(aVar*& sp, double value) {
    push(sp, tReal, reinterpret_cast<uintptr_t>(new double(value)));
}

// ---- script names of classes ----

template <typename T>
concept Bound = std::is_base_of_v<CAtom, T>;

// The texts below are the library's own: hidden, the binding tables point at them with
// relocations the linker resolves, where a visible template's data would cost every start
// thousands of symbol lookups.
//
// "C" and the class's type name: the name scripts know a class by.
template <Bound T>
struct [[gnu::visibility("hidden")]] aClassName {
    static constexpr size_t kSize = std::char_traits<char>::length(T::kTypeName) + 2;
    static constexpr std::array<char, kSize> kText = [] {
        std::array<char, kSize> text{};
        text[0] = 'C';
        for (size_t i = 0; i + 2 < kSize; ++i) text[i + 1] = T::kTypeName[i];
        return text;
    }();
    static constexpr const char* Get() { return kText.data(); }
};

// The class's ancestors as scripts know them, nearest first, then a null. A module's base is
// the nearest of them that is bound, so a class can be bound before the classes between it
// and the root.
template <Bound T>
constexpr size_t Depth() {
    if constexpr (requires { typename T::TBase; }) {
        return 1 + Depth<typename T::TBase>();
    } else {
        return 0;
    }
}
template <Bound T>
struct [[gnu::visibility("hidden")]] anAncestry {
    static constexpr std::array<const char*, Depth<T>() + 1> kNames = [] {
        std::array<const char*, Depth<T>() + 1> names{};
        if constexpr (Depth<T>() > 0) {
            using Base = typename T::TBase;
            names[0] = aClassName<Base>::Get();
            for (size_t i = 0; i < Depth<Base>(); ++i) names[i + 1] = anAncestry<Base>::kNames[i];
        }
        return names;
    }();
};

// ---- arguments: one popped cell as the member's parameter ----

template <typename P>
struct Arg;

// A script number is 32 bits wide. An unsigned parameter wider than that (a window or menu
// handle, an argument word) takes it zero-extended: a handle whose generation reaches 0x8000
// stays the handle. Signed parameters take it with its sign.
template <typename P>
requires(std::is_integral_v<P> && !std::is_same_v<P, bool>) || std::is_enum_v<P> struct Arg<P> {
    static constexpr const char* kText = "#";
    P value{};
    void Pop(aVar*& sp) {
        if constexpr (std::is_unsigned_v<P> && sizeof(P) > sizeof(uint32_t)) {
            value = P(uint32_t(popInt(sp)));
        } else {
            value = static_cast<P>(popInt(sp));
        }
    }
    P Get() const { return value; }
};

template <>
struct Arg<bool> {
    static constexpr const char* kText = "?";
    bool value = false;
    void Pop(aVar*& sp) { value = popInt(sp) != 0; }
    bool Get() const { return value; }
};

// Scripts pass an integer where the member takes a real; read signed.
template <typename P>
requires std::is_floating_point_v<P>
struct Arg<P> {
    static constexpr const char* kText = "#";
    P value{};
    void Pop(aVar*& sp) { value = static_cast<P>(popInt(sp)); }
    P Get() const { return value; }
};

struct aText {
    static constexpr const char* kText = "$";
    std::unique_ptr<char[]> text;
    void Pop(aVar*& sp) { text = popStr(sp); }
};
template <>
struct Arg<const char*> : aText {
    const char* Get() const { return text.get(); }
};
template <>
struct Arg<char*> : aText {
    char* Get() const { return text.get(); }
};
template <>
struct Arg<const std::string&> : aText {
    std::string Get() const { return text.get(); }
};

// A text the member writes into, with a size the member is told it may write: the member gets
// a buffer of at least that size holding the script's text, so it never writes past what it
// was given, and what it writes goes with the buffer. Sizes are held to kMaxOutput.
struct anOutBuffer : aText {
    static constexpr uint32_t kMaxOutput = 65536;
    static uint32_t Room(int64_t size) {
        return uint32_t(std::clamp<int64_t>(size, 0, kMaxOutput));
    }
    char* Get(uint32_t room) {
        const size_t length = std::char_traits<char>::length(text.get());
        if (room > length) {
            std::unique_ptr<char[]> larger(new char[room]);
            std::char_traits<char>::copy(larger.get(), text.get(), length + 1);
            text = std::move(larger);
        }
        return text.get();
    }
};

template <Bound T>
struct Arg<T*> {
    static constexpr const char* kText = aClassName<T>::Get();
    anObject holder;
    T* object = nullptr;
    void Pop(aVar*& sp) { object = popObj<T>(sp, holder); }
    T* Get() const { return object; }
};

template <Bound T>
struct Arg<TPtr<T>> : Arg<T*> {
    TPtr<T> Get() const { return TPtr<T>(this->object); }
};
template <Bound T>
struct Arg<const TPtr<T>&> : Arg<TPtr<T>> {};

// A scalar the member writes through a reference: popping cleared the cell, so what the
// member leaves is written back into the popped cell's payload word.
template <typename P>
struct aWriteBack {
    static constexpr const char* kText = "#";
    aWriteBack() = default;
    aWriteBack(const aWriteBack&) = delete;
    aWriteBack& operator=(const aWriteBack&) = delete;
    ~aWriteBack() {
        if (cell) cell->val = uint32_t(int32_t(value));
    }
    void Pop(aVar*& sp) {
        cell = sp;
        value = static_cast<P>(popInt(sp));
    }
    P value{};
    aVar* cell = nullptr;
};
template <typename P>
requires std::is_integral_v<P>
struct Arg<P&> : aWriteBack<P> {
    P& Get() { return this->value; }
};
template <typename P>
requires std::is_integral_v<P>
struct Arg<P*> : aWriteBack<P> {
    P* Get() { return &this->value; }
};

// An enumeration the member writes through a reference: a local copy, not kept.
template <typename E>
    requires std::is_enum_v<E>
struct Arg<E&> {
    static constexpr const char* kText = "#";
    E value{};
    void Pop(aVar*& sp) { value = static_cast<E>(popInt(sp)); }
    E& Get() { return value; }
};

// A handle the member may rebind: one made from the popped object, dropped after the call.
template <Bound T>
struct Arg<TPtr<T>&> : Arg<T*> {
    TPtr<T> handle;
    void Pop(aVar*& sp) {
        Arg<T*>::Pop(sp);
        handle = TPtr<T>(this->object);
    }
    TPtr<T>& Get() { return handle; }
};

// A key kind where the member takes a char: the book modules pass kinds as texts, and the
// member gets the text's first character (NUL for an empty text). Rows name it in place of the
// member's first parameter (KindBinding below); a shim takes it as a parameter and hands it on
// as the char.
struct aKindText {
    char kind;
    operator char() const { return kind; }  // NOLINT: handed on where the member takes a char
};
template <>
struct Arg<aKindText> : aText {
    aKindText Get() const { return {text[0]}; }
};

// ---- results: what the member gives, pushed ----

template <typename R>
struct Ret;

template <>
struct Ret<void> {
    static constexpr const char* kText = "";
};

template <typename R>
requires(std::is_integral_v<R> && !std::is_same_v<R, bool>) || std::is_enum_v<R> struct Ret<R> {
    static constexpr const char* kText = "#";
    // Narrow types widen by their own sign (a char of 233 is -23); 32 bits pass unchanged.
    static void Push(aVar*& sp, R value) {
        if constexpr (std::is_enum_v<R>) {
            pushInt(sp, int32_t(value));
        } else if constexpr (sizeof(R) < 4) {
            pushInt(sp, int32_t(value));
        } else {
            pushInt(sp, int32_t(uint32_t(value)));
        }
    }
};

template <>
struct Ret<bool> {
    static constexpr const char* kText = "?";
    static void Push(aVar*& sp, bool value) { pushBool(sp, value); }
};

// A real result becomes an integer, truncated toward zero and held to the 32-bit range.
template <typename R>
requires std::is_floating_point_v<R>
struct Ret<R> {
    static constexpr const char* kText = "#";
    static void Push(aVar*& sp, R value) {
        const double v = std::trunc(double(value));
        int32_t n = 0;
        if (v >= 2147483647.0) {
            n = INT32_MAX;
        } else if (v <= -2147483648.0) {
            n = INT32_MIN;
        } else if (v == v) {
            n = int32_t(v);
        }
        pushInt(sp, n);
    }
};

// Texts are always pushed as a new copy: the cell frees what it holds.
template <>
struct Ret<std::string> {
    static constexpr const char* kText = "$";
    static void Push(aVar*& sp, const std::string& value) { pushStr(sp, value); }
};
template <>
struct Ret<const std::string&> : Ret<std::string> {};
template <>
struct Ret<const char*> {
    static constexpr const char* kText = "$";
    static void Push(aVar*& sp, const char* value) { pushStr(sp, value); }
};

template <Bound T>
struct Ret<T*> {
    static constexpr const char* kText = aClassName<T>::Get();
    static void Push(aVar*& sp, T* value) { pushObj(sp, value); }
};
template <Bound T>
struct Ret<TPtr<T>> {
    static constexpr const char* kText = aClassName<T>::Get();
    static void Push(aVar*& sp, const TPtr<T>& value) { pushObj(sp, value.Ptr()); }
};
// A text that may be absent: absent is pushed as a null text, which joins as the empty text
// but equals no text.
template <>
struct Ret<std::optional<std::string>> {
    static constexpr const char* kText = "$";
    static void Push(aVar*& sp, const std::optional<std::string>& value) {
        if (value) {
            pushStr(sp, *value);
        } else {
            push(sp, tStr, 0);
        }
    }
};

// A new array of text that may be null: null is pushed as a null text, as an absent
// std::optional<std::string> is.
template <>
struct Ret<std::unique_ptr<char[]>> {
    static constexpr const char* kText = "$";
    static void Push(aVar*& sp, const std::unique_ptr<char[]>& value) {
        if (value) {
            pushStr(sp, value.get());
        } else {
            push(sp, tStr, 0);
        }
    }
};

// A text made straight into the buffer of the cell that will hold it: a shim answers it where
// a text would be copied once for the answer and again for the cell.
class aNewText {
public:
    explicit aNewText(std::string_view text)
        : buffer_(aTextBuffer::Make(text.data(), text.size(), text.size())) {}
    aNewText(aNewText&& other) noexcept : buffer_(std::exchange(other.buffer_, nullptr)) {}
    aNewText(const aNewText&) = delete;
    aNewText& operator=(const aNewText&) = delete;
    aNewText& operator=(aNewText&&) = delete;
    ~aNewText() {
        if (buffer_) buffer_->Drop();
    }
    // The characters, which the caller's cell now holds.
    char* Release() { return std::exchange(buffer_, nullptr)->Chars(); }

private:
    aTextBuffer* buffer_;
};
template <>
struct Ret<aNewText> {
    static constexpr const char* kText = "$";
    static void Push(aVar*& sp, aNewText value) {
        push(sp, tStr, reinterpret_cast<uintptr_t>(value.Release()));
    }
};

// Result policies named in the tables: the member's result as a boolean, or not pushed.
struct AsBool {
    static constexpr const char* kText = "?";
    template <typename R>
    static void Push(aVar*& sp, const R& value) {
        pushBool(sp, value != R{});
    }
};
struct Dropped {
    static constexpr const char* kText = "";
};
// A real result as a real: a new heap double, which the cell takes over.
struct AsReal {
    static constexpr const char* kText = "%";
    static void Push(aVar*& sp, double value) { pushReal(sp, value); }
};
// The default: by the member's own result type.
struct AsDeclared {};

// A handle the object keeps: the cell takes a reference of its own.
template <Bound T>
struct Ret<const TPtr<T>&> : Ret<TPtr<T>> {};

// ---- signatures ----

template <typename... A>
struct aTypes {};

template <typename F>
struct aSig;
template <typename R, typename C, typename... A>
struct aSig<R (C::*)(A...)> {
    using Result = R;
    using Params = aTypes<A...>;
    static constexpr bool kMember = true;
};
template <typename R, typename C, typename... A>
struct aSig<R (C::*)(A...) const> : aSig<R (C::*)(A...)> {};
template <typename R, typename C, typename... A>
struct aSig<R (C::*)(A...) noexcept> : aSig<R (C::*)(A...)> {};
template <typename R, typename C, typename... A>
struct aSig<R (C::*)(A...) const noexcept> : aSig<R (C::*)(A...)> {};
template <typename R, typename... A>
struct aSig<R (*)(A...)> {
    using Result = R;
    using Params = aTypes<A...>;
    static constexpr bool kMember = false;
};
template <typename R, typename... A>
struct aSig<R (*)(A...) noexcept> : aSig<R (*)(A...)> {};

template <typename Out, typename R>
using OutOf = std::conditional_t<std::is_same_v<Out, AsDeclared>, Ret<R>, Out>;

// Parameter type texts, one per parameter and a null after the last.
template <typename... A>
struct [[gnu::visibility("hidden")]] aParamTexts {
    static constexpr const char* kTexts[] = {Arg<A>::kText..., nullptr};
};
template <typename... A>
constexpr const char* const* ParamTexts(aTypes<A...>) {
    return aParamTexts<A...>::kTexts;
}
template <typename... A>
constexpr uint8_t ParamCount(aTypes<A...>) {
    return uint8_t(sizeof...(A));
}

// ---- adapters ----

// Calls M on the popped arguments (and receiver of class T when withReceiver), pushing what Out
// says. A static function bound as an instance method still takes its receiver.
template <typename T, auto M, typename Out, bool withReceiver, typename... A, size_t... I>
int32_t Invoke(aVar*& sp, aTypes<A...>, std::index_sequence<I...>) {
    using S = aSig<decltype(M)>;
    using R = typename S::Result;
    using Push = OutOf<Out, R>;
    constexpr size_t n = sizeof...(A);
    std::tuple<Arg<A>...> args;
    (std::get<n - 1 - I>(args).Pop(sp), ...);
    // Declared after the arguments: the receiver's reference goes first.
    anObject self;
    T* p = nullptr;
    if constexpr (withReceiver) {
        if (const int32_t answer = popReceiver<T>(sp, self, p)) return answer;
    }
    constexpr bool pushes = !std::is_void_v<R> && !std::is_same_v<Push, Dropped>;
    const auto call = [&]() -> decltype(auto) {
        if constexpr (S::kMember) {
            return (p->*M)(std::get<I>(args).Get()...);
        } else {
            return M(std::get<I>(args).Get()...);
        }
    };
    if constexpr (pushes) {
        Push::Push(sp, call());
    } else {
        call();
    }
    return 0;
}

template <typename T, auto M, typename Out, bool withReceiver>
int32_t Binding(aVar*& sp) {
    using P = typename aSig<decltype(M)>::Params;
    return Invoke<T, M, Out, withReceiver>(sp, P{}, std::make_index_sequence<ParamCount(P{})>{});
}

// A class with an allocator of its own (references, hits and DOM nodes carved from arenas)
// has no no-throw form of it.
template <typename T, typename... P>
T* MakeNew(P&&... arguments) {
    if constexpr (requires { T::operator new(sizeof(T)); }) {
        return new T(std::forward<P>(arguments)...);
    } else {
        return new (std::nothrow) T(std::forward<P>(arguments)...);
    }
}

template <typename T, typename... A, size_t... I>
int32_t Construct(aVar*& sp, std::index_sequence<I...>) {
    constexpr size_t n = sizeof...(A);
    std::tuple<Arg<A>...> args;
    (std::get<n - 1 - I>(args).Pop(sp), ...);
    pushObj(sp, MakeNew<T>(std::get<I>(args).Get()...));
    return 0;
}
template <typename T, typename... A>
int32_t Constructor(aVar*& sp) {
    return Construct<T, A...>(sp, std::index_sequence_for<A...>{});
}

// ---- shims: the one form of a row that checks or fits before its member runs ----

// A member that a script's values or its object's state would make fail an assertion, or that
// takes values other than a script gives, is bound through a shim: a plain function
// F(receiver&, parameters...) that checks, fits and calls the member, and gives what the script
// gets. A refusal answers the member's failure value (false, 0, an empty text, nil; nothing for
// a procedure) and, where an error code says why, leaves it in the receiver; the member does not
// run. A constructor's shim takes the parameters alone and gives the new object (MakeNew), or
// nil. The parameters are bound as a member's are, so a shim takes the member's own parameter
// types; it moves a handle it takes by value on to the member, and then costs no more than the
// member's own row. The receiver is popped and checked as for a member.
template <typename F>
struct aShimSig;
template <typename R, typename C, typename... A>
struct aShimSig<R (*)(C&, A...)> {
    using Result = R;
    using Params = aTypes<A...>;
};

template <typename T, auto F, typename Out, typename... A, size_t... I>
int32_t InvokeShim(aVar*& sp, aTypes<A...>, std::index_sequence<I...>) {
    using R = typename aShimSig<decltype(F)>::Result;
    using Push = OutOf<Out, R>;
    constexpr size_t n = sizeof...(A);
    std::tuple<Arg<A>...> args;
    (std::get<n - 1 - I>(args).Pop(sp), ...);
    anObject self;
    T* p = nullptr;
    if (const int32_t answer = popReceiver<T>(sp, self, p)) return answer;
    if constexpr (std::is_void_v<R> || std::is_same_v<Push, Dropped>) {
        F(*p, std::get<I>(args).Get()...);
    } else {
        Push::Push(sp, F(*p, std::get<I>(args).Get()...));
    }
    return 0;
}

template <typename T, auto F, typename Out>
int32_t ShimBinding(aVar*& sp) {
    using P = typename aShimSig<decltype(F)>::Params;
    return InvokeShim<T, F, Out>(sp, P{}, std::make_index_sequence<ParamCount(P{})>{});
}

// The module's type check: nil, or an object of the class or one derived from it.
template <typename T>
bool TypeCheck(aVar* cell) {
    if (!cell->HoldsAtom()) return !cell->val;
    CAtom* object = reinterpret_cast<CAtom*>(cell->val);
    return !object || asClass<T>(object);
}

// Members whose first parameter is a key kind, with the kind taken from a text (aKindText).
template <typename Params>
struct aKindFirst;
template <typename... A>
struct aKindFirst<aTypes<char, A...>> {
    using Params = aTypes<aKindText, A...>;
};
template <typename T, auto M, typename Out>
int32_t KindBinding(aVar*& sp) {
    using P = typename aKindFirst<typename aSig<decltype(M)>::Params>::Params;
    return Invoke<T, M, Out, true>(sp, P{}, std::make_index_sequence<ParamCount(P{})>{});
}

}  // namespace binding
