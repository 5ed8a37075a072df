// The rows of a module's table, made from the members they bind (internal to the bindings):
//
//   using B = Bind<CTime>;
//   const aSlot kSlots[] = {B::Static<&CTime::TimeBase>("TimeBase"), B::New<>(),
//                           B::Fn<&CTime::Seconds>("Seconds"), ...};
//   const aTable kTimeTable = B::Table(kSlots);
//
// Fn pushes the member's result converted by its type (or by a policy of binding.h), Proc
// drops it, Static calls without a receiver and New constructs. A row that must check what the
// script gives, or the object's state, before its member runs (or fit the script's values to
// the member) binds a shim (binding.h) in the member's place: Via a function of the receiver,
// Make one that constructs.
//
//   // A closed file would stop the process at the file's assertions: fileOpened refuses it,
//   // leaving errNotOpen in the file.
//   uint32_t fileSize(CFile& file) { return fileOpened(file) ? file.Size() : 0; }
//   CFile* newFileCopy(TPtr<CFile> other) {
//       return other ? MakeNew<CFile>(std::move(other)) : nullptr;
//   }
//   ... BFile::Via<&fileSize>("Size"), BFile::Make<&newFileCopy>(), ...
//
// Own takes a hand-written binding for what neither a member nor a shim can be bound as.
#pragma once
#include <cstddef>

#include "language/bindings/binding.h"
#include "language/runtime/registry.h"

namespace binding {

template <typename... A>
struct aRowTexts {
    static constexpr const char* kTexts[] = {A::kText..., nullptr};
};

// One member of an overload set, by its signature: Pick<int32_t() const>(&CPoint::GetX).
template <typename Sig, typename C>
constexpr Sig C::*Pick(Sig C::*member) {
    return member;
}
template <typename Sig>
constexpr Sig* Pick(Sig* function) {
    return function;
}

template <typename T>
struct Bind {
    template <auto M, typename Out = AsDeclared>
    static constexpr aSlot Fn(const char* name) {
        using S = aSig<decltype(M)>;
        using P = typename S::Params;
        return {Binding<T, M, Out, true>,
                name,
                ParamTexts(P{}),
                ParamCount(P{}),
                OutOf<Out, typename S::Result>::kText,
                false};
    }
    template <auto M>
    static constexpr aSlot Proc(const char* name) {
        return Fn<M, Dropped>(name);
    }
    // A member whose first parameter is a key kind, passed by scripts as a text (aKindText).
    template <auto M, typename Out = AsDeclared>
    static constexpr aSlot KindFn(const char* name) {
        using S = aSig<decltype(M)>;
        using P = typename aKindFirst<typename S::Params>::Params;
        return {KindBinding<T, M, Out>,
                name,
                ParamTexts(P{}),
                ParamCount(P{}),
                OutOf<Out, typename S::Result>::kText,
                false};
    }
    template <auto F, typename Out = AsDeclared>
    static constexpr aSlot Static(const char* name) {
        using S = aSig<decltype(F)>;
        using P = typename S::Params;
        return {Binding<T, F, Out, false>,
                name,
                ParamTexts(P{}),
                ParamCount(P{}),
                OutOf<Out, typename S::Result>::kText,
                true};
    }
    template <typename... A>
    static constexpr aSlot New() {
        return {Constructor<T, A...>,  aClassName<T>::Get(), aParamTexts<A...>::kTexts,
                uint8_t(sizeof...(A)), aClassName<T>::Get(), false};
    }
    // A shim in place of the member (binding.h): F(T&, parameters...).
    template <auto F, typename Out = AsDeclared>
    static constexpr aSlot Via(const char* name) {
        using S = aShimSig<decltype(F)>;
        using P = typename S::Params;
        return {ShimBinding<T, F, Out>,
                name,
                ParamTexts(P{}),
                ParamCount(P{}),
                OutOf<Out, typename S::Result>::kText,
                false};
    }
    // A constructor made by a shim that checks or fits its arguments first: F(parameters...)
    // gives the new object, or nil.
    template <auto F>
    static constexpr aSlot Make() {
        using P = typename aSig<decltype(F)>::Params;
        return {Binding<T, F, AsDeclared, false>,
                aClassName<T>::Get(),
                ParamTexts(P{}),
                ParamCount(P{}),
                aClassName<T>::Get(),
                false};
    }
    // A hand-written binding: Args are the Arg<> or policy types whose texts name the
    // parameters, Out the result's.
    template <typename Out, typename... Args>
    static constexpr aSlot Own(aNative native, const char* name) {
        return {native,     name, aRowTexts<Args...>::kTexts, uint8_t(sizeof...(Args)),
                Out::kText, false};
    }
    // The three identity procedures every module has, in their order.
    static constexpr aSlot Ima() { return Fn<&T::Ima>("Ima"); }
    static constexpr aSlot IAm() { return Fn<&T::IAm>("IAm"); }
    static constexpr aSlot Isa() { return Fn<&T::Isa>("Isa"); }

    template <size_t N>
    static constexpr aTable Table(const aSlot (&slots)[N]) {
        return {aClassName<T>::Get(), anAncestry<T>::kNames.data(), TypeCheck<T>, slots,
                int16_t(N)};
    }
};

}  // namespace binding
