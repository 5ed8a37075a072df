// A disk that loses its power: a file layer behind the system-call table (platform/os/syscalls.h)
// that watches one folder, records every change made to its files and names as the disk sees it,
// and builds from the record the states a power cut can leave. The disk keeps to POSIX and no
// more:
//   - a file's writes and size changes are on the disk once its fsync or fdatasync returns (at
//     once through a descriptor opened O_SYNC); until then any of them may be lost, land out of
//     order, land in part (whole 512-byte sectors of the file at a time) or, where they grew the
//     file, land as zeros;
//   - a name made, moved or removed is on the disk once the folder's fsync returns: a file's own
//     sync does not carry its name.
// It also fails a chosen write (write, pwrite, ftruncate) or sync (fsync, fdatasync) of the
// folder's files as a full or failing disk does: the call does nothing and answers the errno.
// The model is that of SQLite's crash-test and I/O-error file layers.
//
//   tltest::PowerCutDisk disk(folder);     // the folder's files as they are count as durable
//   ... writes ...; disk.Mark(1);          // say, an operation acknowledged
//   disk.FailSync(2, EIO);                 // the second sync from here on fails
//   const tltest::DiskTrace trace = disk.Trace();
//   tltest::PowerCut cut(trace, n);        // a power cut before the trace's change n
//   for (const auto& [kind, landing] : cut.Landings(seed, 4)) Use(cut.Build(landing));
//
// One disk at a time, made and dropped while no other thread calls the system. Paths of the
// folder's files are absolute, or /proc/self/fd/N for one of them already open; a file moved into
// or out of the folder is not followed.
#pragma once
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "platform/os/syscalls.h"
#include "tests/support/lcg.h"

namespace tltest {

// One change to the folder as the disk saw it.
struct DiskChange {
    enum Kind : uint8_t {
        write,       // bytes at an offset of a file
        resize,      // a file cut or grown to a size (ftruncate, or O_TRUNC)
        sync,        // a file's changes before this one are on the disk
        make,        // a name given to a new file
        rename,      // a name moved to another, replacing what that one named
        link,        // a second name of a file
        unlink,      // a name taken away
        folderSync,  // the folder's changes before this one are on the disk
        failed,      // a write or sync the disk refused (nothing changed)
        mark,        // the test's mark, with its label
    };
    Kind kind = mark;
    uint32_t file = 0;
    // write: the offset; resize: the size; mark: the label.
    uint64_t at = 0;
    std::string bytes;
    // make, unlink: the name; rename, link: from name to to.
    std::string name;
    std::string to;

    static DiskChange Of(Kind kind, uint32_t file = 0, uint64_t at = 0) {
        DiskChange change;
        change.kind = kind;
        change.file = file;
        change.at = at;
        return change;
    }
    bool OfFolder() const {
        return kind == make || kind == rename || kind == link || kind == unlink;
    }
    bool OfFile() const { return kind == write || kind == resize; }
};

// The folder's files by name.
using FolderFiles = std::map<std::string, std::string>;

// What a disk recorded: the files on the disk when it began, and the changes after.
struct DiskTrace {
    FolderFiles initial;
    std::vector<DiskChange> changes;
};

// A file's bytes, read whole.
inline std::string ReadWhole(const std::string& path) {
    std::ifstream in(path, std::ios::binary | std::ios::ate);
    std::string bytes(in ? size_t(in.tellg()) : 0, '\0');
    in.seekg(0);
    in.read(bytes.data(), std::streamsize(bytes.size()));
    bytes.resize(size_t(in.gcount()));
    return bytes;
}

// The files of a folder (not its subfolders), read whole.
inline FolderFiles ReadFolder(const std::string& folder) {
    FolderFiles files;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        if (entry.is_regular_file())
            files[entry.path().filename().string()] = ReadWhole(entry.path().string());
    }
    return files;
}

// Makes the folder hold exactly the files.
inline void WriteFolder(const std::string& folder, const FolderFiles& files) {
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        if (entry.is_regular_file() && files.count(entry.path().filename().string()) == 0) {
            std::filesystem::remove(entry.path());
        }
    }
    for (const auto& [name, bytes] : files) {
        std::ofstream(folder + "/" + name, std::ios::binary | std::ios::trunc) << bytes;
    }
}

