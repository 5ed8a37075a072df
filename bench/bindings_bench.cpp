// The native-call path of the script interpreter: 10 million calls of a one-line member
// (CAtom's Id) through its binding, 1 million constructions of a CAtom, each releasing the one
// before, and 1 million calls of a text getter of the system object (the global System's
// BookName, a new copy each time); beside Lua 5.4, embedded, making as many calls of a C
// function that this program registers: one that returns an integer, one that makes a full
// userdata with a __gc metamethod (a heap object with a finaliser, as a constructed and
// released CAtom is), and one that returns a new string (longer than Lua interns, so that each
// call makes one, as the getter does). The empty loops are measured alone on both sides, so
// that the cost of a call is given net of the loop around it. Both sides run in this process
// and are timed by its CPU clock.
//
// The same for a window-library class: 10 million calls of a rectangle's Wide and 1 million
// rectangles made and released, beside the same native C++ loop over the class and beside
// Lua's calls of the same C functions.
//
// And a script class's method: 1 million calls of a method of a script object (a class written
// in the script language, deriving from CAtom) that adds one to its argument, beside Lua
// calling a method of a table through its metatable's __index.
#include <benchmark/benchmark.h>

#include <lua.hpp>

#include <cstdio>
#include <string>

#include "bench/ratio.h"
#include "bench/scriptbench.h"
#include "window/system/events/system.h"
#include "window/system/graphics/rect.h"

namespace {

constexpr double kCalls = 1e7;
constexpr double kNews = 1e6;
constexpr double kTexts = 1e6;
constexpr double kMethods = 1e6;

// The text both getters give: 48 bytes, past the 40 up to which Lua keeps one copy of a string.
constexpr const char* kBookName = "/books/library/shelf-seven/the-book-of-names.tov";

// The script class whose method is called.
const char* const kShapeSource =
    "module Shape is CAtom\n"
    "proc Grow#(n#)\n"
    "  return n + 1\n"
    "endproc\n"
    "endmodule\n";

// The loop bodies are kept alike on both sides: a counter, a compare and an assignment.
const char* const kZintraSource =
    "module Bench\n"
    "glb System : CSystem\n"

    "proc empty?\n"
    "  var i# := 0\n"
    "  while i < 10000000 do\n"
    "    i := i + 1\n"
    "  endwhile\n"
    "  return true\n"
    "endproc\n"
    "proc calls?\n"
    "  var a : CAtom := CAtom()\n"
    "  var n# := 0\n"
    "  var i# := 0\n"
    "  while i < 10000000 do\n"
    "    n := a.Id\n"
    "    i := i + 1\n"
    "  endwhile\n"
    "  return true\n"
    "endproc\n"
    "proc news?\n"
    "  var a : CAtom := CAtom()\n"
    "  var i# := 0\n"
    "  while i < 1000000 do\n"
    "    a := CAtom()\n"
    "    i := i + 1\n"
    "  endwhile\n"
    "  return true\n"
    "endproc\n"
    "proc rectCalls?\n"
    "  var r : CRect := CRect(1, 2, 3, 4)\n"
    "  var n# := 0\n"
    "  var i# := 0\n"
    "  while i < 10000000 do\n"
    "    n := r.Wide\n"
    "    i := i + 1\n"
    "  endwhile\n"
    "  return true\n"
    "endproc\n"
    "proc rectNews?\n"
    "  var r : CRect := CRect()\n"
    "  var i# := 0\n"
    "  while i < 1000000 do\n"
    "    r := CRect(1, 2, 3, 4)\n"
    "    i := i + 1\n"
    "  endwhile\n"
    "  return true\n"
    "endproc\n"
    "proc texts?\n"
    "  var sys : CSystem := System\n"
    "  var s$ := ''\n"
    "  var i# := 0\n"
    "  while i < 1000000 do\n"
    "    s := sys.BookName\n"
    "    i := i + 1\n"
    "  endwhile\n"
    "  return true\n"
    "endproc\n"
    "proc methods?\n"
    "  var shape : Shape\n"
    "  var n# := 0\n"
    "  var i# := 0\n"
    "  while i < 1000000 do\n"
    "    n := shape.Grow(n)\n"
    "    i := i + 1\n"
    "  endwhile\n"

