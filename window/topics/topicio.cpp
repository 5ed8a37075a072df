#include <cerrno>
#include <cstring>
#include <utility>

#include "base/book/partname.h"
#include "base/core/assert.h"
#include "base/core/file.h"
#include "base/core/paths.h"
#include "base/core/strings.h"
#include "base/core/syslog.h"
#include "platform/os/plainfile.h"
#include "window/system/events/system.h"
#include "window/topics/topic.h"

namespace {

bool isPlainFileName(const std::string& name) {
    return !name.empty() && name.find_first_of("/\\") == std::string::npos && name != "." &&
           name != "..";
}

// A body file that the book's folder does not hold is read and written here, at its path in
// the process-wide book folder, not by the book store: the store's rule for the names and links
// of part files holds for it all the same, in that folder.
bool refusedHere(const std::string& path, const CBook& book, PartUse use) {
    const size_t step = path.rfind('/');
    const std::string folder = step == std::string::npos ? "" : path.substr(0, step + 1);
    const std::string name = path.substr(folder.size());
    const char* why = PartFileRefusal(folder, name, book.Name(), use);
    if (why) SysLog::Log('D', "CTopic: refused the body file name %s (%s)", name.c_str(), why);
    return why != nullptr;
}

// Loads the lines of the body file at the path as the store reads a part file: through hard
// links, and symbolic links that end in its folder. 0, or the error.
uint32_t loadBody(const std::string& path, CStrList& lines) {
    const size_t step = path.rfind('/');
    const std::string folder = step == std::string::npos ? "." : path.substr(0, step + 1);
    os::PlainFile held;
    int32_t error = 0;
    if (!held.OpenWithin(path.c_str(), folder.c_str(), error)) {
        if (const char* why = os::PlainFile::Refused(error)) {
            SysLog::Log('D', "CTopic: refused the body file %s (%s)", path.c_str(), why);
            return errBookPartName;
        }
        return error == ENOENT ? errFileNotFound : errFileOpen;
    }
    if (lines.Load(held.Name().c_str()) || lines.CAtom::Error() == errEndOfFile) return 0;
    return lines.CAtom::Error();
}

bool fileExists(const std::string& path) {
    uint32_t error = 0;
    return FileExists(path.c_str(), error) && GetFileType(path.c_str()) == ftFile;
}

// Why the lines cannot be stored as lines; empty when they can (or are no lines).
std::string unstorable(const TPtr<CAtom>& content) {
    const CStrList* lines = content ? tlAs<CStrList>(content.Ptr()) : nullptr;
    if (!lines) return std::string();
    for (const CItem* item = lines->HeadRaw(); item; item = item->NextRaw()) {
        const auto* line = static_cast<const CStrItem*>(item);
        if (line->FitsLine()) continue;
        return size_t(line->StrSize()) > CStrItem::kLongestFileLine
                   ? "a line longer than " + std::to_string(CStrItem::kLongestFileLine) +
                         " characters"
                   : std::string("a line holding a line break");
    }
    return std::string();
}

}  // namespace

TPtr<CManifest> CTopic::corruptManifest(TPtr<CBook> book) {
    TPtr<CManifest> manifest = new CManifest;
    // A remote book has no template of its own unless one was given.
    if (TPtr<CStrList> lines = book->GetManifestTemplate()) manifest->NewManifest(lines);
    if (!manifest->FindSection(CManifest::kSection)) manifest->InsertSection(CManifest::kSection);
    manifest->PutManifestField("Name", kCorrupt);
    manifest->PutManifestField("Title", kCorrupt);
    return manifest;
}

TPtr<CManifest> CTopic::ReadManifest(TPtr<CBook> book, TPtr<CRef> ref) {
    return readManifest(book, ref, false);
}

