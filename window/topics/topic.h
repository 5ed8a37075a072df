// CTopic: one node of a book seen as a tree node and event receiver. It knows the node's name,
// its book and its reference there, and reads on demand the node's manifest (its named
// properties), its body (text lines) and the events document built from the manifest's
// "Events" (or "Run") field. Child topics are the receiver's tree children, so events a topic
// does not handle climb to its parent.
//
// Relations between topics exist only as keys of the book: a name key (kind 'N') per node, and
// relation keys (kind 'A') "{domain}:{type}.{text}" naming the targets of a topic along a
// target type (TargetTypes). The targets of X along "C" are its children, along "P" its
// parents; the key text of X is its title for "A" and its name for every other type.
//
// Book errors: every operation that calls the book records the book's code in the topic
// (Error() hands it out once), logs "Error N encountered while ..." at level 'D' and answers
// false or an empty handle. A message box is shown only on the GUI thread with a user to answer
// it: book-server sessions and headless runs never stop on one.
//
// Scripts of a topic (its events document and the fields run by RunZintra) run for a local
// book, and for a remote book only when its host is listed in the trusted-hosts preference
// (window/topics/trust.h); a refused run is logged.
//
// Threads: a topic belongs to the thread that made it; it takes no lock of its own, and the
// book locks inside its own operations. The current topic a script run sees is per thread.
#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "base/book/book.h"
#include "base/book/findlist.h"
#include "base/book/manifest.h"
#include "base/book/ref.h"
#include "base/core/ptr.h"
#include "base/core/strlist.h"
#include "base/dom/document.h"
#include "window/system/events/event.h"
#include "window/system/events/receiver.h"
#include "window/system/typecodes.h"
#include "window/topics/hitfacts.h"

// The target types, in this order; the first six have names.
extern const char* const TargetTypes[8];
constexpr const char* UniqueType = "U";
constexpr const char* AliasType = "A";
constexpr const char* ChildType = "C";
constexpr const char* ParentType = "P";
constexpr const char* LinkType = "L";
constexpr const char* InverseType = "I";

// Codes the topic operations set themselves.
constexpr uint32_t errTopicNameTaken = 2607;  // a node with the chosen name exists already
constexpr uint32_t errTopicBodyType = 2612;   // a body that is neither a block nor a string list

// Script event codes and their attribute names in an events document; ended by {0, ""}.
struct TopicEventName {
    uint32_t code;
    const char* name;
};
extern const TopicEventName TopicEventNames[];
// The name of a code; null when the table has none.
const char* EventNameOf(uint32_t code);

// Event codes a topic answers.
constexpr uint32_t WDE_NSCRIPT = 0x841B;  // a tree's script notification: the notice's value
constexpr uint32_t WDE_RUNCMD = 0x1000C;  // the Run command: the argument is the script text
constexpr uint32_t WDE_TREEPOPUP = 0x8556;
constexpr uint32_t WDE_TREEDROPPOPUP = 0x8557;
constexpr uint32_t WDE_TEXTPOPUP = 0x8558;
constexpr uint32_t WDE_TEXTDROPPOPUP = 0x8559;

class CTopic : public CReceiver {
    TL_TYPE(Topic, CReceiver)
public:
    // The title the substitute of an unreadable manifest carries.
    static constexpr const char* kCorrupt = "*** Corrupt ***";

    CTopic();
    // Inserted as the parent's last child; a topic parent lends its book.
    explicit CTopic(CReceiver* parent);
    // Another topic's node again: its book (the parent's when the parent is a topic), reference,
    // texts and name; the manifest, body and events are read again when asked.
    CTopic(CReceiver* parent, TPtr<CTopic> other);
    // A node found in a book: tree text, name, reference and sort text.
    CTopic(CReceiver* parent, const char* text, const char* name, TPtr<CRef> ref, const char* sort);
    // Closes the book when the topic opened it itself.
    ~CTopic() override;

    // The code of the last book operation, handed out once.
    uint32_t Error() override;
    uint32_t Error(uint32_t code) { return bookError_ = code; }
    // Without a recorded code: the last code stays 0.
    uint32_t PeekError() const { return bookError_; }

