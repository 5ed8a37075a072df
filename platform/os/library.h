// The one place where the program opens a shared library by name. The libraries that only some
// modes use (the display, drawing, image, sound and database libraries) are not linked: each is
// opened on the first call into it, so that a mode maps only the libraries it uses (Compile and
// Run mode start without the fifty shared objects those would bring). The program names each by
// the runtime name of its Debian package ("libcairo.so.2").
//
// A library is described by a table of the functions the program calls, one slot each, typed
// from the library's own header:
//
//   struct PngLibrary {
//       static constexpr const char* kName = "libpng16.so.16";
//   #define TL_PNG_FUNCTIONS(F) F(png_create_read_struct) F(png_destroy_read_struct)
//       TL_PNG_FUNCTIONS(TL_LIBRARY_SLOT)
//       bool Bind(const os::Library& library) { return true TL_PNG_FUNCTIONS(TL_LIBRARY_BIND); }
//   };
//   #define TL_PNG_CALL(name) TL_LIBRARY_CALL(PngLibrary, name)
//   TL_PNG_FUNCTIONS(TL_PNG_CALL)
//
// The last line gives, in the namespace it stands in, a callable of each function's own name, so
// that code there calls `png_create_read_struct(...)` as before. The table is made on the first
// call, once, safely from any thread, and kept to the end of the process (the library's objects
// live as long). A library that is missing, or lacks one of the functions, is not used at all:
// a feature that can do without it asks `os::LibraryTable<PngLibrary>()` first and fails as it
// does without the device or with a bad file; a call made regardless ends the process with the
// library's name, as the dynamic loader ends a program whose library is missing.
#pragma once

namespace os {

// A library opened by name.
class Library {
public:
    explicit Library(const char* name);

    bool Loaded() const { return handle_ != nullptr; }

    // Points the slot at the library's function of that name; false when there is none.
    template <typename F>
    bool Bind(const char* name, F*& slot) const {
        slot = reinterpret_cast<F*>(find(name));
        return slot != nullptr;
    }

private:
    void* find(const char* name) const;

    // Never closed: the library's objects and static data outlive any owner.
    void* handle_;
};

// Whether the library is mapped already (by an earlier call into it, or as another library's
// dependency), without loading it: a mapped object whose file has that name.
bool LibraryMapped(const char* name);

// Writes why the library cannot be used to stderr and ends the process with the dynamic
// loader's code, 127.
[[noreturn]] void LibraryMissing(const char* name);

// The table, made on the first call; null when the library or one of its functions is missing.
// A table holds only function pointers: nothing of it is destroyed at exit, so a call from a
// late destructor still finds it.
template <typename Table>
const Table* LibraryTable() {
    struct Made {
        Table table{};
        bool loaded = false;
    };
    static const Made made = [] {
        Made m;
        const Library library(Table::kName);
        m.loaded = library.Loaded() && m.table.Bind(library);
        return m;
    }();
    return made.loaded ? &made.table : nullptr;
}

// The table for a call that cannot do without it.
template <typename Table>
const Table& RequiredTable() {
    const Table* table = LibraryTable<Table>();
    if (!table) LibraryMissing(Table::kName);
    return *table;
}

// A function of a table under its own name, with the function's own parameters (so that
// arguments convert as in a direct call). Functions with a variable argument list have none.
template <typename Table, auto Slot>
struct LibraryCall;

// C libraries' headers declare many functions noexcept when read as C++.
template <typename Table, typename R, typename... A, bool N, R (*Table::*Slot)(A...) noexcept(N)>
struct LibraryCall<Table, Slot> {
    R operator()(A... arguments) const { return (RequiredTable<Table>().*Slot)(arguments...); }
};

}  // namespace os

// A table's slot for a function, typed from the library's header.
#define TL_LIBRARY_SLOT(name) decltype(&::name) name = nullptr;
// Points a slot at the library's function; the table's Bind answers whether every one was found.
#define TL_LIBRARY_BIND(name) &&library.Bind(#name, name)
// The callable of a table's function under the function's own name.
#define TL_LIBRARY_CALL(table, name) inline constexpr os::LibraryCall<table, &table::name> name{};
