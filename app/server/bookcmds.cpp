// The book commands: OB opens a book of the preferences for a user, CB closes it and ends the
// session, the others act on it. A failure of the book operation is no refusal: the reply
// carries the book's error code and the session goes on.
//
// Rights: a node's manifest says which keys may read and edit it, and the session has its
// user's keys. Node lists (SB, FK) show only the nodes the keys may read; RP needs the read
// right, WP, MK, DK and RN the edit right of the node they change, and CR, which changes the book
// as a whole, the edit right of its root topic (errRemoteNoRight otherwise). LL and UL lock and
// unlock only the location of a node the keys may edit: the book's own locks (the book lock at
// 0, the journal's, anything before the first node) are never a peer's to hold, and a lock
// waited for is given up as the book gives up its own waits. A part file that
// holds code (a source, a module or a form) is written only for a peer whose host the trusted
// hosts list: a book's folder is on the server's module search path.
//
// Part files: the book does not record which file a node's part lies in, so a peer's name could
// reach any plain file of the folder. A named part file is read, written and made only for a
// user that the served books list by name, as the file transfers are, with the node's right; a
// user let in as "anyone" reads a file only where the node at the location names it itself (its
// Source or its Form), and writes none. Part 0 is the node's manifest: it is written as one.
#include <algorithm>
#include <cctype>
#include <cstdint>
#include <string>

#include "app/server/bookusers.h"
#include "app/server/servedfile.h"
#include "app/server/server.h"
#include "base/book/desc.h"
#include "base/book/findlist.h"
#include "base/book/localbook.h"
#include "base/book/manifest.h"
#include "base/book/remotelink.h"
#include "base/book/search.h"
#include "base/core/factory.h"
#include "base/core/strings.h"
#include "window/topics/trust.h"

namespace {

// The longest manifest name looked at for child targets.
constexpr size_t kLongestName = 511;
// The topic whose edit right making a node takes.
constexpr const char* kRootTopic = "Root";

// A node location: the number, 0 for a text that is no number of 32 bits.
uint32_t locationOf(const std::string& text) {
    const std::string number = Trimmed(text);
    if (number.empty() || number.size() > 10 ||
        number.find_first_not_of("0123456789") != std::string::npos)
        return 0;
    const uint64_t value = std::stoull(number);
    return value > UINT32_MAX ? 0 : uint32_t(value);
}

int16_t numberOf(const std::string& text) { return int16_t(StrToLong(text.c_str())); }

// A new empty string list of the type; empty for a type that makes none.
TPtr<CStrList> listOf(int16_t type) {
    CFactory* factory = CFactory::GetInstance();
    TPtr<CAtom> made = factory ? factory->MakeAtom(type) : TPtr<CAtom>();
    return made && made->Isa(iStrList) ? tlCast<CStrList>(made) : TPtr<CStrList>();
}

// The first line of a node list, and its last.
std::string listHead(const char* element, uint32_t err) {
    return std::string("<") + element + " err='" + std::to_string(err) + "'>";
}

std::string listEnd(const char* element) { return std::string("</") + element + ">"; }

// Every part a book keeps in its file reaches a remote client whole, with this line before it.
static_assert(CSession::maxReplySize > aDesc::kMaxSize + sizeString);

// The file a manifest field names, as the system's own clients ask for it: the value without
// the marks before its first letter or digit ("*notes.txt" names notes.txt).
std::string fileNamed(CManifest& manifest, const char* field) {
    const std::string value = manifest.GetManifestField(field);
    size_t first = 0;
    while (first < value.size() && static_cast<unsigned char>(value[first]) < 0x80 &&
           !std::isalnum(static_cast<unsigned char>(value[first])))
        ++first;
    return Trimmed(value.substr(first));
}

// The node's manifest names the file as its body's source or its form.
bool namesFile(CManifest& manifest, const std::string& name) {
    return name == fileNamed(manifest, "Source") || name == fileNamed(manifest, "Form");
}

}  // namespace

// ---- opening and closing ----