TPtr<CManifest> CTopic::readManifest(TPtr<CBook> book, TPtr<CRef> ref, bool shared) {
    book = chosen(book);
    if (!book) return TPtr<CManifest>();
    TPtr<CAtom> read = shared ? book->ReadSharedManifest(ref) : book->GetManifest(ref);
    if (!checked(book, "Error %ld encountered while reading the manifest", "Reading manifest"))
        return TPtr<CManifest>();
    // A remote book's server may send another kind of part: that is no manifest either.
    if (!read || !read->Isa(iManifest)) return corruptManifest(book);
    return TPtr<CManifest>(static_cast<CManifest*>(read.Ptr()));
}

TPtr<CManifest> CTopic::ReadManifest(TPtr<CBook> book) {
    if (!ref_) return TPtr<CManifest>();
    SetManifest(ReadManifest(book, ref_));
    getEvents();
    return manifest_;
}

bool CTopic::WriteManifest(TPtr<CBook> book, TPtr<CRef> ref, TPtr<CManifest> manifest) {
    book = chosen(book);
    if (!book) return false;
    book->WritePart(ref, 0, TPtr<CAtom>(manifest), "");
    if (!checked(book, "Error %ld encountered while writing manifest", "Writing manifest"))
        return false;
    getEvents();
    return true;
}

bool CTopic::WriteManifest(TPtr<CBook> book) {
    readDeferred();
    return WriteManifest(book, ref_, TPtr<CManifest>(ownManifest()));
}

bool CTopic::bodyFile(TPtr<CBook> book, const std::string& name, std::string& path, bool& inBook) {
    if (!isPlainFileName(name)) {
        SysLog::Log('D', "CTopic.bodyFile: refused the body file name %s", name.c_str());
        return false;
    }
    // A remote book's server keeps its own files: its Source never names one of this machine.
    if (book->Isa(iRemoteBook)) {
        path = name;
        inBook = true;
        return true;
    }
    const std::string own = book->Path();
    inBook = fileExists(own + name);
    if (inBook) {
        path = name;
        return true;
    }
    CSystem* system = CSystem::GetInstance();
    const std::string shared = system ? system->BookPath() : std::string();
    if (shared.empty()) return false;
    path = InFolder(shared, name);
    return fileExists(path);
}

TPtr<CAtom> CTopic::ReadBody(TPtr<CBook> book, TPtr<CRef> ref, const char* name) {
    book = chosen(book);
    if (!book) return TPtr<CAtom>();
    std::string part;
    TPtr<CAtom> read;
    if (name && *name) {
        bool inBook = false;
        if (!bodyFile(book, name, part, inBook)) return TPtr<CAtom>();
        if (!inBook) {
            // Outside the book's folder the store cannot reach the file: it is read, and
            // written back, in the folder it was found in.
            if (refusedHere(part, *book, PartUse::read)) {
                Error(errBookPartName);
                report("Error " + std::to_string(bookError_) + " encountered while reading content",
                       "Reading content");
                return TPtr<CAtom>();
            }
            TPtr<CStrList> lines = new CStrList;
            if (const uint32_t failed = loadBody(part, *lines)) {
                Error(failed);
                report("Error " + std::to_string(bookError_) + " encountered while reading content",
                       "Reading content");
                return TPtr<CAtom>();
            }
            body_ = lines;
            return TPtr<CAtom>(lines);
        }
    }
    read = book->ReadPart(ref, 1, part.c_str());
    if (!checked(book, "Error %ld encountered while reading content", "Reading content"))
        return TPtr<CAtom>();
    if (!read) read = new CStrList;
    if (!read->Isa(iStrList)) return TPtr<CAtom>();
    body_ = TPtr<CStrList>(static_cast<CStrList*>(read.Ptr()));
    return read;
}

TPtr<CAtom> CTopic::ReadBody(TPtr<CBook> book, const char* name) {
    TPtr<CAtom> read = ReadBody(book, ref_, name);
    TL_ASSERT_AS(!read || read->Isa(iStrList), "CTopic.ReadBody: body->Isa(iStrList)");
    body_ = read ? TPtr<CStrList>(static_cast<CStrList*>(read.Ptr())) : TPtr<CStrList>();
    return read;
}