    // ---- name, title, note, form (the cached manifest only) ----
    void SetName(const char* name);
    // The name; taken from the cached manifest's "Name" when empty.
    std::string GetName();
    // Sets the tree text and, with a cached manifest, its "Title"; false without one.
    bool SetTitle(const char* title);
    // The manifest's "Title", else the tree text without a manifest.
    std::string GetTitle();
    std::string GetNote();
    bool SetFormA(const char* form);
    // Empty without a manifest or a form.
    std::string GetFormA();
    bool HasForm() { return !GetFormA().empty(); }

    // ---- source, image, manifest ----
    // The source type for the verb; "book" without a manifest (read first when a node exists).
    std::string SourceType(const char* verb);
    int32_t MimeType() const { return 1; }
    // The image map's index for "{image type}.{state}"; 1 when it has none.
    int32_t ImageID(uint32_t state);
    // A new manifest from the book's template (null book: the topic's), written nowhere. An
    // empty name gets a new identifier.
    void NewManifest(TPtr<CBook> book, const char* title, const char* name, const char* source);
    // The cached manifest, read first when none is; rebuilds the events document. A manifest
    // the topic shares with its book's kept reads is copied first: what the caller changes is
    // the topic's own.
    TPtr<CManifest> GetManifest();
    // Replaces the cached manifest (the reading and creating operations use this too).
    void SetManifest(TPtr<CManifest> manifest) {
        manifest_ = manifest;
        deferred_ = false;
        manifestShared_ = false;
    }

    // ---- body ----
    // A string list (asserted) or, for null, a new empty list.
    void SetBody(TPtr<CAtom> body);
    // The body, read when null or empty (forced, or when the source opens as "EDIT"); never
    // null.
    TPtr<CStrList> GetBody(bool force);
    // The "Source" field's plain file name, upper-cased, after leading punctuation; empty when
    // it names no plain file (it holds a separator or is "." or "..") and without a cached
    // manifest.
    std::string GetBodyName();

    // ---- reading and writing ----
    TPtr<CManifest> ReadManifest(TPtr<CBook> book, TPtr<CRef> ref);
    // ReadManifest, but possibly the book's kept manifest, shared with every other reader: the
    // caller only reads it (CManifest::FieldView, the access checks) and never changes it.
    TPtr<CManifest> ReadSharedManifest(TPtr<CBook> book, TPtr<CRef> ref) {
        return readManifest(book, ref, true);
    }
    TPtr<CManifest> ReadManifest(TPtr<CBook> book);
    bool WriteManifest(TPtr<CBook> book, TPtr<CRef> ref, TPtr<CManifest> manifest);
    bool WriteManifest(TPtr<CBook> book);
    TPtr<CAtom> ReadBody(TPtr<CBook> book, TPtr<CRef> ref, const char* name);
    TPtr<CAtom> ReadBody(TPtr<CBook> book, const char* name);
    // Lines that would not read back whole (longer than 1023 characters, or holding a line
    // break) are refused with errRecordLineEnd before anything is written, and the report says
    // which.
    bool WriteBody(TPtr<CBook> book, TPtr<CRef> ref, const char* name, TPtr<CAtom> content);
    bool WriteBody(TPtr<CBook> book, const char* name, TPtr<CAtom> content);
    // A new topic for the node, without a parent; empty on a book error.
    TPtr<CTopic> ReadTopic(TPtr<CBook> book, const char* domain, TPtr<CRef> ref);
    TPtr<CTopic> ReadTopic(TPtr<CFindItem> item);
    // The topic's own node: manifest, events and body.
    bool ReadTopicRaw(TPtr<CBook> book);