class PowerCutDisk {
public:
    explicit PowerCutDisk(const std::string& folder) {
        std::lock_guard<std::mutex> hold(lock_);
        folder_ = folder;
        while (folder_.size() > 1 && folder_.back() == '/') folder_.pop_back();
        trace_ = DiskTrace{ReadFolder(folder_), {}};
        names_.clear();
        fds_.clear();
        nextFile_ = 0;
        for (const auto& named : trace_.initial) names_[named.first] = nextFile_++;
        writes_ = syncs_ = 0;
        writeFaults_.clear();
        syncFaults_.clear();
        real_ = os::sys;
        os::sys.open = &Open;
        os::sys.close = &Close;
        os::sys.write = &Write;
        os::sys.pwrite = &PositionedWrite;
        os::sys.ftruncate = &Truncate;
        os::sys.fsync = &FullSync;
        os::sys.fdatasync = &DataSync;
        os::sys.unlink = &Unlink;
        os::sys.link = &Link;
        os::sys.renameat2 = &Rename;
    }
    ~PowerCutDisk() {
        std::lock_guard<std::mutex> hold(lock_);
        os::sys.open = real_.open;
        os::sys.close = real_.close;
        os::sys.write = real_.write;
        os::sys.pwrite = real_.pwrite;
        os::sys.ftruncate = real_.ftruncate;
        os::sys.fsync = real_.fsync;
        os::sys.fdatasync = real_.fdatasync;
        os::sys.unlink = real_.unlink;
        os::sys.link = real_.link;
        os::sys.renameat2 = real_.renameat2;
    }
    PowerCutDisk(const PowerCutDisk&) = delete;
    PowerCutDisk& operator=(const PowerCutDisk&) = delete;

    // A mark in the trace, between the changes before and after it.
    void Mark(uint64_t label) {
        std::lock_guard<std::mutex> hold(lock_);
        DiskChange change = DiskChange::Of(DiskChange::mark);
        change.at = label;
        trace_.changes.push_back(std::move(change));
    }
    // The nth write or sync of the folder's files from now on fails with the errno value.
    void FailWrite(uint32_t nth, int error) {
        std::lock_guard<std::mutex> hold(lock_);
        writeFaults_.push_back({writes_ + nth, error});
    }
    void FailSync(uint32_t nth, int error) {
        std::lock_guard<std::mutex> hold(lock_);
        syncFaults_.push_back({syncs_ + nth, error});
    }
    // The writes and syncs of the folder's files so far, refused ones too.
    uint32_t Writes() const { return writes_; }
    uint32_t Syncs() const { return syncs_; }
    DiskTrace Trace() const {
        std::lock_guard<std::mutex> hold(lock_);
        return trace_;
    }

private:
    struct Opened {
        uint32_t file = 0;
        bool folder = false;
        bool synced = false;
        bool append = false;
    };
    struct Fault {
        uint32_t nth;
        int error;
    };

    // The name of a file of the folder, empty for any other path.
    static std::string nameIn(const char* path) {
        const std::string text = path ? path : "";
        if (text.size() <= folder_.size() + 1 || text.compare(0, folder_.size(), folder_) != 0 ||
            text[folder_.size()] != '/') {
            return std::string();
        }
        const std::string name = text.substr(folder_.size() + 1);
        return name.find('/') == std::string::npos ? name : std::string();
    }
    static bool isFolder(const char* path) {
        std::string text = path ? path : "";
        while (text.size() > 1 && text.back() == '/') text.pop_back();
        return text == folder_;
    }
    static const Opened* opened(int fd) {
        const auto found = fds_.find(fd);
        return found == fds_.end() ? nullptr : &found->second;
    }
    static void record(DiskChange change) { trace_.changes.push_back(std::move(change)); }
    // A fault due at this call: it is recorded, and the call answers it.
    static bool faulted(std::vector<Fault>& faults, uint32_t call) {
        for (const Fault& fault : faults) {
            if (fault.nth != call) continue;
            record(DiskChange::Of(DiskChange::failed));
            errno = fault.error;
            return true;
        }
        return false;
    }

