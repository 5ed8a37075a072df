// The local book's keys. A node name ('N') maps straight to its node; every other kind maps to
// a reference chain listing its nodes. Changes hold the book lock; lookups take none.
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "base/book/findlist.h"
#include "base/book/localbook.h"
#include "base/core/assert.h"
#include "base/core/strings.h"
#include "base/core/syslog.h"

namespace {

// The longest key text a caller may give (the prepared key adds its kind).
constexpr size_t kLongestKey = CBook::kKeyBuffer - 2;

}  // namespace

// Refuses a key before anything touches the index, and records why. An empty key always fails with
// errBookKeyEmpty; logEmpty only decides whether that is also logged, so a plain existence test
// stays quiet.
bool CLocalBook::keyUsable(const char* operation, const char* key, bool cut, bool logEmpty) {
    if (!file_->FileIsOpen()) return Fail(errBookOpen);
    if (StrEmpty(key)) {
        if (logEmpty) SysLog::Log('D', "CLocalBook.%s: Key empty", operation);
        return Fail(errBookKeyEmpty);
    }
    const size_t length = std::strlen(key);
    // Without cut the text and one more character must stay below the file's key size: with a size
    // of 32, 30 characters pass and 31 fail. With cut only the buffer bound applies. That bound
    // holds in both cases, because prepare copies the text into a kKeyBuffer array without
    // checking its length.
    if ((!cut && length + 1 >= file_->SizeKey()) || length >= kLongestKey) {
        SysLog::Log('D', "CLocalBook.%s: Key too long (%s)", operation, key);
        return Fail(errBookKeyLong);
    }
    return true;
}

// The caller must have passed the key through the length checks first, as strcpy trusts them. Kind
// '$' means the prepared text carries its own kind in its first character, so kind is rewritten
// for the caller, which then branches on it to choose between name and chain.
void CLocalBook::prepare(char& kind, const char* key, char* prepared) {
    std::strcpy(prepared, key);
    prepKey(kind, prepared, int16_t(kKeyBuffer), int16_t(file_->SizeKey()));
    if (kind == '$') kind = prepared[0];
}

// False means either absent or unreadable. Only a read failure sets the error code, so callers
// that act on absence test code() before they go on.
bool CLocalBook::findKey(char* prepared, uint32_t& location) {
    TPtr<CRef> ref = new CRef;
    const bool found = file_->FindKey(prepared, ref);
    location = ref->Loc();
    if (!found && file_->CAtom::Error() != 0) failFile(errFileRead);
    return found;
}

bool CLocalBook::IfBookKey(char kind, const char* key, bool cut) {
    pending("IfBookKey");
    if (!keyUsable("IfBookKey", key, cut, false)) return false;
    char prepared[kKeyBuffer];
    prepare(kind, key, prepared);
    uint32_t location = 0;
    uint32_t entry = 0;
    if (!file_->FileIsOpen() || !keptValid()) return findKeyRead(prepared, location, nullptr);
    // Room is made before the lookup, since making it may empty all that is kept, and a place
    // handed out earlier would then point at nothing.
    keepRoom(1);
    return findKeyRead(prepared, location, &entry);
}

// Appends to nodes and never clears it. The return value speaks for the last key looked up only:
// for kind 'A' it can be false while the name has already added a node, so callers look at nodes
// and code() instead. With made set, the places of the entries used are noted there, which lets
// forgetKey find this lookup later.
bool CLocalBook::findRefs(char kind, const char* key, std::vector<uint32_t>& nodes, bool cut,
                          bool chains, Kept::Refs* made) {
    if (!keyUsable("FindBookKey", key, cut, true)) return false;
    if (kind == 'A') {
        Kept::Refs named;
        // Kind 'A' gathers the node named by the same text first, then the chain under its own
        // key. A missing name is no failure, only a read error stops here. The name's place is
        // kept apart in made->name, so a change to the name also voids the 'A' lookup.
        const bool found = findRefs('N', key, nodes, cut, chains, made ? &named : nullptr);
        if (made) made->name = named.key;
        if (!found && code() != 0) return false;
    }
    char prepared[kKeyBuffer];
    prepare(kind, key, prepared);
    if (kind != 'N' && !chains) return false;
    uint32_t location = 0;
    if (!findKeyRead(prepared, location, made ? &made->key : nullptr)) return false;
    if (kind == 'N') {
        if (location != 0) nodes.push_back(location);
        return true;
    }
    if (!chainRead(location, nodes, made ? &made->chain : nullptr)) return failFile(errFileRead);
    return true;
}