    // ---- events and scripts ----
    bool OnEvent(CEvent* event) override;
    bool onShowTreePopup(CEvent*) { return onMenuItems("TreePopup"); }
    bool onShowTreeDropPopup(CEvent*) { return onMenuItems("TreeDropPopup"); }
    bool onShowTextPopup(CEvent*) { return onMenuItems("TextPopup"); }
    bool onShowTextDropPopup(CEvent*) { return onMenuItems("TextDropPopup"); }
    // Adds the field's menu definition to the current menu; true when it began with "$".
    bool onMenuItems(const char* field);
    // Sends the events document's script for the event to the current window; false.
    bool onEvent(CEvent* event);
    // Rebuilds the events document from the cached manifest; true when one was built.
    bool getEvents();
    // The attributes of the events document: the "Events" field, else the "Run" field.
    static std::string eventsText(const CManifest& manifest);
    // Builds the events document from the attributes; true when one was built, and nothing is
    // done for none.
    bool loadEvents(const std::string& attributes);
    TPtr<CDocument> GetEvents() {
        readDeferred();
        return events_;
    }
    // Runs the field as a script call; the runtime's answer, 0 when nothing ran.
    int32_t RunZintra(const char* field);
    // A named event (CEvent::NameOf) runs the events document's script of its name as a script
    // call in the runtime of this thread, with the event as the system object's current event;
    // false, so that the event goes on to the parent.
    bool onNamedEvent(CEvent* event);
    // Whether this topic's scripts may run: a local book, or a remote one on a trusted host.
    bool MayRunScripts();

    // ---- relation keys ----
    // The key text of this topic for the type: the title for "A", else the name.
    std::string KeyText(const char* targetType);
    // "{domain}:{type}.{text}" without blanks (a leading one stays), upper-cased.
    static std::string RelationKey(const char* domain, const char* targetType, const char* text);

    // ---- creation ----
    bool MakeNamedTopic(TPtr<CBook> book, const char* title, const char* name, const char* source,
                        const char* domain);
    TPtr<CTopic> MakeNamedTopic(TPtr<CBook> book, TPtr<CManifest> manifest, TPtr<CAtom> body,
                                const char* domain);
    TPtr<CTopic> MakeTopic(TPtr<CBook> book, const char* title, const char* name,
                           const char* source, const char* domain);
    TPtr<CTopic> MakeTopic(TPtr<CBook> book, TPtr<CManifest> manifest, TPtr<CAtom> body,
                           const char* domain);
    bool MakeTopic(TPtr<CBook> book, TPtr<CTopic> child, const char* domain);

    // ---- aliases and links ----
    bool AddAlias(TPtr<CBook> book, const char* domain, const char* targetType, const char* inKey);
    bool AddLink(TPtr<CBook> book, TPtr<CTopic> target, const char* domain, const char* linkType,
                 const char* inverseType);
    bool CutLink(TPtr<CBook> book, TPtr<CTopic> target, const char* domain, const char* linkType,
                 const char* inverseType);

    // ---- queries and export ----
    TPtr<CTopic> ReadNamedTopic(TPtr<CBook> book, const char* domain, const char* name);
    TPtr<CTopic> ReadRootTopic(TPtr<CBook> book);
    bool HasTargets(TPtr<CBook> book, const char* domain, const char* targetType);
    bool IsTarget(TPtr<CBook> book, const char* domain, const char* targetType, TPtr<CTopic> other);
    bool FindTargets(TPtr<CFindList> list, TPtr<CBook> book, const char* domain,
                     const char* targetType);
    // FindTargets without the hits: the targets' locations are appended, in the same order. The
    // mark, when given, names the book's answer (CBook::FindMarkedRefs).
    bool FindTargetNodes(std::vector<uint32_t>& nodes, TPtr<CBook> book, const char* domain,
                         const char* targetType, aReadMark* mark = nullptr);
    bool ReadSearch(TPtr<CFindList> list, const char* domain, const char* userName,
                    const char* userKeys);
    // ReadSearch for a list of any length: the same children, in the same order and with the
    // same images, but each keeps its manifest and events document unread until something asks
    // for them. Only what the order, the count and the image take (title, sort text, read keys,
    // source, whether it has children) is read for every hit, from the manifest the book keeps,
    // or taken from the facts kept, which keep what was read for the next search. Where one
    // text orders them all and this topic has no children yet, the children made from kept
    // facts are made only when first reached (CList::SetPending): a window shows a page of
    // them, and whoever walks, counts or changes the children sees all of them as made.
    bool ReadSearchDeferred(TPtr<CFindList> list, const char* domain, const char* userName,
                            const char* userKeys, CHitFacts* kept = nullptr);
    bool ReadTargets(TPtr<CBook> book, const char* domain, const char* targetType,
                     const char* userName, const char* userKeys);
    TPtr<CTopic> FindFirstTopic(const char* name);
    TPtr<CTopic> FindNextTopic(const char* name);
    // Copies the source topic (and with deep its subtree along "C") under this topic into the
    // destination book; a node met twice on the way (a cycle of links) is copied once.
    bool CopyTree(TPtr<CTopic> source, TPtr<CBook> from, TPtr<CBook> to, const char* domain,
                  const char* userName, const char* userKeys, bool deep);
    TPtr<CFindItem> FindItem();
    // The topic as XML lines; names, values and body text escaped.
    TPtr<CStrList> GetXML();

