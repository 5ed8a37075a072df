// COMPILES(Class, call): whether obj.call compiles for an object of the class, as a constant,
// so that a test can state that a call is refused at compile time:
//
//   static_assert(!COMPILES(CStrList, StrItem(false)));
//
// (A requires-expression must depend on a template parameter to answer false rather than fail.)
#pragma once

#define COMPILES(Class, call)                   \
    []<class T = Class>() {                     \
        return requires(T & obj) { obj.call; }; \
    }                                           \
    ()