int32_t CServer::openBook(Request& request) {
    std::string name;
    std::string user;
    if (!need(request, "book", "400 Bad Request - Missing Book Name", name, true) ||
        !need(request, "user", "400 Bad Request - Missing User Name", user, true) ||
        !needId(request))
        return failed(request);
    userName_ = user;
    const aBookEntry entry = aBookEntry::Of(name, user);
    if (entry.file.empty()) return refuse(request, "400 Bad Request - Book Name Not Recognized");
    if (entry.keys.empty()) return refuse(request, "400 Bad Request - User name Not Recognized");
    userKeys_ = entry.keys;
    const char mode = entry.search.empty() ? '\0' : AsciiUpper(entry.search[0]);
    searchMode_ = mode == 'K' ? 1 : mode == 'F' ? 2 : 0;
    // A book opened before is closed; one that does not open is not kept.
    releaseBook();
    TPtr<CLocalBook> book = new CLocalBook(entry.file.c_str());
    book->PlainPartFilesOnly();
    const bool opened = book->Open();
    const uint32_t err = book->Error();
    book->SetError(0);
    if (opened) {
        book_ = book;
        // Its client relies on the book: the session gives way to a new connection after those
        // that keep nothing (and after every other while it holds a lock).
        KeepsPeerState(true);
        if (TPtr<CHartbeat> beat = hartbeat())
            beat->Insert(CommIDPtr(), TPtr<CAtom>(this), 0, beatOnce, kTouchBeats);
    }
    return answer({okLine("obr", err, opened)});
}

int32_t CServer::closeBook(Request& request) {
    if (!needId(request)) return failed(request);
    const bool closed = book_->Close();
    const uint32_t err = bookError();
    releaseBook();
    send({okLine("cbr", err, closed)});
    endSession();
    return resultDone;
}

int32_t CServer::touch(Request& request) {
    if (!needId(request)) return failed(request);
    if (TPtr<CHartbeat> beat = hartbeat()) beat->Touch(CommIDPtr());
    awaitNext();
    return resultDone;
}

// ---- searches and node lists ----

// Each manifest is read twice, its fields first: a manifest the keys may not read is never
// more than its few lines of rights in memory.
bool CServer::nodeBlocks(const TPtr<CList>& hits, aReplyText& reply, uint32_t spare) {
    TPtr<aNodeLines> lines = new aNodeLines(reply, spare);
    for (CItem* item = hits->HeadRaw(); item; item = item->NextRaw()) {
        const TPtr<CRef>& ref = static_cast<CFindItem*>(item)->GetRef();
        uint32_t err = 0;
        TPtr<aManifestFields> fields = nodeFields(ref->Loc(), err);
        if (!fields || !fields->Manifest().CanRead(userKeys_.c_str())) continue;
        const uint32_t before = reply.Size();
        if (!reply.Add("<node loc='" + std::to_string(ref->Loc()) + "'>", spare)) return false;
        const std::string name =
            fields->Manifest().GetManifestField("Name").substr(0, kLongestName);
        char key[sizeString];
        MakeKey(key, "", "C", name.c_str(), sizeof key);
        if (book_->IfBookKey('A', key, false) && !reply.Add("childTargets=yes", spare))
            return false;
        // Manifest lines are the text of the node element: nothing in them can end it.
        if (!book_->ReadPartLines(ref, 0, "", TPtr<CStrReader>(lines))) {
            if (lines->CAtom::Error() == errRemoteTooLarge) return false;
            // Gone since its fields were read: no block, as for a hit without a manifest.
            reply.Cut(before);
            continue;
        }
        if (!reply.Add("</node>", spare)) return false;
    }
    bookError();
    return true;
}

int32_t CServer::answerNodes(const char* element, uint32_t err, const TPtr<CList>& hits) {
    const std::string end = listEnd(element);
    aReplyText reply(CSession::maxReplySize);
    reply.Add(listHead(element, err));
    if (err == 0 && hits && !nodeBlocks(hits, reply, uint32_t(end.size() + 1))) {
        bookError();
        return answer({listHead(element, errRemoteTooLarge), end});
    }
    reply.Add(end);
    return answer(reply.Block());
}