    // ---- inline accessors ----
    TPtr<CBook> GetBook() const { return book_; }
    void SetBook(TPtr<CBook> book) { book_ = book; }
    TPtr<CRef> GetRef() const { return ref_; }
    // The node reference becomes a reference of its own to the given one's node, none for
    // none; the previous reference stays as it was.
    void CopyRef(TPtr<CRef> ref) { ref_ = ref ? TPtr<CRef>(new CRef(ref)) : TPtr<CRef>(); }
    void SetRef(TPtr<CRef> ref) {
        outerRef_ = ref_;
        ref_ = ref;
    }
    void RestoreRef() { ref_ = outerRef_; }
    bool IsBookOwner() const { return ownsBook_; }
    void SetBookOwner(bool owns) { ownsBook_ = owns; }
    uint32_t GetExpand() const { return expandKind_; }
    void SetExpand(uint32_t kind) { expandKind_ = kind; }

protected:
    // The children ReadSearchDeferred left to be made (CList::SetPending), a batch at a time.
    void makePending(bool all) override;
    int32_t pendingNumber() const override;
    void showPending(bool shown) override;
    bool pendingShown() const override;

private:
    // The children ReadSearchDeferred left to be made (window/topics/pendinghits.h).
    struct PendingHits;
    // Children made at once when a walk reaches the ones still to be made: a page and more.
    static constexpr size_t kMadeAtOnce = 64;