bool CLocalBook::FindBookRefs(char kind, const char* key, std::vector<uint32_t>& nodes, bool cut) {
    aReadMark mark;
    return FindMarkedRefs(kind, key, nodes, cut, mark);
}

bool CLocalBook::FindMarkedRefs(char kind, const char* key, std::vector<uint32_t>& nodes, bool cut,
                                aReadMark& mark) {
    pending("FindBookKey");
    // The vector may arrive with nodes from earlier calls, so success is measured by growth: three
    // before and three after means nothing was found.
    const size_t before = nodes.size();
    refsRead(kind, key, nodes, cut, mark);
    return code() == 0 && nodes.size() > before;
}

bool CLocalBook::FindBookKey(char kind, const char* key, TPtr<CList> hits, bool cut) {
    pending("FindBookKey");
    TPtr<CFindList> list = tlCast<CFindList>(hits);
    TL_ASSERT_AS(list, "FindList");
    std::vector<uint32_t> nodes;
    aReadMark mark;
    refsRead(kind, key, nodes, cut, mark);
    list->FindInsertNodes(TPtr<CBook>(this), nodes);
    return code() == 0 && list->Number() > 0;
}

// Entering a name again for the same node succeeds without a write; a name held by another node is
// refused. The kept entry is forgotten first, so no later lookup answers from before the change.
bool CLocalBook::makeName(char* prepared, uint32_t node) {
    forgetKey(prepared, 0);
    uint32_t named = 0;
    if (findKey(prepared, named)) return named == node || Fail(errBookNameTaken);
    if (code() != 0) return false;
    return file_->InsertKey(prepared, new CRef(node)) || failFile(errBookKeyIndex);
}

// A new chain is written before its key: a stop in between leaves an unreachable bucket, never
// a key without its chain.
bool CLocalBook::makeChained(char* prepared, TPtr<CRef> node, bool fresh) {
    uint32_t chain = 0;
    const bool exists = findKey(prepared, chain);
    // This follows the lookup because the chain's location is needed to forget the kept chain
    // along with the key, and it precedes the error test so that a failed read forgets the key
    // too.
    forgetKey(prepared, chain);
    if (code() != 0) return false;
    // InsertNewRef is taken only when the caller vouches, through fresh, that the node is new to
    // an existing chain. Location 0 asks InsertRef to begin a chain, and the location it returns
    // is what the new key will point to.
    const uint32_t at = exists && fresh ? file_->InsertNewRef(chain, node)
                                        : file_->InsertRef(exists ? chain : 0, node);
    if (at == 0 || file_->CAtom::Error() != 0) {
        SysLog::Log('D', "CLocalBook.MakeBookKey: Could not insert ref for %s key (%s)",
                    exists ? "existing" : "new", prepared);
        return failFile(errBookKeyIndex);
    }
    if (exists) return true;
    return file_->InsertKey(prepared, new CRef(at)) || failFile(errBookKeyIndex);
}

bool CLocalBook::keyWanted(const char* key, TPtr<CRef> node) {
    if (!file_->FileIsOpen()) return Fail(errBookOpen);
    if (StrEmpty(key)) {
        SysLog::Log('D', "CLocalBook.MakeBookKey: Key empty");
        return Fail(errBookKeyEmpty);
    }
    return (node && node->Loc() != 0) || Fail(errBookLocation);
}

