// The built program in a folder tree of its own, as a user would have it: <tree>/exe holds the
// program (a hard link to the built file, else a copy: the program finds its folder through its
// own file, which a symbolic link would lead back to the build), a copy of the build's language
// folder (kivs) and an empty cache folder; <tree>/work is the current directory it starts in.
// TL_TOLVANE and TL_KIVS name the build's program and language folder.
#pragma once
#include <filesystem>
#include <string>

#include "tests/support/scratch.h"

namespace tltest {

class ProgramTree {
public:
    explicit ProgramTree(ScratchPlace place = ScratchPlace::temporary) : dir(place) {
        namespace fs = std::filesystem;
        fs::create_directories(exe + "/cache");
        fs::create_directories(work);
        std::error_code linked;
        fs::create_hard_link(TL_TOLVANE, program, linked);
        if (linked) fs::copy_file(TL_TOLVANE, program);
        fs::copy(TL_KIVS, kivs);
    }

    bool Exists(const std::string& path) const { return std::filesystem::exists(path); }

    ScratchDir dir;
    const std::string exe = dir / "exe";
    const std::string program = exe + "/tolvane";
    const std::string kivs = exe + "/kivs";
    const std::string cache = exe + "/cache";
    const std::string work = dir / "work";
    const std::string errors = dir / "stderr.txt";
    const std::string output = dir / "stdout.txt";
};

}  // namespace tltest
