// The shared objects each mode maps, from the dynamic loader's account: the modes that never
// show, draw, read an image, play a sound or reach a database start without those libraries,
// which are opened on their first use.
#include <set>
#include <string>
#include <vector>

#include "tests/app/apptest.h"
#include "tests/support/scratch.h"

namespace {

using apptest::LoadedObjects;
using apptest::LoaderAccount;
using apptest::Program;
using apptest::ProgramTree;

// The display, drawing, image, sound and database libraries.
const char* const kOnFirstUse[] = {
    "libX11.so.6",        "libXext.so.6",     "libcairo.so.2",     "libpixman-1.so.0",
    "libfontconfig.so.1", "libfreetype.so.6", "libfreeimage.so.3", "libsndfile.so.1",
    "libasound.so.2",     "libodbc.so.2",
};

TEST(ModeLibraries, CompileAndRunMapNoneOfTheLibrariesOpenedOnFirstUse) {
    const struct {
        const char* name;
        std::vector<std::string> arguments;
    } cases[] = {
        {"Compile mode over an empty module", {"Compile=1"}},
        {"Run mode over a module that ends the loop", {"Run=quit"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ProgramTree tree;
        tltest::WriteText(tree.work + "/tolvane.kpf",
                          "<preferences><comm><listen><active>no</active></listen></comm>"
                          "</preferences>\n");
        tltest::WriteText(tree.kivs + "/index.kiv", "module index\nendmodule\n");
        tltest::WriteText(tree.kivs + "/quit.kiv", "module quit\nCEvent:Quit\nendmodule\n");
        Program program(tree, c.arguments,
                        {"TOLVANE_HEADLESS=1", "LD_DEBUG=files", LoaderAccount(tree.dir.Path())});
        ASSERT_EQ(program.Wait(), 0) << program.Errors();
        const std::set<std::string> mapped = LoadedObjects(tree.dir.Path());
        for (const char* ours : {"libtamsel.so", "libwendra.so", "libzintra.so"})
            EXPECT_EQ(mapped.count(ours), 1u) << ours;
        for (const char* library : kOnFirstUse) EXPECT_EQ(mapped.count(library), 0u) << library;
    }
}

}  // namespace