// The helpers' return values are dropped on purpose: each failure leaves its code, and that code
// decides both how the journal ends and what is returned. The code is therefore cleared once the
// lock is held, so an older error cannot spoil this change.
bool CLocalBook::makeKey(char kind, const char* key, TPtr<CRef> node, bool cut, bool fresh) {
    if (!keyUsable("MakeBookKey", key, cut, true)) return false;
    char prepared[kKeyBuffer];
    prepare(kind, key, prepared);
    if (!bookLock("MakeBookKey")) return false;
    SetError(0);
    journalBegin();
    if (kind == 'N') {
        makeName(prepared, node->Loc());
    } else {
        makeChained(prepared, node, fresh);
    }
    // Called after a failed step as well, since part of the change may already have reached the
    // file.
    changed();
    journalEnd(code() == 0);
    bookUnlock();
    return code() == 0;
}

bool CLocalBook::MakeBookKey(char kind, const char* key, TPtr<CRef> node, bool cut) {
    pending("MakeBookKey");
    return inRun(runGoesOn() && makeBookKey(kind, key, node, cut));
}

bool CLocalBook::makeBookKey(char kind, const char* key, TPtr<CRef> node, bool cut) {
    if (!keyWanted(key, node)) return false;
    TPtr<CFindList> found = new CFindList;
    // While writing_ is set keptValid answers false, so this lookup goes to the file and not to
    // kept entries.
    writing_ = true;
    const bool named = FindBookKey(kind, key, found, cut) && found->FindRef(node);
    writing_ = false;
    // A node already found needs no write. For kind 'A' its name counts: if node 40 is named
    // "sun", asking for 'A' "sun" on 40 ends here and no chain entry is made.
    if (named) return true;
    return makeKey(kind, key, node, cut, false);
}

// Only a node name can name a node made just now: for kind 'A' the name of the same text is
// looked up as MakeBookKey does, the chain is not read.
bool CLocalBook::MakeNewNodeKey(char kind, const char* key, TPtr<CRef> node, bool cut) {
    pending("MakeBookKey");
    return inRun(runGoesOn() && makeNewNodeKey(kind, key, node, cut));
}

bool CLocalBook::makeNewNodeKey(char kind, const char* key, TPtr<CRef> node, bool cut) {
    if (!keyWanted(key, node)) return false;
    std::vector<uint32_t> named;
    writing_ = true;
    // With chains false, kinds other than 'N' and 'A' leave the list empty and go straight on to
    // makeKey. The result is ignored because for 'A' it is false even when the name was found.
    findRefs(kind, key, named, cut, false, nullptr);
    writing_ = false;
    if (std::find(named.begin(), named.end(), node->Loc()) != named.end()) return true;
    return makeKey(kind, key, node, cut, true);
}

// Location 0 in node means delete the name whatever it points to; any other location must match.
// If the name points to 40, then 0 and 40 delete it and 41 is refused. A name that does not exist
// counts as deleted, and node is set to 0 to tell the caller so.
bool CLocalBook::deleteName(char* prepared, TPtr<CRef> node) {
    forgetKey(prepared, 0);
    uint32_t named = 0;
    if (!findKey(prepared, named)) {
        node->Loc(0);
        return code() == 0;
    }
    if (node->Loc() != 0 && node->Loc() != named) return Fail(errBookNameTaken);
    return file_->DeleteKey(prepared, node) || failFile(errFileWrite);
}

bool CLocalBook::deleteChained(char* prepared, TPtr<CRef> node) {
    uint32_t chain = 0;
    const bool exists = findKey(prepared, chain);
    forgetKey(prepared, chain);
    if (!exists) return code() == 0;
    const bool emptied = file_->DeleteRef(chain, node);
    if (file_->CAtom::Error() != 0) return failFile(errFileWrite);
    // The key goes only once its chain has no nodes left, so no key remains pointing at an empty
    // chain.
    if (!emptied) return true;
    return file_->DeleteKey(prepared, new CRef) || failFile(errFileWrite);
}