    // A file of the folder opened again through its descriptor's entry (/proc/self/fd/N, as
    // checked files are handed on): the same file, or none.
    static const Opened* reopened(const char* path) {
        static constexpr char kEntries[] = "/proc/self/fd/";
        if (!path || std::strncmp(path, kEntries, sizeof kEntries - 1) != 0) return nullptr;
        char* end = nullptr;
        const long fd = std::strtol(path + sizeof kEntries - 1, &end, 10);
        if (*end != '\0') return nullptr;
        const Opened* found = opened(int(fd));
        return found && !found->folder ? found : nullptr;
    }

    static int Open(const char* path, int flags, mode_t mode) {
        std::lock_guard<std::mutex> hold(lock_);
        const std::string name = nameIn(path);
        const Opened* again = reopened(path);
        const uint32_t same = again ? again->file : 0;
        const int fd = real_.open(path, flags, mode);
        if (fd < 0) return fd;
        if (again) {
            if ((flags & O_TRUNC) != 0) record(DiskChange::Of(DiskChange::resize, same, 0));
            fds_[fd] = Opened{same, false, (flags & O_SYNC) == O_SYNC, (flags & O_APPEND) != 0};
            return fd;
        }
        if (isFolder(path)) {
            fds_[fd] = Opened{0, true, false, false};
            return fd;
        }
        if (name.empty()) return fd;
        const auto known = names_.find(name);
        uint32_t file = 0;
        if (known == names_.end()) {
            file = nextFile_++;
            names_[name] = file;
            DiskChange made = DiskChange::Of(DiskChange::make, file);
            made.name = name;
            record(std::move(made));
        } else {
            file = known->second;
            if ((flags & O_TRUNC) != 0) record(DiskChange::Of(DiskChange::resize, file, 0));
        }
        fds_[fd] = Opened{file, false, (flags & O_SYNC) == O_SYNC, (flags & O_APPEND) != 0};
        return fd;
    }

    static int Close(int fd) {
        std::lock_guard<std::mutex> hold(lock_);
        fds_.erase(fd);
        return real_.close(fd);
    }

    // Bytes written at the offset, and their sync when the descriptor writes through.
    static void written(const Opened& file, uint64_t offset, const void* data, ssize_t n) {
        if (n <= 0) return;
        DiskChange change = DiskChange::Of(DiskChange::write, file.file, offset);
        change.bytes.assign(static_cast<const char*>(data), size_t(n));
        record(std::move(change));
        if (file.synced) record(DiskChange::Of(DiskChange::sync, file.file));
    }

    static ssize_t Write(int fd, const void* data, size_t count) {
        std::lock_guard<std::mutex> hold(lock_);
        const Opened* file = opened(fd);
        if (!file || file->folder) return real_.write(fd, data, count);
        if (faulted(writeFaults_, ++writes_)) return -1;
        off_t offset = 0;
        if (file->append) {
            struct stat status;
            offset = real_.fstat(fd, &status) == 0 ? status.st_size : 0;
        } else {
            offset = real_.lseek(fd, 0, SEEK_CUR);
        }
        const ssize_t n = real_.write(fd, data, count);
        written(*file, uint64_t(offset), data, n);
        return n;
    }

    static ssize_t PositionedWrite(int fd, const void* data, size_t count, off_t offset) {
        std::lock_guard<std::mutex> hold(lock_);
        const Opened* file = opened(fd);
        if (!file || file->folder) return real_.pwrite(fd, data, count, offset);
        if (faulted(writeFaults_, ++writes_)) return -1;
        const ssize_t n = real_.pwrite(fd, data, count, offset);
        written(*file, uint64_t(offset), data, n);
        return n;
    }

    static int Truncate(int fd, off_t length) {
        std::lock_guard<std::mutex> hold(lock_);
        const Opened* file = opened(fd);
        if (!file || file->folder) return real_.ftruncate(fd, length);
        if (faulted(writeFaults_, ++writes_)) return -1;
        const int result = real_.ftruncate(fd, length);
        if (result == 0) {
            record(DiskChange::Of(DiskChange::resize, file->file, uint64_t(length)));
            if (file->synced) record(DiskChange::Of(DiskChange::sync, file->file));
        }
        return result;
    }

