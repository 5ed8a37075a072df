// PathWatch: whether anything that a stat of some paths would show may have changed, for the
// price of one system call however many paths it covers, from the kernel's change notices
// (inotify). StatMemo keeps stat answers while the watch says nothing changed, so that a cache
// checked against the file system on every use (the script loader's) stops paying a path walk
// per check.
//
// The rule: after a path is covered, every change to what its stat shows (its write time,
// size, kind, which file the name leads to, whether it exists) moves the moment on before the
// call that made the change returns. Reads are not watched: a creation time that stands for the
// last status change (where the file system keeps no birth time) may lag a change of the access
// time alone. A path the watch cannot promise that for (relative, through a
// symbolic link or "..", on a file system whose changes may come from elsewhere, or with no
// watch left) is refused, and its stat must then be made each time. A moment may also move
// for changes that alter nothing covered: that costs only fresh stats.
#pragma once
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <unordered_set>

#include "platform/os/fileops.h"

namespace os {

class PathWatch {
public:
    // Usable() is false when the system gives no change notices (no instance left).
    PathWatch();
    ~PathWatch();
    PathWatch(const PathWatch&) = delete;
    PathWatch& operator=(const PathWatch&) = delete;

    bool Usable() const { return fd_ >= 0; }
    // A number that differs from every earlier one once a change came since it was read. Safe
    // from any thread; one system call unless a change came.
    uint64_t Moment();
    // Watches what the stat of the absolute path depends on: the file or folder, the folder
    // holding it (or, for a path that is not there, the nearest folder that is) and every
    // folder above. False when the path is refused (see above). Safe from any thread.
    bool Cover(const std::string& path);

private:
    // Takes in the notices that came: the moment moves on first, so that a thread that finds
    // nothing left to read sees the new moment. A notice that a name on the way to a covered
    // path now leads elsewhere (or that the kernel dropped a watch, or lost notices) uncovers
    // every path, to be watched again as it now stands.
    void drain();
    // The name in the folder of that watch is a covered path or a folder above one; true also
    // for a watch or name it cannot tell.
    bool leadsToCovered(int wd, const char* name) const;
    bool watch(const std::string& path, uint32_t mask);
    // Watches a folder for what happens to it from above; false (errno set) for a name that is
    // no folder, or a link.
    bool probe(const std::string& folder);

    int fd_ = -1;
    std::atomic<uint64_t> moment_{1};
    // Held while notices are read and while paths are covered.
    std::mutex lock_;
    // The covered paths, written from the root without "//" or a final "/".
    std::unordered_set<std::string> covered_;
    // The folders watched for their names, by watch.
    std::unordered_map<int, std::string> folders_;
};

// GetFileInfo answers, kept while the watch's moment stands. One thread uses a memo.
class StatMemo {
public:
    // Without a watch (or with an unusable one) every Info is a stat, but within a pass.
    void Watch(std::shared_ptr<PathWatch> watch);
    // Takes the watch's moment, forgetting every answer when it moved: the answers Info gives
    // after it show the files as they stood at this call or later.
    void Refresh();
    // As GetFileInfo.
    bool Info(const std::string& path, FileInfo& info, int32_t& error);

    // While one lives, each path is stated once, watched or not: the checks of one piece of
    // work (the look-ups of one module) see each file as it stood at their first look at it.
    class Pass {
    public:
        explicit Pass(StatMemo& memo) : memo_(memo) { ++memo_.passes_; }
        ~Pass() {
            if (--memo_.passes_ == 0) memo_.held_.clear();
        }
        Pass(const Pass&) = delete;
        Pass& operator=(const Pass&) = delete;

    private:
        StatMemo& memo_;
    };

private:
    struct anAnswer {
        bool found = false;
        FileInfo info;
        int32_t error = 0;
    };
    // A stat, kept while the watch's moment stands when the watch covers the path.
    anAnswer watched(const std::string& path);

    std::shared_ptr<PathWatch> watch_;
    uint64_t moment_ = 0;
    std::unordered_map<std::string, anAnswer> answers_;
    // The answers of the passes under way.
    int32_t passes_ = 0;
    std::unordered_map<std::string, anAnswer> held_;
};

}  // namespace os