bool CTopic::WriteBody(TPtr<CBook> book, TPtr<CRef> ref, const char* name, TPtr<CAtom> content) {
    book = chosen(book);
    if (!book) return false;
    if (const std::string why = unstorable(content); !why.empty()) {
        Error(errRecordLineEnd);
        report("Error " + std::to_string(bookError_) + " encountered while writing content: " + why,
               "Writing content");
        return false;
    }
    std::string part;
    if (name && *name) {
        bool inBook = false;
        if (!bodyFile(book, name, part, inBook)) return false;
        if (!inBook) {
            if (refusedHere(part, *book, PartUse::write)) {
                Error(errBookPartName);
                report("Error " + std::to_string(bookError_) + " encountered while writing content",
                       "Writing content");
                return false;
            }
            // Saved whole, as the store saves part files: a kill or a power cut during the save
            // leaves the old text, never a part of it.
            uint32_t failed = errTopicBodyType;
            if (content && SaveWhole(*content, part, failed)) return true;
            Error(failed);
            report("Error " + std::to_string(bookError_) + " encountered while writing content",
                   "Writing content");
            return false;
        }
    }
    book->WritePart(ref, 1, content, part.c_str());
    return checked(book, "Error %ld encountered while writing content", "Writing content");
}

bool CTopic::WriteBody(TPtr<CBook> book, const char* name, TPtr<CAtom> content) {
    return WriteBody(book, ref_, name, content);
}

TPtr<CTopic> CTopic::ReadTopic(TPtr<CBook> book, const char*, TPtr<CRef> ref) {
    book = chosen(book);
    // The topic reads the manifest the book keeps, and copies it only when it is changed.
    TPtr<CManifest> manifest = readManifest(book, ref, true);
    if (bookError_ != 0 || !manifest) {
        checked(this, "Error %ld encountered while reading a topic", "Reading a topic");
        return TPtr<CTopic>();
    }
    return sharedTopic(book, ref, SharedRead(std::move(manifest)));
}

CTopic::SharedRead::SharedRead(TPtr<CManifest> read)
    : manifest(std::move(read)),
      title(manifest->FieldText("Title")),
      name(manifest->FieldText("Name")),
      sort(sortText(*manifest)),
      events(eventsText(*manifest)) {}

TPtr<CTopic> CTopic::sharedTopic(const TPtr<CBook>& book, const TPtr<CRef>& ref,
                                 SharedRead&& read) {
    TPtr<CTopic> topic =
        new CTopic(nullptr, read.title.c_str(), read.name.c_str(), ref, read.sort.c_str());
    topic->book_ = book;
    topic->manifest_ = std::move(read.manifest);
    topic->manifestShared_ = true;
    topic->loadEvents(read.events);
    topic->SetVisible(true);
    topic->SetOpen(false);
    return topic;
}

TPtr<CTopic> CTopic::ReadTopic(TPtr<CFindItem> item) {
    // Reading a node takes no domain: expanding a topic reads thousands of them.
    return ReadTopic(item->GetBook(), "", item->GetRef());
}

std::string CTopic::sortText(const CManifest& manifest) {
    const std::string sortOn = manifest.FieldText("SortOn");
    return sortOn.empty() ? sortOn : manifest.FieldText(sortOn.c_str());
}

void CTopic::readDeferredManifest() {
    // Cleared first: the read below comes back through the accessors.
    deferred_ = false;
    if (!manifest_) ReadManifest(book_);
}

bool CTopic::ReadTopicRaw(TPtr<CBook> book) {
    SetManifest(ReadManifest(book, ref_));
    getEvents();
    if (bookError_ != 0 || !manifest_) {
        checked(this, "Error %ld encountered while reading a topic", "Reading a topic");
        return false;
    }
    ReadBody(book, GetBodyName().c_str());
    return true;
}