int32_t CServer::searchBook(Request& request) {
    std::string domain;
    std::string expression;
    if (!needId(request) || !need(request, "dom", "400 Bad Request - Missing Domain", domain) ||
        !need(request, "exp", "400 Bad Request - Missing Expression", expression))
        return failed(request);
    uint32_t err = errRemoteNoSearch;
    TPtr<CFindList> hits;
    if (searchMode_ != 0) {
        TPtr<CSearch> search = new CSearch(book_);
        hits = search->Search(domain.c_str(), expression.c_str(), searchMode_ == 2);
        err = search->Error();
        const uint32_t fromBook = bookError();
        if (err == 0) err = fromBook;
    }
    return answerNodes("sbr", err, TPtr<CList>(hits));
}

// ---- locks ----

int32_t CServer::lockRegion(Request& request) {
    std::string loc;
    std::string wait;
    if (!needId(request) || !need(request, "loc", "400 Bad Request - Missing Lock Location", loc) ||
        !need(request, "wait", "400 Bad Request - Missing Lock Wait", wait))
        return failed(request);
    const uint32_t location = locationOf(loc);
    uint32_t err = 0;
    bool locked = false;
    if (mayUse(location, true, err)) {
        locked = lockNode(location, !wait.starts_with('0'));
        err = bookError();
    }
    if (locked) HoldsLock(++locksHeld_ > 0);
    return answer({okLine("llr", err, locked)});
}

// Waited for as the book waits for a node held elsewhere (for CLocalBook::kLockWaitMs, tried
// again after pauses that grow), looking meanwhile whether the client asks on.
bool CServer::lockNode(uint32_t location, bool wait) {
    TPtr<CRef> ref = new CRef(location);
    const int64_t until = NowMs() + int64_t(CLocalBook::kLockWaitMs);
    for (uint32_t pause = 1;; pause = std::min(pause * 2, CLocalBook::kLockPauseMs)) {
        if (book_->Lock(ref, noWait)) return true;
        const uint32_t error = book_->Error();
        book_->SetError(error);
        if (!wait || error != errBookLocked || NowMs() >= until) return false;
        // A client whose next request is there while this one waits pipelines: it settles as
        // one does, and gives way after this reply.
        pipelines();
        Pause(pause);
    }
}

int32_t CServer::unlockRegion(Request& request) {
    std::string loc;
    if (!needId(request) || !need(request, "loc", "400 Bad Request - Missing Unlock Location", loc))
        return failed(request);
    const uint32_t location = locationOf(loc);
    uint32_t err = 0;
    bool unlocked = false;
    if (mayUse(location, true, err)) {
        unlocked = book_->Unlock(new CRef(location));
        err = bookError();
    }
    if (unlocked && locksHeld_ > 0) HoldsLock(--locksHeld_ > 0);
    return answer({okLine("ulr", err, unlocked)});
}

// ---- keys ----

// The mark is the first character of its value (none of an empty one).
bool CServer::needKey(Request& request, char& mark, std::string& key) {
    std::string text;
    if (!need(request, "mark", "400 Bad Request - Missing Mark", text)) return false;
    mark = text.empty() ? '\0' : text[0];
    return need(request, "key", "400 Bad Request - Missing Key", key);
}

int32_t CServer::makeBookKey(Request& request) {
    char mark = 0;
    std::string key;
    std::string loc;
    if (!needId(request) || !needKey(request, mark, key) ||
        !need(request, "loc", "400 Bad Request - Missing Location", loc))
        return failed(request);
    const uint32_t location = locationOf(loc);
    uint32_t err = 0;
    bool made = false;
    if (mayUse(location, true, err)) {
        made = book_->MakeBookKey(mark, key.c_str(), new CRef(location), false);
        err = bookError();
    }
    return answer({okLine("mkr", err, made)});
}

int32_t CServer::ifBookKey(Request& request) {
    char mark = 0;
    std::string key;
    if (!needId(request) || !needKey(request, mark, key)) return failed(request);
    const bool found = book_->IfBookKey(mark, key.c_str(), false);
    return answer({okLine("ikr", bookError(), found)});
}

int32_t CServer::findBookKey(Request& request) {
    char mark = 0;
    std::string key;
    if (!needId(request) || !needKey(request, mark, key)) return failed(request);
    TPtr<CFindList> hits = new CFindList;
    hits->FindKey(book_, mark, key.c_str(), false);
    const uint32_t err = hits->Error();
    bookError();
    return answerNodes("fkr", err, TPtr<CList>(hits));
}

