/*
 * Stores topics in a book and ties them together with keys: 'N' keys lead from a name to a node,
 * 'A' keys carry title aliases and relations between topics. The creation methods share one path:
 * settle on a name, refuse it if taken, then write the node and its keys inside inOneRun. The node
 * goes first because the keys point at the ref it is created with, and the steps are joined with
 * && so that the first failure skips the rest. AddAlias, AddLink and CutLink instead change keys
 * of topics that already have a ref_, without opening a run themselves.
 */
#include <cstring>
#include <functional>

#include "base/core/block.h"
#include "base/core/strings.h"
#include "base/core/syslog.h"
#include "window/topics/topic.h"

// ---- relation keys ----

std::string CTopic::KeyText(const char* targetType) {
    // Alias keys are spelled with the title, every other relation with the name. targetType goes
    // straight to strcmp, so it must not be null.
    return std::strcmp(targetType, AliasType) == 0 ? GetTitle() : GetName();
}

// In the key's own room: an expansion makes one key per child.
std::string CTopic::RelationKey(const char* domain, const char* targetType, const char* text) {
    return MakeKey(domain, targetType, text);
}

// ---- creation steps ----

bool CTopic::inOneRun(TPtr<CBook> book, const std::function<bool()>& writes) {
    const char* format = "Error %ld encountered while making a topic";
    if (!book->BeginWrites()) {
        checked(book, format, "Making a topic");
        return false;
    }
    // The lambda runs to its end before this method returns, which is why callers can capture
    // their locals by reference.
    const bool made = writes();
    // EndWrites is told whether the steps succeeded. When it returns true the answer is still
    // made, so a failed step remains a failure; when it returns false the whole creation fails,
    // even if each step went well.
    if (book->EndWrites(made)) return made;
    checked(book, format, "Making a topic");
    return false;
}

// True only when the lookup worked and found no 'N' key for the name. A taken name sets
// errTopicNameTaken, while a failed lookup leaves whatever checked recorded, so callers can tell
// the two apart.
bool CTopic::duplicateFree(TPtr<CBook> book, const std::string& name, const char* format) {
    const bool taken = book->IfBookKey('N', name.c_str(), false);
    if (!checked(book, format, "Making a topic")) return false;
    if (!taken) return true;
    Error(errTopicNameTaken);
    return false;
}

bool CTopic::writeNode(TPtr<CBook> book, CTopic& topic, const char* format) {
    topic.ref_ = new CRef;
    std::string source = topic.field("Source");
    std::string part;
    // A Source starting with '$' names the part file for the body: "$notes.txt" gives the part
    // "notes.txt". Any other Source is left in the manifest and the part stays empty.
    if (!source.empty() && source[0] == '$') {
        part = Trimmed(source.substr(1).c_str());
        // With no body lines to store, no part file is named, even if Source asks for one.
        if (!topic.body_ || topic.body_->IsEmpty()) part.clear();
    }
    book->CreateNode(topic.ref_, TPtr<CAtom>(topic.ownManifest()), TPtr<CAtom>(topic.body_),
                     part.c_str());
    return checked(book, format, "Making a topic");
}

bool CTopic::nameKey(TPtr<CBook> book, const std::string& name, TPtr<CRef> ref) {
    book->MakeBookKey('N', name.c_str(), ref, false);
    return checked(book, "Error %ld encountered while making the name key", "Making a topic");
}

bool CTopic::titleAlias(TPtr<CBook> book, const std::string& title, TPtr<CRef> ref,
                        const char* domain) {
    // An untitled topic simply gets no alias; that counts as success, so the run goes on.
    if (title.empty()) return true;
    const std::string key = RelationKey(domain, AliasType, title.c_str());
    book->MakeNewNodeKey('A', key.c_str(), ref, true);
    return checked(book, "Error %ld encountered while making the title alias", "Making a topic");
}