    static int syncWith(int (*call)(int), int fd) {
        std::lock_guard<std::mutex> hold(lock_);
        const Opened* file = opened(fd);
        if (!file) return call(fd);
        if (faulted(syncFaults_, ++syncs_)) return -1;
        const int result = call(fd);
        if (result == 0) {
            record(file->folder ? DiskChange::Of(DiskChange::folderSync)
                                : DiskChange::Of(DiskChange::sync, file->file));
        }
        return result;
    }
    static int FullSync(int fd) { return syncWith(real_.fsync, fd); }
    static int DataSync(int fd) { return syncWith(real_.fdatasync, fd); }

    static int Unlink(const char* path) {
        std::lock_guard<std::mutex> hold(lock_);
        const std::string name = nameIn(path);
        const int result = real_.unlink(path);
        if (result == 0 && !name.empty()) {
            names_.erase(name);
            DiskChange change = DiskChange::Of(DiskChange::unlink);
            change.name = name;
            record(std::move(change));
        }
        return result;
    }

    // A second name (link) or a moved one (rename) within the folder.
    static void named(DiskChange::Kind kind, const std::string& from, const std::string& to) {
        const auto known = names_.find(from);
        if (known == names_.end() || to.empty()) return;
        DiskChange change = DiskChange::Of(kind, known->second);
        change.name = from;
        change.to = to;
        record(std::move(change));
        names_[to] = known->second;
        if (kind == DiskChange::rename) names_.erase(from);
    }

    static int Link(const char* from, const char* to) {
        std::lock_guard<std::mutex> hold(lock_);
        const int result = real_.link(from, to);
        if (result == 0) named(DiskChange::link, nameIn(from), nameIn(to));
        return result;
    }

    static int Rename(int fromDir, const char* from, int toDir, const char* to,
                      unsigned int flags) {
        std::lock_guard<std::mutex> hold(lock_);
        const int result = real_.renameat2(fromDir, from, toDir, to, flags);
        if (result == 0 && fromDir == AT_FDCWD && toDir == AT_FDCWD) {
            named(DiskChange::rename, nameIn(from), nameIn(to));
        }
        return result;
    }

    static inline std::mutex lock_;
    static inline os::Syscalls real_{};
    static inline std::string folder_;
    static inline DiskTrace trace_;
    static inline std::map<int, Opened> fds_;
    static inline std::map<std::string, uint32_t> names_;
    static inline uint32_t nextFile_ = 0;
    static inline uint32_t writes_ = 0;
    static inline uint32_t syncs_ = 0;
    static inline std::vector<Fault> writeFaults_;
    static inline std::vector<Fault> syncFaults_;
};

// Which of the changes a power cut may lose land: one entry per change of PowerCut::Pending.
struct Landing {
    enum How : uint8_t { lost, landed, inPart };
    std::vector<How> how;
    // For a write that lands in part (by its place in Pending): which of its sectors land.
    std::map<size_t, std::vector<bool>> sectors;
    // Bytes that land past the size the file had on the disk land as zeros.
    bool zeroAppends = false;
};

// A power cut before change `cut` of a trace (which outlives it): what the syncs before it made
// durable, and the changes after them, which may or may not land.
class PowerCut {
public:
    static constexpr uint64_t kSector = 512;

    PowerCut(const DiskTrace& trace, size_t cut) : trace_(trace) {
        uint32_t file = 0;
        for (const auto& [name, bytes] : trace_.initial) {
            names_[name] = file;
            onDisk_[file] = bytes.size();
            contents_[file++] = bytes;
        }
        MoveTo(cut);
    }

