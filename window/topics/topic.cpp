/*
 * Answers for one node's name, texts, manifest and body, reading them from the book only when
 * asked. Getters of manifest fields first let a deferred topic read its manifest, then answer from
 * the cached one. Setters go through ownManifest, so a manifest shared with other readers is
 * copied before its first change. What is set here stays in memory, since these functions write
 * nothing to the book. Book failures pass through checked, which keeps the code for Error and
 * hands the text to report.
 */
#include "window/topics/topic.h"

#include "base/core/assert.h"
#include "base/core/map.h"
#include "base/core/strings.h"
#include "base/core/syslog.h"
#include "platform/gui/dialog.h"
#include "platform/gui/input.h"
#include "window/system/controls/dialog.h"
#include "window/system/events/system.h"
#include "window/topics/pendinghits.h"

const char* const TargetTypes[8] = {"U", "A", "C", "P", "L", "I", "K", "S"};

CTopic::CTopic() { SetTypeCode(kType); }

CTopic::CTopic(CReceiver* parent) : CReceiver(parent, true) {
    SetTypeCode(kType);
    if (parent && parent->Isa(iTopic)) book_ = static_cast<CTopic*>(parent)->book_;
}

CTopic::CTopic(CReceiver* parent, TPtr<CTopic> other) : CReceiver(parent, true) {
    SetTypeCode(kType);
    if (other) {
        book_ = other->book_;
        ref_ = other->ref_;
    }
    // The other topic's book is only a fallback: a topic parent overwrites it, even with an empty
    // handle, so a child starts out in the same book as its parent.
    if (parent && parent->Isa(iTopic)) book_ = static_cast<CTopic*>(parent)->book_;
    if (other) {
        SetText(other->GetTextPtr());
        SetSort(other->GetSortPtr());
        name_ = other->name_;
    }
}

CTopic::CTopic(CReceiver* parent, const char* text, const char* name, TPtr<CRef> ref,
               const char* sort)
    : CReceiver(parent, true), ref_(ref) {
    SetTypeCode(kType);
    if (parent && parent->Isa(iTopic)) book_ = static_cast<CTopic*>(parent)->book_;
    SetText(text);
    SetSort(sort);
    SetName(name);
}

CTopic::~CTopic() {
    // Children never made go with their records; the made ones go with the tree.
    if (HasPending()) SetPending(false);
    // The system object shows scripts the topic whose script runs, without counting it.
    CSystem* system = CSystem::GetInstance();
    if (system && system->Topic() == this) system->Topic(nullptr);
    // Whoever marks the topic as book owner must leave it a book to close, or the assertion below
    // fails.
    if (ownsBook_) {
        TL_ASSERT_AS(book_, "CTopic: book");
        book_->Close();
    }
}

uint32_t CTopic::Error() {
    const uint32_t code = bookError_;
    bookError_ = 0;
    return code;
}

// ---- name, title, note, form ----

void CTopic::SetName(const char* name) { name_ = name ? name : ""; }

std::string CTopic::GetName() {
    // A name already set wins over the manifest's and costs no read. The second test is needed
    // because the deferred read may have changed the name.
    if (name_.empty()) readDeferred();
    if (name_.empty() && manifest_) name_ = field("Name");
    return name_;
}

bool CTopic::SetTitle(const char* title) {
    // The tree text changes in any case; the result only tells whether a cached manifest took the
    // title as well.
    SetText(title);
    readDeferred();
    return manifest_ && ownManifest()->PutManifestField("Title", title ? title : "");
}

std::string CTopic::GetTitle() {
    readDeferred();
    return manifest_ ? field("Title") : GetText();
}

std::string CTopic::GetNote() {
    readDeferred();
    return field("Note");
}

bool CTopic::SetFormA(const char* form) {
    readDeferred();
    return manifest_ && ownManifest()->PutManifestField("Form", form ? form : "");
}

std::string CTopic::GetFormA() {
    readDeferred();
    return field("Form");
}

std::string CTopic::field(const char* name) const {
    return manifest_ ? manifest_->FieldText(name) : std::string();
}

CManifest* CTopic::ownManifest() {
    // Copy on first write: the flag goes down with the copy, so later calls change that same copy.
    // The pointer returned is borrowed, as manifest_ keeps the ownership.
    if (manifest_ && manifestShared_) manifest_ = new CManifest(manifest_);
    manifestShared_ = false;
    return manifest_.Ptr();
}

// ---- source, image, manifest ----