// Must be called on the parent, since the second key points at this topic's ref_. For parent
// "Root" and child "Leaf", the ChildType key with text "Root" leads to the child, and the
// ParentType key with text "Leaf" leads back to the parent.
bool CTopic::family(TPtr<CBook> book, const std::string& parentName, const std::string& childName,
                    TPtr<CRef> childRef, const char* domain) {
    const std::string childOf = RelationKey(domain, ChildType, parentName.c_str());
    book->MakeNewNodeKey('A', childOf.c_str(), childRef, false);
    if (!checked(book, "Error %ld encountered while making the child-of alias", "Making a topic"))
        return false;
    const std::string parentOf = RelationKey(domain, ParentType, childName.c_str());
    book->MakeBookKey('A', parentOf.c_str(), ref_, false);
    return checked(book, "Error %ld encountered while making the parent-of alias",
                   "Making a topic");
}

namespace {

// The body a manifest form stores: a string list as it is, a block as its lines, none as an
// empty list; anything else is refused.
bool bodyLines(TPtr<CAtom> body, TPtr<CStrList>& lines) {
    if (!body) {
        lines = new CStrList;
    } else if (body->Isa(iStrList)) {
        // The caller's list itself is taken, not a copy, so the topic and the caller then share
        // it.
        lines = TPtr<CStrList>(static_cast<CStrList*>(body.Ptr()));
    } else if (body->Isa(iBlock)) {
        lines = new CStrList;
        lines->BlockTo(body);
    } else {
        return false;
    }
    return true;
}

}  // namespace

// ---- creation ----

bool CTopic::MakeNamedTopic(TPtr<CBook> book, const char* title, const char* name,
                            const char* source, const char* domain) {
    book = chosen(book);
    if (!book) return false;
    const std::string chosenOne = chosenName(name);
    if (!duplicateFree(book, chosenOne, "Error %ld by finding a duplicate topic name"))
        return false;
    // The new topic lives in a local object; this topic's own manifest, body and ref_ are left
    // alone.
    TPtr<CTopic> stored = new CTopic;
    stored->manifest_ = new CManifest;
    stored->manifest_->NewManifest(book->GetManifestTemplate());
    stored->manifest_->PutManifestField("Name", chosenOne.c_str());
    if (title && *title) stored->manifest_->PutManifestField("Title", title);
    if (source && *source) stored->manifest_->PutManifestField("Source", source);
    // As the body is empty, writeNode names no part file here, even for a source such as
    // "$notes.txt".
    stored->body_ = new CStrList;
    return inOneRun(book, [&] {
        return writeNode(book, *stored, "Error %ld encountered while creating a topic") &&
               titleAlias(book, title ? title : "", stored->ref_, domain) &&
               nameKey(book, chosenOne, stored->ref_);
    });
}

// Turns this very topic into the stored one and returns it, rather than making a child. The
// manifest is set before the checks, so it stays set when a taken name or an unsuitable body ends
// the call.
TPtr<CTopic> CTopic::MakeNamedTopic(TPtr<CBook> book, TPtr<CManifest> manifest, TPtr<CAtom> body,
                                    const char* domain) {
    book = chosen(book);
    if (!book || !manifest) return TPtr<CTopic>();
    SetManifest(manifest);
    std::string name = GetName();
    if (name.empty()) {
        name = chosenName(nullptr);
        SetName(name.c_str());
        // Stored with the node: a topic read again finds the name it was made with.
        manifest_->PutManifestField("Name", name.c_str());
    }
    if (!duplicateFree(book, name, "Error %ld while testing for a duplicate topic name"))
        return TPtr<CTopic>();
    TPtr<CStrList> lines;
    if (!bodyLines(body, lines)) {
        Error(errTopicBodyType);
        report("Error body not a CBlock or a CStrList", "Making a topic");
        return TPtr<CTopic>();
    }
    body_ = lines;
    const bool made = inOneRun(book, [&] {
        return writeNode(book, *this, "Error %ld encountered while creating a topic") &&
               nameKey(book, name, ref_) && titleAlias(book, GetTitle(), ref_, domain);
    });
    return made ? TPtr<CTopic>(this) : TPtr<CTopic>();
}

// Sets the manifest directly, so the child holds the same object as the caller, and a field put
// into one shows in the other.
TPtr<CTopic> CTopic::newChild(TPtr<CManifest> manifest) {
    TPtr<CTopic> child = new CTopic(this);
    child->manifest_ = manifest;
    return child;
}