    // The cut moves on to a later change: what the syncs it passes make durable goes to the
    // disk, the rest waits.
    void MoveTo(size_t cut) {
        for (; cut_ < cut; ++cut_) {
            const DiskChange& change = trace_.changes[cut_];
            if (change.OfFile() || change.OfFolder()) {
                pending_.push_back(cut_);
            } else if (change.kind == DiskChange::sync || change.kind == DiskChange::folderSync) {
                settle([&](const DiskChange& done) {
                    return change.kind == DiskChange::sync
                               ? done.OfFile() && done.file == change.file
                               : done.OfFolder();
                });
            }
        }
    }

    // The changes the cut may lose, as places in the trace, in order.
    const std::vector<size_t>& Pending() const { return pending_; }

    // The sectors a write covers.
    static size_t SectorsOf(const DiskChange& write) {
        if (write.bytes.empty()) return 0;
        const uint64_t first = write.at / kSector;
        const uint64_t last = (write.at + write.bytes.size() - 1) / kSector;
        return size_t(last - first + 1);
    }

    // The folder's files after the cut, with the pending changes the landing lets through.
    FolderFiles Build(const Landing& landing) const {
        std::map<std::string, uint32_t> names = names_;
        std::map<uint32_t, std::string> contents = contents_;
        for (size_t p = 0; p < pending_.size(); ++p) {
            if (p >= landing.how.size() || landing.how[p] == Landing::lost) continue;
            const auto sectors = landing.sectors.find(p);
            const bool inPart =
                landing.how[p] == Landing::inPart && sectors != landing.sectors.end();
            apply(trace_.changes[pending_[p]], names, contents, inPart ? &sectors->second : nullptr,
                  landing.zeroAppends ? &onDisk_ : nullptr);
        }
        FolderFiles files;
        for (const auto& [name, id] : names) files[name] = contents[id];
        return files;
    }