int32_t CServer::deleteBookKey(Request& request) {
    char mark = 0;
    std::string key;
    std::string loc;
    if (!needId(request) || !needKey(request, mark, key) ||
        !need(request, "loc", "400 Bad Request - Location", loc))
        return failed(request);
    // A name deleted for location 0 goes whatever node it names: that node is the one changed.
    uint32_t location = locationOf(loc);
    if (location == 0 && mark == 'N') location = namedNode(key);
    uint32_t err = 0;
    bool deleted = false;
    if (location == 0 || mayUse(location, true, err)) {
        deleted = book_->DeleteBookKey(mark, key.c_str(), new CRef(locationOf(loc)), false);
        err = bookError();
    }
    return answer({okLine("dkr", err, deleted)});
}

int32_t CServer::renameNode(Request& request) {
    std::string oldName;
    std::string newName;
    if (!needId(request) || !need(request, "old", "400 Bad Request - Missing Old Name", oldName) ||
        !need(request, "new", "400 Bad Request - Missing New Name", newName))
        return failed(request);
    uint32_t err = 0;
    bool renamed = false;
    const uint32_t location = oldName.empty() ? 0 : namedNode(oldName);
    if (location == 0 || mayUse(location, true, err)) {
        renamed = book_->RenameNode(oldName.c_str(), newName.c_str(), false);
        err = bookError();
    }
    return answer({okLine("rnr", err, renamed)});
}

// ---- parts and nodes ----

uint32_t CServer::namedNode(const std::string& name) {
    TPtr<CFindList> named = new CFindList;
    named->FindKey(book_, 'N', name.c_str(), false);
    bookError();
    TPtr<CFindItem> hit = named->FindItem(1);
    return hit ? hit->GetRef()->Loc() : 0;
}

bool CServer::mayCreate(uint32_t& err) {
    const uint32_t root = namedNode(kRootTopic);
    if (root != 0) return mayUse(root, true, err);
    err = errRemoteNoRight;
    return false;
}

bool CServer::partFileAllowed(const std::string& name, bool write, uint32_t& err) {
    if (!ServedPartName(book_->Name(), name)) {
        err = errBookPartName;
        return false;
    }
    if (write && !name.empty() && !ListedUser(userName_)) {
        err = errRemoteNoRight;
        return false;
    }
    if (write && HoldsCode(name) && !TrustedHost(CommIP())) {
        Log('D', "CServer.partFile:      * Refused the code file %s from the untrusted host %s",
            name.c_str(), CommIPPtr());
        err = errRemoteNoRight;
        return false;
    }
    return true;
}

// The part's lines go straight into the reply: a part of many short lines costs its bytes,
// not a line item each.
int32_t CServer::readPart(Request& request) {
    std::string partText;
    std::string name;
    std::string loc;
    if (!needId(request) || !need(request, "part", "400 Bad Request - Missing Part Id", partText))
        return failed(request);
    request.attributes.Get("name", name);
    if (!need(request, "loc", "400 Bad Request - Missing Lock Location", loc))
        return failed(request);
    const uint32_t location = locationOf(loc);
    uint32_t err = 0;
    TPtr<aPartReply> reply = new aPartReply;
    if (partFileAllowed(name, false, err) && mayRead(location, name, err)) {
        const bool read = book_->ReadPartLines(new CRef(location), numberOf(partText), name.c_str(),
                                               TPtr<CStrReader>(reply));
        err = bookError();
        if (read && err == 0) return answer(reply->Reply());
    }
    // The type of a part found and not sent: no list, or larger than a client reads.
    const bool found = err == errRemotePartType || err == errBookPartSize;
    return answer({aPartReply::Head(found ? reply->StoredType() : int16_t(0), err)});
}

bool CServer::mayRead(uint32_t location, const std::string& name, uint32_t& err) {
    TPtr<aManifestFields> fields;
    if (!mayUse(location, false, err, &fields)) return false;
    if (name.empty() || ListedUser(userName_) || namesFile(fields->Manifest(), name)) return true;
    err = errRemoteNoRight;
    return false;
}