TPtr<CTopic> CTopic::MakeTopic(TPtr<CBook> book, const char* title, const char* name,
                               const char* source, const char* domain) {
    book = chosen(book);
    if (!book) return TPtr<CTopic>();
    const std::string chosenOne = chosenName(name);
    if (!duplicateFree(book, chosenOne, "Error %ld while testing for a duplicate topic name"))
        return TPtr<CTopic>();
    TPtr<CManifest> manifest = new CManifest;
    manifest->NewManifest(book->GetManifestTemplate());
    manifest->PutManifestField("Name", chosenOne.c_str());
    manifest->PutManifestField("Title", title ? title : "");
    if (source && *source) manifest->PutManifestField("Source", source);
    TPtr<CTopic> child = newChild(manifest);
    child->name_ = chosenOne;
    child->ref_ = new CRef;
    const bool made = inOneRun(book, [&] {
        // The node is created here without writeNode, so a '$' in Source names no part file for
        // it.
        book->CreateNode(child->ref_, TPtr<CAtom>(manifest), TPtr<CAtom>(new CStrList), "");
        if (!checked(book, "Error %ld encountered while creating topic", "Making a topic") ||
            !nameKey(book, chosenOne, child->ref_))
            return false;
        // A parent without a ref, or with one whose Loc is 0, has nothing for family to point at:
        // the child then gets its node and name key only, without title alias or relation keys.
        if (!ref_ || ref_->Loc() == 0) return true;
        return titleAlias(book, title ? title : "", child->ref_, domain) &&
               family(book, name_, chosenOne, child->ref_, domain);
    });
    return made ? child : TPtr<CTopic>();
}

TPtr<CTopic> CTopic::MakeTopic(TPtr<CBook> book, TPtr<CManifest> manifest, TPtr<CAtom> body,
                               const char* domain) {
    book = chosen(book);
    if (!book || !manifest) return TPtr<CTopic>();
    TPtr<CTopic> child = newChild(manifest);
    std::string name = child->GetName();
    if (name.empty()) {
        name = chosenName(nullptr);
        child->SetName(name.c_str());
        // Written into the caller's manifest, before the duplicate check, so the chosen name
        // remains there even if the call then fails.
        manifest->PutManifestField("Name", name.c_str());
    }
    if (!duplicateFree(book, name, "Error %ld while testing for a duplicate topic name"))
        return TPtr<CTopic>();
    TPtr<CStrList> lines;
    if (!bodyLines(body, lines)) {
        Error(errTopicBodyType);
        report("Error body not a CBlock or a CStrList", "Making a topic");
        return TPtr<CTopic>();
    }
    child->body_ = lines;
    // family is called whatever ref_ holds, unlike in the form that takes a title, so this topic
    // needs its own ref_ beforehand.
    const bool made = inOneRun(book, [&] {
        return writeNode(book, *child, "Error %ld encountered while creating a topic") &&
               nameKey(book, name, child->ref_) &&
               titleAlias(book, child->GetTitle(), child->ref_, domain) &&
               family(book, name_, name, child->ref_, domain);
    });
    return made ? child : TPtr<CTopic>();
}

bool CTopic::MakeTopic(TPtr<CBook> book, TPtr<CTopic> child, const char* domain) {
    book = chosen(book);
    // Comes before the test of manifest_, because a child whose reading was put off has no
    // manifest until now and would be turned down.
    if (child) child->readDeferred();
    if (!book || !child || !child->manifest_) return false;
    std::string name = child->GetName();
    if (name.empty()) {
        name = chosenName(nullptr);
        child->SetName(name.c_str());
        // Goes through ownManifest because a child that came from ReadTopic may hold the manifest
        // the book keeps.
        child->ownManifest()->PutManifestField("Name", name.c_str());
    }
    // A taken name gives a plain false here; duplicateFree would also have set errTopicNameTaken.
    const bool taken = book->IfBookKey('N', name.c_str(), false);
    if (!checked(book, "Error %ld while testing for a duplicate topic name", "Making a topic") ||
        taken)
        return false;
    return inOneRun(book, [&] {
        return makeTopic(book, child, domain) &&
               family(book, GetName(), name, child->ref_, domain);
    });
}