// A reference that names no node (a search's topic, made for the window only) has no manifest
// to read: the book would only answer with an error.
std::string CTopic::SourceType(const char* verb) {
    readDeferred();
    if (!manifest_ && ref_ && ref_->Loc() != 0) ReadManifest(book_);
    if (!manifest_) return "book";
    return manifest_->SourceType(field("Source").c_str(), verb);
}

int32_t CTopic::ImageID(uint32_t state) { return imageFor(SourceType("image"), state); }

int32_t CTopic::imageFor(const std::string& sourceType, uint32_t state) {
    CSystem* system = CSystem::GetInstance();
    TPtr<CMap> images = system ? system->ImageMap() : TPtr<CMap>();
    if (!images) return 1;
    // Source type "book" in state 0 looks up "book.0"; a missing entry gives image 1, just as a
    // missing map does.
    const std::string key = sourceType + "." + std::to_string(state);
    if (!images->Exists(key.c_str(), nullptr, true)) return 1;
    return StrToLong(images->GetFirstMap(key.c_str(), true).c_str());
}

std::string CTopic::chosenName(const char* name) {
    if (name && *name) return name;
    char id[64];
    GetID(id, sizeof id);
    return id;
}

void CTopic::NewManifest(TPtr<CBook> book, const char* title, const char* name,
                         const char* source) {
    book = chosen(book);
    name_ = chosenName(name);
    SetTitle(title);
    // SetManifest also lowers the deferred and shared marks, so the fields below can go straight
    // into the new manifest, and no later deferred read replaces it.
    SetManifest(new CManifest);
    manifest_->NewManifest(book ? book->GetManifestTemplate() : TPtr<CStrList>());
    manifest_->PutManifestField("Name", name_.c_str());
    // An empty title or source is not written, which leaves the field as NewManifest set it up.
    if (title && *title) manifest_->PutManifestField("Title", title);
    if (source && *source) manifest_->PutManifestField("Source", source);
}

TPtr<CManifest> CTopic::GetManifest() {
    readDeferred();
    if (!manifest_ && book_) ReadManifest(book_);
    if (!manifest_) SysLog::Log('D', "CTopic.GetManifest: manifest missing");
    // Without a manifest this does nothing and the result is an empty handle, which callers have
    // to test for.
    getEvents();
    return TPtr<CManifest>(ownManifest());
}

// ---- body ----

void CTopic::SetBody(TPtr<CAtom> body) {
    TL_ASSERT_AS(!body || body->Isa(iStrList), "CTopic.SetBody: body->Isa(iStrList)");
    body_ =
        body ? TPtr<CStrList>(static_cast<CStrList*>(body.Ptr())) : TPtr<CStrList>(new CStrList);
}

TPtr<CStrList> CTopic::GetBody(bool force) {
    // An empty body counts as unread, so a node whose body has no lines is looked at again on each
    // call.
    if ((!body_ || body_->IsEmpty()) && book_) {
        readDeferred();
        const std::string name = manifest_ ? GetBodyName() : std::string();
        // Testing force first spares a forced read the work of finding the source type, which may
        // itself read the manifest.
        if (force || EqualNoCase(SourceType("open"), "EDIT")) ReadBody(book_, name.c_str());
    }
    if (!body_) body_ = new CStrList;
    return body_;
}

std::string CTopic::GetBodyName() {
    readDeferred();
    if (!manifest_) return std::string();
    std::string source = field("Source");
    size_t first = 0;
    while (first < source.size() && !isalnum(static_cast<unsigned char>(source[first]))) ++first;
    // When no letter or digit was found, first equals the size, and substr gives an empty string
    // there.
    std::string name = source.substr(first);
    while (!name.empty() && IsBlank(name.back())) name.pop_back();
    for (char& c : name) c = AsciiUpper(c);
    return name;
}

// ---- book errors ----

bool CTopic::checked(CAtom* source, const char* format, const char* title) {
    // The code is recorded even when it is 0, so a success wipes an earlier failure; a null source
    // counts as a success.
    Error(source ? source->Error() : 0);
    if (bookError_ == 0) return true;
    char text[160];
    // The code goes in as a long, so format needs one matching conversion such as %ld. A text over
    // 159 characters is cut.
    snprintf(text, sizeof text, format, long(bookError_));
    report(text, title);
    return false;
}

void CTopic::report(const std::string& text, const char* title) {
    // Logged through "%s" so that a percent sign inside the text is not taken for a conversion.
    SysLog::Log('D', "%s", text.c_str());
    // A box waits for a user: never on a session thread, nor where nobody can answer it.
    if (!gui::IsGuiThread() || !gui::DialogsRunForReal()) return;
    TPtr<CMessageBox> box = new CMessageBox(title, text.c_str(), WDW_OKBUTTON);
    box->Run();
}
