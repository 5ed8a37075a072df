#include "platform/os/pathwatch.h"

#include <sys/inotify.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <vector>

#include "platform/os/syscalls.h"

namespace os {

namespace {

// A folder above the covered path: it may be renamed, removed or made unreadable.
constexpr uint32_t kAbove = IN_ATTRIB | IN_MOVE_SELF | IN_DELETE_SELF;
// The folder that holds the path (or would): names come and go in it too, and its write time
// may be set (which the kernel tells as a modification, not as a change of attributes).
constexpr uint32_t kHolder =
    kAbove | IN_MODIFY | IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO;
// The file itself, watched by its inode: a write through another of its names shows here too.
constexpr uint32_t kFile = IN_ATTRIB | IN_MODIFY | IN_MOVE_SELF | IN_DELETE_SELF;
// Notices after which a name in the folder may lead to another file than before.
constexpr uint32_t kNamed = IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO;
// Notices after which any covered name may: a watched folder or file moved or gone, a watch
// dropped by the kernel, notices lost.
constexpr uint32_t kMoved = IN_MOVE_SELF | IN_DELETE_SELF | IN_IGNORED | IN_Q_OVERFLOW | IN_UNMOUNT;

// The names of an absolute path, or false for a relative one or one with "." or "..".
bool Names(const std::string& path, std::vector<std::string>& names) {
    if (path.empty() || path[0] != '/') return false;
    for (size_t begin = 1; begin <= path.size();) {
        size_t end = path.find('/', begin);
        if (end == std::string::npos) end = path.size();
        std::string name = path.substr(begin, end - begin);
        begin = end + 1;
        if (name.empty()) continue;
        if (name == "." || name == "..") return false;
        names.push_back(std::move(name));
    }
    return true;
}

// The first `count` names as a path from the root.
std::string Prefix(const std::vector<std::string>& names, size_t count) {
    if (count == 0) return "/";
    std::string path;
    for (size_t n = 0; n < count; ++n) path.append("/").append(names[n]);
    return path;
}

}  // namespace

PathWatch::PathWatch() : fd_(sys.inotify_init1(IN_NONBLOCK | IN_CLOEXEC)) {}

PathWatch::~PathWatch() {
    if (fd_ >= 0) sys.close(fd_);
}

uint64_t PathWatch::Moment() {
    int pending = 0;
    if (fd_ >= 0 && (sys.ioctl_value(fd_, FIONREAD, &pending) != 0 || pending > 0)) drain();
    return moment_.load(std::memory_order_seq_cst);
}

void PathWatch::drain() {
    const std::lock_guard<std::mutex> hold(lock_);
    int pending = 0;
    const bool known = sys.ioctl_value(fd_, FIONREAD, &pending) == 0;
    if (known && pending == 0) return;
    moment_.fetch_add(1, std::memory_order_seq_cst);
    // Without a count the notices may be lost: nothing covered can be trusted.
    bool moved = !known;
    alignas(inotify_event) char buffer[4096];
    for (;;) {
        const ssize_t got = sys.read(fd_, buffer, sizeof buffer);
        if (got <= 0) break;
        for (ssize_t at = 0; at < got;) {
            const auto* notice = reinterpret_cast<const inotify_event*>(buffer + at);
            moved = moved || (notice->mask & kMoved) ||
                    ((notice->mask & kNamed) && leadsToCovered(notice->wd, notice->name));
            at += ssize_t(sizeof(inotify_event) + notice->len);
        }
    }
    if (moved) covered_.clear();
}

// Names come and go in a busy folder (files written beside the covered ones): only a name on
// the way to a covered path means its watches must be taken again.
bool PathWatch::leadsToCovered(int wd, const char* name) const {
    const auto folder = folders_.find(wd);
    if (folder == folders_.end() || !name || !*name) return true;
    const std::string named = (folder->second == "/" ? "" : folder->second) + "/" + name;
    for (const std::string& path : covered_) {
        if (path.compare(0, named.size(), named) == 0 &&
            (path.size() == named.size() || path[named.size()] == '/'))
            return true;
    }
    return false;
}

bool PathWatch::watch(const std::string& path, uint32_t mask) {
    const int wd = sys.inotify_add_watch(fd_, path.c_str(), mask | IN_MASK_ADD | IN_DONT_FOLLOW);
    if (wd >= 0 && (mask & kNamed)) folders_[wd] = path;
    return wd >= 0;
}

bool PathWatch::probe(const std::string& folder) {
    const int wd = sys.inotify_add_watch(fd_, folder.c_str(),
                                         kAbove | IN_MASK_ADD | IN_DONT_FOLLOW | IN_ONLYDIR);
    return wd >= 0;
}

bool PathWatch::Cover(const std::string& path) {
    std::vector<std::string> names;
    if (fd_ < 0 || !Names(path, names)) return false;
    const std::string key = Prefix(names, names.size());
    const std::lock_guard<std::mutex> hold(lock_);
    if (covered_.count(key)) return true;
    // From the root down, each folder is watched before the name below it is looked at, so
    // that a change after the look sends a notice. A watch taken only of a folder, and not
    // through a link, fails for a link or a file.
    size_t depth = 0;
    while (depth < names.size() && probe(Prefix(names, depth + 1))) ++depth;
    const int failure = depth < names.size() ? errno : 0;
    if (failure != 0 && failure != ENOENT && failure != ENOTDIR) return false;
    // The deepest folder there holds the path (or is it). Its names are watched from here on:
    // a name below it that came before that would go unwatched, so it is looked at again.
    const std::string holder = Prefix(names, depth);
    // Only a change made through this kernel sends a notice: one that another machine makes to
    // a network file system sends none.
    if (!LocalFileSystem(holder.c_str()) || !watch(holder, kHolder)) return false;
    if (failure != 0) {
        const std::string name = Prefix(names, depth + 1);
        if (probe(name) || errno != failure) return false;
        struct stat status {};
        if (failure == ENOTDIR &&
            (sys.lstat(name.c_str(), &status) != 0 || S_ISLNK(status.st_mode) ||
             (depth + 1 == names.size() && !watch(name, kFile))))
            return false;
    }
    covered_.insert(key);
    return true;
}

void StatMemo::Watch(std::shared_ptr<PathWatch> watch) {
    watch_ = std::move(watch);
    answers_.clear();
}

void StatMemo::Refresh() {
    if (!watch_ || !watch_->Usable()) return;
    const uint64_t now = watch_->Moment();
    if (now == moment_) return;
    moment_ = now;
    answers_.clear();
}

bool StatMemo::Info(const std::string& path, FileInfo& info, int32_t& error) {
    const auto held = passes_ > 0 ? held_.find(path) : held_.end();
    const anAnswer answer = held != held_.end() ? held->second : watched(path);
    if (passes_ > 0 && held == held_.end()) held_.emplace(path, answer);
    info = answer.info;
    error = answer.error;
    return answer.found;
}

StatMemo::anAnswer StatMemo::watched(const std::string& path) {
    anAnswer answer;
    if (!watch_ || !watch_->Usable()) {
        answer.found = GetFileInfo(path.c_str(), answer.info, answer.error);
        return answer;
    }
    const auto kept = answers_.find(path);
    if (kept != answers_.end()) return kept->second;
    // Covered before the stat: a change after it sends a notice.
    const bool covered = watch_->Cover(path);
    answer.found = GetFileInfo(path.c_str(), answer.info, answer.error);
    if (covered) answers_.emplace(path, answer);
    return answer;
}

}  // namespace os