    // The landings a power cut can make here, each with a word on its kind: nothing pending
    // (only what was synced), everything (as a killed process leaves it), each in-order prefix,
    // each change alone and each left out, each write torn at each sector boundary, one file's
    // changes lost whole or landed alone, appends as zeros, the folder's changes lost or landed
    // alone, and random choices (a landed write torn now and then) from the seed.
    std::vector<std::pair<std::string, Landing>> Landings(uint32_t seed,
                                                          uint32_t randomOnes) const {
        std::vector<std::pair<std::string, Landing>> all;
        const size_t n = pending_.size();
        const auto add = [&](std::string kind, const std::function<bool(size_t)>& lands) {
            Landing landing;
            for (size_t p = 0; p < n; ++p)
                landing.how.push_back(lands(p) ? Landing::landed : Landing::lost);
            all.emplace_back(std::move(kind), std::move(landing));
        };
        add("only what was synced", [](size_t) { return false; });
        if (n == 0) return all;
        add("everything landed", [](size_t) { return true; });
        for (size_t k = 1; k < n; ++k) {
            add("the first " + std::to_string(k), [k](size_t p) { return p < k; });
        }
        for (size_t k = 0; k < n; ++k) {
            add("change " + std::to_string(k) + " alone", [k](size_t p) { return p == k; });
            add("all but change " + std::to_string(k), [k](size_t p) { return p != k; });
        }
        for (size_t k = 0; k < n; ++k) {
            const DiskChange& change = trace_.changes[pending_[k]];
            const size_t sectors = change.kind == DiskChange::write ? SectorsOf(change) : 0;
            for (size_t s = 1; s < sectors; ++s) {
                for (const bool head : {true, false}) {
                    add((head ? "the first " : "the last ") + std::to_string(s) + " sectors of " +
                            std::to_string(k),
                        [k](size_t p) { return p <= k; });
                    all.back().second.how[k] = Landing::inPart;
                    std::vector<bool>& mask = all.back().second.sectors[k];
                    for (size_t i = 0; i < sectors; ++i) {
                        mask.push_back(head ? i < s : i >= sectors - s);
                    }
                }
            }
        }
        std::vector<uint32_t> files;
        for (const size_t at : pending_) {
            const DiskChange& change = trace_.changes[at];
            if (change.OfFile() &&
                std::find(files.begin(), files.end(), change.file) == files.end())
                files.push_back(change.file);
        }
        for (const uint32_t file : files) {
            const auto of = [this, file](size_t p) {
                const DiskChange& change = trace_.changes[pending_[p]];
                return change.OfFile() && change.file == file;
            };
            add("file " + std::to_string(file) + " lost", [&](size_t p) { return !of(p); });
            add("file " + std::to_string(file) + " alone", of);
        }
        add("appends as zeros", [](size_t) { return true; });
        all.back().second.zeroAppends = true;
        const auto ofFolder = [this](size_t p) { return trace_.changes[pending_[p]].OfFolder(); };
        add("the folder's changes lost", [&](size_t p) { return !ofFolder(p); });
        add("the folder's changes alone", ofFolder);
        lcg random(seed);
        for (uint32_t r = 0; r < randomOnes; ++r) {
            add("random " + std::to_string(r), [&](size_t) { return random.below(2) == 0; });
            Landing& landing = all.back().second;
            for (size_t p = 0; p < n; ++p) {
                const DiskChange& change = trace_.changes[pending_[p]];
                const size_t sectors = change.kind == DiskChange::write ? SectorsOf(change) : 0;
                if (landing.how[p] != Landing::landed || sectors < 2 || random.below(4) != 0)
                    continue;
                landing.how[p] = Landing::inPart;
                for (size_t i = 0; i < sectors; ++i)
                    landing.sectors[p].push_back(random.below(2) == 0);
            }
        }
        return all;
    }

private:
    static void apply(const DiskChange& change, std::map<std::string, uint32_t>& names,
                      std::map<uint32_t, std::string>& contents, const std::vector<bool>* sectors,
                      const std::map<uint32_t, uint64_t>* onDisk) {
        switch (change.kind) {
            case DiskChange::write: {
                std::string& bytes = contents[change.file];
                const uint64_t end = change.at + change.bytes.size();
                const auto known = onDisk ? onDisk->find(change.file)
                                          : std::map<uint32_t, uint64_t>::const_iterator();
                const uint64_t zeroFrom = !onDisk                  ? end
                                          : known == onDisk->end() ? 0
                                                                   : known->second;
                // A sector at a time: each lands whole or not at all.
                for (uint64_t at = change.at; at < end;) {
                    const uint64_t next = std::min(end, (at / kSector + 1) * kSector);
                    if (!sectors || (*sectors)[size_t(at / kSector - change.at / kSector)]) {
                        if (bytes.size() < next) bytes.resize(size_t(next), '\0');
                        const uint64_t kept = std::min(next, std::max(at, zeroFrom));
                        bytes.replace(size_t(at), size_t(kept - at), change.bytes,
                                      size_t(at - change.at), size_t(kept - at));
                        std::fill(bytes.begin() + long(kept), bytes.begin() + long(next), '\0');
                    }
                    at = next;
                }
                return;
            }
            case DiskChange::resize: contents[change.file].resize(size_t(change.at), '\0'); return;
            case DiskChange::make:
                names[change.name] = change.file;
                contents.emplace(change.file, std::string());
                return;
            case DiskChange::rename:
            case DiskChange::link: {
                const auto from = names.find(change.name);
                if (from == names.end()) return;
                const uint32_t file = from->second;
                if (change.kind == DiskChange::rename) names.erase(from);
                names[change.to] = file;
                return;
            }
            case DiskChange::unlink: names.erase(change.name); return;
            default: return;
        }
    }

    // The pending changes a sync makes durable go to the disk, in order.
    void settle(const std::function<bool(const DiskChange&)>& synced) {
        std::vector<size_t> still;
        for (const size_t at : pending_) {
            const DiskChange& change = trace_.changes[at];
            if (!synced(change)) {
                still.push_back(at);
                continue;
            }
            apply(change, names_, contents_, nullptr, nullptr);
            if (change.OfFile()) onDisk_[change.file] = contents_[change.file].size();
        }
        pending_.swap(still);
    }

    const DiskTrace& trace_;
    size_t cut_ = 0;
    std::vector<size_t> pending_;
    // What the disk holds for certain at the cut: names, files, and their sizes.
    std::map<std::string, uint32_t> names_;
    std::map<uint32_t, std::string> contents_;
    std::map<uint32_t, uint64_t> onDisk_;
};

}  // namespace tltest