// Opens no run of its own: the caller wraps it in inOneRun together with the family keys.
bool CTopic::makeTopic(TPtr<CBook> book, TPtr<CTopic> topic, const char* domain) {
    book = chosen(book);
    if (!topic->body_) topic->body_ = new CStrList;
    if (!writeNode(book, *topic, "Error %ld encountered while creating a topic")) return false;
    if (!nameKey(book, topic->GetName(), topic->ref_)) return false;
    return titleAlias(book, topic->GetTitle(), topic->ref_, domain);
}

// ---- aliases and links ----

bool CTopic::AddAlias(TPtr<CBook> book, const char* domain, const char* targetType,
                      const char* inKey) {
    book = chosen(book);
    if (!book || !inKey || !*inKey || !ref_) return false;
    const std::string key = RelationKey(domain, targetType, inKey);
    const bool unique = std::strcmp(targetType, UniqueType) == 0;
    const char* format = "Error %ld encountered while adding an alias";
    // A unique alias is an 'N' key. If the key exists, the call succeeds and writes nothing,
    // without looking at which topic the key leads to.
    if (unique) {
        const bool exists = book->IfBookKey('N', key.c_str(), false);
        if (!checked(book, format, "Adding an alias")) return false;
        if (exists) return true;
    }
    book->MakeBookKey(unique ? 'N' : 'A', key.c_str(), ref_, !unique);
    return checked(book, format, "Adding an alias");
}

bool CTopic::AddLink(TPtr<CBook> book, TPtr<CTopic> target, const char* domain,
                     const char* linkType, const char* inverseType) {
    book = chosen(book);
    if (!book || !target || !ref_ || !target->ref_) return false;
    // An existing link ends the call with success before either key is written, so the inverse is
    // not looked at in that case.
    const bool linked = target->IsTarget(book, domain, linkType, TPtr<CTopic>(this));
    // IsTarget ran on the target and left its error there; it is copied over so that the test and
    // the report below see it.
    Error(target->Error());
    if (bookError_ != 0) {
        checked(this, "Error %ld encountered while adding a link", "Adding a link");
        return false;
    }
    if (linked) return true;
    // The key is spelled with this topic and points at the target; the inverse is the other way
    // round. Linking "Ann" to "Bob" makes a linkType key "Ann" leading to Bob's ref and an
    // inverseType key "Bob" leading to Ann's. An empty text skips its key without an error.
    const std::string text = KeyText(linkType);
    if (!text.empty()) {
        book->MakeBookKey('A', RelationKey(domain, linkType, text.c_str()).c_str(), target->ref_,
                          false);
        if (!checked(book, "Error %ld encountered while making a link", "Adding a link"))
            return false;
    }
    if (!inverseType || !*inverseType) return true;
    const std::string inverse = target->KeyText(inverseType);
    if (inverse.empty()) return true;
    book->MakeBookKey('A', RelationKey(domain, inverseType, inverse.c_str()).c_str(), ref_, false);
    return checked(book, "Error %ld encountered while making an inverse link", "Adding a link");
}

bool CTopic::CutLink(TPtr<CBook> book, TPtr<CTopic> target, const char* domain,
                     const char* linkType, const char* inverseType) {
    book = chosen(book);
    if (!book || !target || !ref_ || !target->ref_) return false;
    // The keys are rebuilt from the present names or titles, so they match those made by AddLink
    // only if these are unchanged since. Cut the links before renaming a topic.
    const std::string text = KeyText(linkType);
    if (!text.empty()) {
        book->DeleteBookKey('A', RelationKey(domain, linkType, text.c_str()).c_str(), target->ref_,
                            false);
        if (!checked(book, "Error %ld encountered while cutting a link", "Cutting a link"))
            return false;
    }
    if (!inverseType || !*inverseType) return true;
    const std::string inverse = target->KeyText(inverseType);
    if (inverse.empty()) return true;
    book->DeleteBookKey('A', RelationKey(domain, inverseType, inverse.c_str()).c_str(), ref_,
                        false);
    return checked(book, "Error %ld encountered while cutting an inverse link", "Cutting a link");
}