bool CLocalBook::DeleteBookKey(char kind, const char* key, TPtr<CRef> node, bool cut) {
    pending("DeleteBookKey");
    return inRun(runGoesOn() && deleteBookKey(kind, key, node, cut));
}

// Kind 'A' removes the node from the chain alone. A node that also bears the name is still found
// under 'A' afterwards, through that name.
bool CLocalBook::deleteBookKey(char kind, const char* key, TPtr<CRef> node, bool cut) {
    if (!keyUsable("DeleteBookKey", key, cut, true)) return false;
    if (!node) return Fail(errBookLocation);
    char prepared[kKeyBuffer];
    prepare(kind, key, prepared);
    if (!bookLock("DeleteBookKey")) return false;
    SetError(0);
    journalBegin();
    if (kind == 'N') {
        deleteName(prepared, node);
    } else {
        deleteChained(prepared, node);
    }
    changed();
    journalEnd(code() == 0);
    bookUnlock();
    return code() == 0;
}

// The new name is entered before anything is removed only in thought: the old name goes first
// (the hash has no move), and comes back when the new one cannot be entered.
bool CLocalBook::rename(char* oldKey, char* newKey) {
    forgetKey(oldKey, 0);
    forgetKey(newKey, 0);
    uint32_t node = 0;
    if (!findKey(oldKey, node)) return code() != 0 ? false : Fail(errBookNoName);
    uint32_t taken = 0;
    // If the new name already leads to this node, as when both texts prepare to the same key,
    // nothing is deleted or inserted.
    if (findKey(newKey, taken)) return taken == node || Fail(errBookNameTaken);
    if (code() != 0) return false;
    TPtr<CRef> ref = new CRef;
    if (!file_->DeleteKey(oldKey, ref)) return failFile(errBookRename);
    if (file_->InsertKey(newKey, ref)) return true;
    // The failure is recorded before the old name is put back, so the caller still sees the rename
    // as failed even when the restoring insert succeeds.
    failFile(errBookKeyIndex);
    file_->InsertKey(oldKey, ref);
    file_->Error();
    return false;
}

bool CLocalBook::RenameNode(const char* oldName, const char* newName, bool cut) {
    pending("RenameNode");
    return inRun(runGoesOn() && renameNode(oldName, newName, cut));
}

bool CLocalBook::renameNode(const char* oldName, const char* newName, bool cut) {
    if (!file_->FileIsOpen()) return Fail(errBookOpen);
    const char* which[] = {"Old", "New"};
    const char* names[] = {oldName, newName};
    // Both names are checked before the lock is taken, so a bad new name cannot leave the old one
    // half removed.
    for (int i = 0; i < 2; ++i) {
        if (StrEmpty(names[i])) {
            SysLog::Log('D', "CLocalBook.RenameNode: %s name empty", which[i]);
            return Fail(errBookKeyEmpty);
        }
        const size_t length = std::strlen(names[i]);
        if ((!cut && length + 1 >= file_->SizeKey()) || length >= kLongestKey) {
            SysLog::Log('D', "CLocalBook.RenameNode: %s name too long (%s)", which[i], names[i]);
            return Fail(errBookKeyLong);
        }
    }
    char oldKey[kKeyBuffer];
    char newKey[kKeyBuffer];
    char kind = 'N';
    prepare(kind, oldName, oldKey);
    prepare(kind, newName, newKey);
    if (!bookLock("RenameNode")) return false;
    SetError(0);
    journalBegin();
    rename(oldKey, newKey);
    changed();
    journalEnd(code() == 0);
    bookUnlock();
    return code() == 0;
}