    "  return true\n"
    "endproc\n"
    "endmodule\n";

// The last collection runs inside the measured call, so that every finaliser is counted.
const char* const kLuaSource =
    "function empty()\n"
    "  local i = 0\n"
    "  while i < 10000000 do i = i + 1 end\n"
    "end\n"
    "function calls()\n"
    "  local n = 0\n"
    "  local i = 0\n"
    "  while i < 10000000 do n = id() i = i + 1 end\n"
    "  return n\n"
    "end\n"
    "function news()\n"
    "  local a = new()\n"
    "  local i = 0\n"
    "  while i < 1000000 do a = new() i = i + 1 end\n"
    "  a = nil\n"
    "  collectgarbage()\n"
    "end\n"
    "function texts()\n"
    "  local name = name\n"
    "  local s = ''\n"
    "  local i = 0\n"
    "  while i < 1000000 do s = name() i = i + 1 end\n"
    "  return s\n"
    "end\n"
    "local Shape = {}\n"
    "Shape.__index = Shape\n"
    "function Shape:grow(n) return n + 1 end\n"
    "function methods()\n"
    "  local shape = setmetatable({}, Shape)\n"
    "  local n = 0\n"
    "  local i = 0\n"
    "  while i < 1000000 do n = shape:grow(n) i = i + 1 end\n"
    "  return n\n"
    "end\n";

// The system object as the modes register it, under the global System, with a book name; the
// global and the load of its module that registering took go with it.
struct aSystemGlobal {
    explicit aSystemGlobal(CZintrel& z) : runtime(z) {
        CSystem* system = CSystem::GetInstance();
        system->BookName(kBookName);
        registered = runtime.SetGlobal("System", "CSystem", reinterpret_cast<uintptr_t>(system));
    }
    ~aSystemGlobal() {
        if (!registered) return;
        runtime.ReleaseGlb("System");
        runtime.Unload("CSystem");
    }
    aSystemGlobal(const aSystemGlobal&) = delete;
    aSystemGlobal& operator=(const aSystemGlobal&) = delete;
    CZintrel& runtime;
    bool registered = false;
};

aScriptBench& zintra() {
    static aScriptBench z(kZintraSource, {{"Shape", kShapeSource}});
    static const aSystemGlobal system(*z.runtime);
    z.loaded = z.loaded && system.registered;
    return z;
}

void Zintra(benchmark::State& state, const char* proc) { zintra().Run(state, proc); }

// ---- Lua ----

struct aUserData {
    lua_Integer id;
};

int luaId(lua_State* L) {
    lua_pushinteger(L, 42);
    return 1;
}

int luaCollect(lua_State* L) {
    auto* data = static_cast<aUserData*>(lua_touserdata(L, 1));
    benchmark::DoNotOptimize(data->id);
    return 0;
}

int luaName(lua_State* L) {
    lua_pushstring(L, kBookName);
    return 1;
}

int luaNew(lua_State* L) {
    auto* data = static_cast<aUserData*>(lua_newuserdatauv(L, sizeof(aUserData), 0));
    data->id = 1;
    luaL_setmetatable(L, "Bench.Object");
    return 1;
}

struct aLua {
    aLua() : L(luaL_newstate()) {
        luaL_openlibs(L);
        luaL_newmetatable(L, "Bench.Object");
        lua_pushcfunction(L, luaCollect);
        lua_setfield(L, -2, "__gc");
        lua_pop(L, 1);
        lua_register(L, "id", luaId);
        lua_register(L, "new", luaNew);
        lua_register(L, "name", luaName);
        loaded = luaL_dostring(L, kLuaSource) == LUA_OK;
    }
    ~aLua() { lua_close(L); }
    aLua(const aLua&) = delete;
    aLua& operator=(const aLua&) = delete;
    lua_State* L;
    bool loaded = false;
};

aLua& lua() {
    static aLua l;
    return l;
}

void Lua(benchmark::State& state, const char* function) {
    aLua& l = lua();
    if (!l.loaded) {
        state.SkipWithError("the chunk did not load");
        return;
    }
    for (auto _ : state) {
        lua_getglobal(l.L, function);
        if (lua_pcall(l.L, 0, 0, 0) != LUA_OK) {
            state.SkipWithError(lua_tostring(l.L, -1));
            lua_pop(l.L, 1);
        }
    }
}

// ---- the same in C++ ----

void NativeRectCalls(benchmark::State& state, const char*) {
    for (auto _ : state) {
        TPtr<CRect> r = new CRect(1, 2, 3, 4);
        int32_t n = 0;
        for (int32_t i = 0; i < int32_t(kCalls); ++i) {
            benchmark::DoNotOptimize(r);
            n = r->Wide();
            benchmark::DoNotOptimize(n);
        }
    }
}

void NativeRectNews(benchmark::State& state, const char*) {
    for (auto _ : state) {
        TPtr<CRect> r = new CRect;
        for (int32_t i = 0; i < int32_t(kNews); ++i) {
            r = new CRect(1, 2, 3, 4);
            benchmark::DoNotOptimize(r);
        }
    }
}

// ---- the report ----

constexpr int64_t kIterations = 5;

// After the usual report: nanoseconds per iteration of each loop, per call net of the empty
// loop, and the ratio of the net figures (CPU time; with repetitions, their medians).
class aCallReporter : public bench::FigureReporter {
public:
    void Finalize() override {
        ConsoleReporter::Finalize();
        const double zintraLoop = perIteration("ZintraLoop", kCalls);
        const double luaLoop = perIteration("LuaLoop", kCalls);
        std::printf("\n%-14s %14s %14s %14s %14s %8s\n", "ns per", "zintra", "zintra net", "lua",
                    "lua net", "ratio");
        std::printf("%-14s %14.2f %14s %14.2f %14s %8s\n", "loop turn", zintraLoop, "", luaLoop, "",
                    "");
        line("member call", perIteration("ZintraCalls", kCalls), zintraLoop,
             perIteration("LuaCalls", kCalls), luaLoop);
        line("construction", perIteration("ZintraNews", kNews), zintraLoop,
             perIteration("LuaNews", kNews), luaLoop);
        line("text getter", perIteration("ZintraTexts", kTexts), zintraLoop,
             perIteration("LuaTexts", kTexts), luaLoop);
        line("script method", perIteration("ZintraMethods", kMethods), zintraLoop,
             perIteration("LuaMethods", kMethods), luaLoop);
        line("rect Wide", perIteration("ZintraRectCalls", kCalls), zintraLoop,
             perIteration("LuaCalls", kCalls), luaLoop);
        line("rect new", perIteration("ZintraRectNews", kNews), zintraLoop,
             perIteration("LuaNews", kNews), luaLoop);
        // The native loops, whole: their loop turns are a few cycles.
        std::printf("%-14s %14.2f\n", "C++ rect Wide", perIteration("NativeRectCalls", kCalls));
        std::printf("%-14s %14.2f\n", "C++ rect new", perIteration("NativeRectNews", kNews));
    }

private:
    double perIteration(const std::string& name, double count) const {
        double seconds = 0;
        if (!Seconds(name + "/iterations:" + std::to_string(kIterations), seconds)) return 0.0;
        return seconds * 1e9 / count;
    }
    static void line(const char* what, double zintra, double zintraLoop, double lua,
                     double luaLoop) {
        const double zintraNet = zintra - zintraLoop;
        const double luaNet = lua - luaLoop;
        std::printf("%-14s %14.2f %14.2f %14.2f %14.2f %8.2f\n", what, zintra, zintraNet, lua,
                    luaNet, luaNet > 0 ? zintraNet / luaNet : 0.0);
    }
};

void Register(const char* name, void (*run)(benchmark::State&, const char*), const char* what) {
    benchmark::RegisterBenchmark(name, run, what)
        ->Unit(benchmark::kMillisecond)
        ->Iterations(kIterations);
}

}  // namespace

int main(int argc, char** argv) {
    Register("ZintraLoop", Zintra, "empty");
    Register("LuaLoop", Lua, "empty");
    Register("ZintraCalls", Zintra, "calls");
    Register("LuaCalls", Lua, "calls");
    Register("ZintraNews", Zintra, "news");
    Register("LuaNews", Lua, "news");
    Register("ZintraTexts", Zintra, "texts");
    Register("LuaTexts", Lua, "texts");
    Register("ZintraMethods", Zintra, "methods");
    Register("LuaMethods", Lua, "methods");
    Register("ZintraRectCalls", Zintra, "rectCalls");
    Register("ZintraRectNews", Zintra, "rectNews");
    Register("NativeRectCalls", NativeRectCalls, "");
    Register("NativeRectNews", NativeRectNews, "");
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    aCallReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