bool CServer::partOf(Request& request, int16_t type, aBodyLines::aSpan span, bool xmlText,
                     TPtr<CStrList>& part) {
    if (type == iStrList) {
        part = new aBodyPart(request.lines.Block(), request.lines.Bytes(), span, xmlText);
        return true;
    }
    part = listOf(type);
    return !part || keepLines(request, span, xmlText, *part);
}

bool CServer::keepLines(Request& request, aBodyLines::aSpan span, bool xmlText, CStrList& into) {
    if (span.lines > kMostListLines) {
        ackError("413 Request Entity Too Large");
        return false;
    }
    request.lines.Each(span, [&](std::string_view line) {
        into.StrInsert(xmlText ? DecodedXML(line).c_str() : std::string(line).c_str(), atTail);
        return true;
    });
    return true;
}

int32_t CServer::writePart(Request& request) {
    std::string loc;
    std::string type;
    std::string partText;
    std::string name;
    if (!needId(request) || !need(request, "loc", "400 Bad Request - Missing Lock Location", loc) ||
        !need(request, "type", "400 Bad Request - Missing Type Number", type, true))
        return failed(request);
    if (numberOf(type) == 0) return refuse(request, "400 Bad Request - Missing Type Number");
    if (!need(request, "part", "400 Bad Request - Missing Part ID", partText, true))
        return failed(request);
    request.attributes.Get("name", name);
    const uint32_t location = locationOf(loc);
    const int16_t partNumber = numberOf(partText);
    TPtr<CStrList> part;
    if (!partOf(request, numberOf(type), request.rest(), false, part)) return failed(request);
    uint32_t err = errRemotePartType;
    bool written = false;
    // Every reader of the node takes its part 0 for its manifest.
    if (part && (partNumber != 0 || part->Isa(iManifest))) {
        if (partFileAllowed(name, true, err) && mayUse(location, true, err)) {
            written =
                book_->WritePart(new CRef(location), partNumber, TPtr<CAtom>(part), name.c_str());
            err = bookError();
        }
    }
    return answer({okLine("wpr", err, written)});
}

int32_t CServer::createNode(Request& request) {
    std::string type;
    std::string name;
    if (!needId(request) ||
        !need(request, "type", "400 Bad Request - Missing Type Number", type, true))
        return failed(request);
    if (numberOf(type) == 0) return refuse(request, "400 Bad Request - Missing Type Number");
    request.attributes.Get("name", name);
    aBodyLines::aSpan manifestLines;
    if (!request.lines.Section("<manifest>", "</manifest>", manifestLines))
        return refuse(request, "400 Bad Request - Missing Manifest");
    TPtr<CManifest> manifest = new CManifest;
    if (!keepLines(request, manifestLines, true, *manifest)) return failed(request);
    TPtr<CRef> ref = new CRef;
    bool created = false;
    uint32_t err = 0;
    if (mayCreate(err)) {
        // Without its section the manifest has no fields, not even the name to make it under.
        if (!manifest->FindSection(CManifest::kSection)) {
            err = errManifestNoSection;
        } else if (!freeName(*manifest)) {
            err = errBookKeyIndex;
        } else {
            aBodyLines::aSpan bodyLines;
            const bool hasBody = request.lines.Section("<body>", "</body>", bodyLines);
            TPtr<CStrList> content;
            if (!partOf(request, numberOf(type), bodyLines, true, content)) return failed(request);
            if (content && !hasBody) return refuse(request, "400 Bad Request - Missing Manifest");
            err = errRemotePartType;
            if (content && partFileAllowed(name, true, err)) {
                created = book_->CreateNode(ref, TPtr<CAtom>(manifest), TPtr<CAtom>(content),
                                            name.c_str());
                err = bookError();
            }
        }
    }
    return answer({"<crr loc='" + std::to_string(created ? ref->Loc() : 0) + "' err='" +
                   std::to_string(err) + "' ok='" + (created ? "1" : "0") + "'/>"});
}

// A manifest without a name is given a new unique one.
bool CServer::freeName(CManifest& manifest) {
    if (manifest.GetManifestField("Name").empty()) {
        char id[40];
        GetID(id, int16_t(sizeof id));
        manifest.PutManifestField("Name", id);
        manifest.SetError(0);
    }
    const bool taken = book_->IfBookKey('N', manifest.GetManifestField("Name").c_str(), false);
    return bookError() == 0 && !taken;
}