    TPtr<CBook> chosen(const TPtr<CBook>& book) const { return book ? book : book_; }
    // Records the book's code; on a failure logs the message (with the code) and shows it on
    // the GUI thread with a user. True when the code is 0.
    bool checked(CAtom* source, const char* format, const char* title);
    // Logs and, where a user can answer, shows the text.
    void report(const std::string& text, const char* title);
    // The substitute of a manifest that is missing.
    TPtr<CManifest> corruptManifest(TPtr<CBook> book);
    // ReadManifest; shared: the book's kept manifest, not to be changed (ReadSharedManifest).
    TPtr<CManifest> readManifest(TPtr<CBook> book, TPtr<CRef> ref, bool shared);
    // The sort text a topic read with this manifest gets: the field SortOn names.
    static std::string sortText(const CManifest& manifest);
    // What ReadTopic takes from a node's manifest read shared: the manifest and the texts a
    // topic is made with.
    struct SharedRead {
        explicit SharedRead(TPtr<CManifest> read);
        TPtr<CManifest> manifest;
        std::string title;
        std::string name;
        std::string sort;
        std::string events;
    };
    // The topic ReadTopic makes of what it read.
    static TPtr<CTopic> sharedTopic(const TPtr<CBook>& book, const TPtr<CRef>& ref,
                                    SharedRead&& read);
    // The image map's index for the source type and state; 1 when it has none.
    static int32_t imageFor(const std::string& sourceType, uint32_t state);
    // A child of ReadSearchDeferred, without its image, read from the book; empty when the user
    // keys may not read it. failed is set when the hit could not be read; facts get what was
    // read.
    TPtr<CTopic> readHit(CFindItem& item, const char* domain, const char* userKeys, bool& failed,
                         CHitFacts::Facts& facts);
    // A child of ReadSearchDeferred, without its image, made from a readable hit's facts.
    static TPtr<CTopic> hitTopic(const CHitFacts::Facts& facts, const TPtr<CBook>& book,
                                 TPtr<CRef> ref);
    // The child of ReadSearchDeferred at place at of the hits, with its image and shown as its
    // fellows are; the hits let go of it.
    static TPtr<CTopic> madeHit(PendingHits& hits, uint32_t at);
    // The children ReadSearchDeferred read, placed (see there); uniform when one text, the sort
    // text or the title, orders them all.
    void placeHits(std::unique_ptr<PendingHits> hits, bool uniform);
    // The manifest and events of a topic that ReadSearchDeferred left unread, read now.
    void readDeferred() {
        if (deferred_) readDeferredManifest();
    }
    void readDeferredManifest();
    // Where a body file lies: the book's folder (read and written through the book) or the
    // process-wide book folder (read and written there); a remote book's always with its
    // server. False when in neither, or when the name is not a plain file name.
    bool bodyFile(TPtr<CBook> book, const std::string& name, std::string& path, bool& inBook);
    TPtr<CTopic> newChild(TPtr<CManifest> manifest);
    // Steps of creation; each true when it went well.
    bool duplicateFree(TPtr<CBook> book, const std::string& name, const char* format);
    bool writeNode(TPtr<CBook> book, CTopic& topic, const char* format);
    bool nameKey(TPtr<CBook> book, const std::string& name, TPtr<CRef> ref);
    // The title alias and the child-of key name the node just made (MakeNewNodeKey).
    bool titleAlias(TPtr<CBook> book, const std::string& title, TPtr<CRef> ref, const char* domain);
    bool family(TPtr<CBook> book, const std::string& parentName, const std::string& childName,
                TPtr<CRef> childRef, const char* domain);
    bool makeTopic(TPtr<CBook> book, TPtr<CTopic> topic, const char* domain);
    // The writes of making a topic, as one run of the book's writes (BeginWrites): its node and
    // keys land together, or none of them, and wait for the disk once.
    bool inOneRun(TPtr<CBook> book, const std::function<bool()>& writes);
    // A name given, or a new identifier.
    static std::string chosenName(const char* name);
    bool copyTree(TPtr<CTopic> source, TPtr<CBook> from, TPtr<CBook> to, const char* domain,
                  const char* userKeys, bool deep, std::vector<uint32_t>& visited);
    bool runAllowed(const char* what);
    // The events document's script for the event name (case ignored); empty when none.
    std::string eventScript(const std::string& name) const;
    // Runs the text as a script call (see RunZintra); what names it in the log.
    int32_t runCall(std::string value, const char* what);
    // Each topic as a child at its sorted place, in the order given among equals.
    void insertSorted(std::vector<TPtr<CTopic>>& topics);
    // A field of the cached manifest, read without writing to it; empty without a manifest.
    std::string field(const char* name) const;
    // The cached manifest to change (null without one): one shared with the book's kept reads
    // is replaced by a copy of the topic's own first.
    CManifest* ownManifest();

    std::string name_;
    TPtr<CBook> book_;
    TPtr<CRef> ref_;
    TPtr<CRef> outerRef_;
    TPtr<CManifest> manifest_;
    // The manifest is the book's kept one (CBook::ReadSharedManifest), which nobody changes.
    bool manifestShared_ = false;
    TPtr<CStrList> body_;
    TPtr<CDocument> events_;
    uint32_t expandKind_ = 0;
    bool ownsBook_ = false;
    uint32_t bookError_ = 0;
    // Made by ReadSearchDeferred and not read yet.
    bool deferred_ = false;
    // The children ReadSearchDeferred left to be made; null when none are.
    std::unique_ptr<PendingHits> hits_;
};
