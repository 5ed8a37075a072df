// A topic's properties in an entry dialog, the session's manifest template, and a text window's
// looks written back into a manifest.
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "base/config/prefs.h"
#include "base/dom/xpath.h"
#include "window/editing/treewind.h"
#include "window/session/bodywindow.h"
#include "window/session/booksession.h"
#include "window/session/sessiontext.h"
#include "window/system/controls/accept.h"
#include "window/system/events/helpers.h"
#include "window/system/events/system.h"
#include "window/system/graphics/metrics.h"
#include "window/system/windows/app.h"

namespace {

// Lets the user edit a topic's manifest properties, builds a manifest template with blank values,
// and copies a text window's font, wrap and place into a manifest. An edit event is resolved to a
// topic and a window; one routine then locks the node, reads its manifest, runs the dialog, writes
// what changed and passes a new title on to body windows and tree rows. The lock spans reading to
// writing, so the order of those steps matters. The template is kept in manifestProperties_, while
// a window's looks only go into the manifest passed in, and storing that is left to the caller.
constexpr uint32_t editTopicScript = 34132;
constexpr const char* propertiesTitle = "Editing Topic Properties";
constexpr const char* lockedText =
    "Warning: Your changes will be ignored.\nSomeone else got here first.";

// The entry type of a property in the dialog.
const char* propertyType(const std::string& name) {
    static const struct {
        const char* name;
        const char* type;
    } types[] = {
        {"Name", "-"},
        {"FirstDate", "-"},
        {"LastDate", "-"},
        {"Owner", "-"},
        {"Source", "F"},
        {"Form", "F|forms|Forms {*.frm}|*.frm"},
        {"Run", "F|kivs|Run Modules {*.kiv}|*.kiv"},
        {"Exposure", "A"},
    };
    // Case does not matter, so "owner" finds "Owner" and gives "-". A name outside the table, such
    // as "Title", gives the empty type and not null.
    for (const auto& known : types) {
        if (EqualNoCase(name, known.name)) return known.type;
    }
    return "";
}

// The tooltip the preferences give a property; the name is quoted, so a name from a book
// cannot change what the expression selects.
std::string propertyTip(const std::string& name) {
    CPreferences* prefs = CPreferences::GetInstance();
    if (!prefs) return "";
    return prefs->LockedStringPref("manifest",
                                   ("property[@name=" + XPathLiteral(name) + "]/@tooltip").c_str());
}

// The node lock a properties edit holds, released on every way out.
class PropertiesLock {
public:
    // Asks for the lock without waiting. A refusal is kept in locked_ and does not end the edit,
    // so the caller must test Locked() before it writes. The book must not be null.
    PropertiesLock(TPtr<CBook> book, TPtr<CRef> ref) : book_(book), ref_(ref) {
        locked_ = book_->Lock(ref_, noWait);
        CSessionReports::bookError(book_, "", "");
    }
    // Unlocks only what the constructor got: after a refusal the node is not this object's to
    // release.
    ~PropertiesLock() {
        if (!locked_) return;
        book_->Unlock(ref_);
        CSessionReports::bookError(book_, "", "");
    }
    bool Locked() const { return locked_; }

private:
    // Held here, so the unlock goes to the book and node that were locked even if the topic is
    // given others meanwhile.
    TPtr<CBook> book_;
    TPtr<CRef> ref_;
    bool locked_ = false;
};

// The properties of the manifest's section, in order.
std::vector<std::pair<std::string, std::string>> propertiesOf(CManifest& manifest) {
    // Copies, because the edit later moves the manifest's position while it walks this list. The
    // caller must have found the section first.
    std::vector<std::pair<std::string, std::string>> items;
    for (bool more = manifest.GotoFirstItem(); more; more = manifest.GotoNextItem())
        items.emplace_back(manifest.GetName(), manifest.GetValue());
    return items;
}

}  // namespace

TPtr<CBook> CBookSession::BookOf(CTopic* topic) {
    // The topic's own book comes first. Only a book owner without one falls back, and only to the
    // topic directly above; anything else without a book gives null.
    if (topic->GetBook() || !topic->IsBookOwner()) return topic->GetBook();
    CTree* parent = topic->ParentRaw();
    return parent && parent->Isa(iTopic) ? static_cast<CTopic*>(parent)->GetBook() : TPtr<CBook>();
}

TPtr<CTopic> CBookSession::CurrentTopic(TPtr<CBook>& book) {
    TPtr<CTopic> topic = tlAs<CTopic>(CSystem::GetInstance()->Topic());
    if (!topic || EqualNoCase(topic->GetTextPtr(), "Discards")) return TPtr<CTopic>();
    // The book is set only once a topic has passed the test above, so callers must go by the
    // returned topic and not by what the book held before.
    book = BookOf(topic.Ptr());
    return book ? topic : TPtr<CTopic>();
}

bool CBookSession::onEditTopic(CEvent* event) {
    CAtom* item = event->Item();
    CSystem* system = CSystem::GetInstance();
    CReceiver* window = system->Window();
    CAtom* node = system->Topic();
    if (item && item->Isa(iNotify)) {
        auto* notice = static_cast<CNotify*>(item);
        window = notice->Sender();
        // Data1 is taken as a node only when the notice counts no words; otherwise the node
        // becomes null and the test below ends the handler.
        node = notice->NumberWords() ? nullptr : static_cast<CAtom*>(notice->Data1());
    }
    if (!window || !window->Isa(iWindow) || !node || !node->Isa(iTopic)) return true;
    auto* topic = static_cast<CTopic*>(node);
    if (EqualNoCase(topic->GetTextPtr(), "Discards")) return true;
    editProperties(topic, static_cast<CWindow*>(window), true, true);
    return true;
}

// The early exits return true although nothing was stored; only a run through to the end returns
// whether a property changed. With tips set, a new title goes in through SetTitle, without it
// through SetText.
bool CBookSession::editProperties(CTopic* topic, CWindow* window, bool tips, bool trim) {
    // A script or the open dialog may take the topic out of its tree; this keeps it alive until
    // the end.
    TPtr<CTopic> held(topic);
    System::SetAppCursor(System::cursorWait);
    TPtr<CBook> book = BookOf(topic);
    if (!book) {
        System::SetAppCursor(System::cursorArrow);
        return true;
    }
    CSystem* system = CSystem::GetInstance();
    bool changed = false;
    std::optional<std::string> newTitle;
    {
        // Locked before the manifest is read, so the values shown are those the lock protects. The
        // block ends the lock before the window is repainted.
        PropertiesLock lock(book, topic->GetRef());
        TPtr<CManifest> manifest = topic->ReadManifest(book);
        topicError(topic, "", "");
        const std::string keys = system->UserKeys();
        // A user without the right to edit leaves here, before the warning, the script or the
        // dialog can come up.
        if (!manifest || manifest->CantEdit(keys.c_str())) {
            System::SetAppCursor(System::cursorArrow);
            return true;
        }
        if (!lock.Locked()) SessionBox(propertiesTitle, lockedText, kSessionOkBox);
        // A topic script may replace the dialog: when Send returns true the edit is over. It runs
        // only under the lock, with the topic made the system's current one.
        if (lock.Locked() && system->DoEvents()) {
            System::SetAppCursor(System::cursorArrow);
            system->Topic(topic);
            if (CEvent::Send(topic, this, editTopicScript, nullptr, 0)) return true;
            System::SetAppCursor(System::cursorWait);
        }
        System::SetAppCursor(System::cursorArrow);
        if (!manifest->FindSection("Manifest")) return true;
        const auto properties = propertiesOf(*manifest);
        TPtr<CAcceptDialog> dialog = new CAcceptDialog(this);
        for (const auto& [name, value] : properties) {
            const std::string tip = tips ? propertyTip(name) : std::string();
            // The name with its colon is the entry's key; the value is fetched by the same string
            // after the dialog, so both places must change together.
            dialog->SetEntry((name + ":").c_str(), value.c_str(), propertyType(name), 1024,
                             tips ? tip.c_str() : nullptr, true);
        }
        const std::string title = std::string(topic->GetTextPtr()) + " Properties";
        if (!dialog->Accept(title.c_str())) return true;
        // A node someone else holds is left as it is, its tree text too.
        if (lock.Locked()) {
            for (const auto& [name, value] : properties) {
                std::unique_ptr<char[]> typed = dialog->GetExactValue((name + ":").c_str());
                if (!typed) continue;
                const std::string entered = trim ? Trimmed(typed.get()) : typed.get();
                // With trim, " Notes " typed over "Notes" counts as unchanged. A stored value that
                // itself has outer blanks differs from its trimmed form and is written even if the
                // user left it alone.
                if (entered == value) continue;
                // The search starts from the section again for each property, so it does not
                // depend on where the previous one left the manifest.
                manifest->FindSection("Manifest");
                // A value the manifest does not take is passed over: it neither causes a write nor
                // reaches the title.
                if (!manifest->FindFirstName(name.c_str()) || !manifest->SetValue(entered.c_str()))
                    continue;
                changed = true;
                if (EqualNoCase(name, "Title")) {
                    if (tips) {
                        topic->SetTitle(entered.c_str());
                    } else {
                        topic->SetText(entered.c_str());
                    }
                    newTitle = entered;
                }
            }
            System::SetAppCursor(System::cursorWait);
            if (changed) {
                topic->WriteManifest(book);
                topicError(topic, "", "");
            }
            // Held back until the loop and the write are done, since this touches other windows
            // and rows as well as the topic.
            if (newTitle) retitle(book, topic, *newTitle);
        }
        manifest->SetDirty(false, depthDeep);
    }
    System::SetAppCursor(System::cursorArrow);
    if (window) {
        window->Invalidate(TPtr<CRect>(), true);
        window->UpdateWindow();
    }
    return changed;
}

// The windows that show the topic's body show its new title too, and so does every other row
// of the session's trees that stands for the same node.
void CBookSession::retitle(TPtr<CBook> book, CTopic* topic, const std::string& title) {
    const TPtr<CRef> node = topic->GetRef();
    for (CBodyWindow* window : CBodyWindow::AllShowing(application_, book.Ptr(), node.Ptr())) {
        window->Retitle(title.c_str());
    }
    // Without a node reference there is no location to compare rows by.
    if (!node) return;
    for (CItem* child = HeadRaw(); child; child = child->NextRaw()) {
        auto* tree = tlAs<CTreeWindow>(static_cast<CReceiver*>(child));
        if (!tree || !tree->IsOpen()) continue;
        if (relabel(tree->GetTree().Ptr(), book.Ptr(), node->Loc(), topic, title))
            tree->Invalidate(TPtr<CRect>(), true);
    }
}

// The rows below the node (the node too) that stand for the book's node at the location, the
// edited one aside, take the title; true when one did.
bool CBookSession::relabel(CTree* under, const CBook* book, uint32_t loc, const CTopic* edited,
                           const std::string& title) {
    if (!under) return false;
    bool any = false;
    auto* topic = tlAs<CTopic>(under);
    // A location is unique only within its book: location 40 in two mounted books is two nodes, so
    // the book is compared too.
    if (topic && topic != edited && topic->GetRef() && topic->GetRef()->Loc() == loc &&
        BookOf(topic).Ptr() == book) {
        topic->SetText(title.c_str());
        any = true;
    }
    for (CItem* child = under->HeadRaw(); child; child = child->NextRaw())
        any = relabel(static_cast<CTree*>(child), book, loc, edited, title) || any;
    return any;
}

void CBookSession::initManifest() {
    TPtr<CIniList> list = new CIniList;
    list->InsertSection("Manifest");
    list->FindSection("Manifest");
    CPreferences* prefs = CPreferences::GetInstance();
    if (prefs) {
        prefs->Enter();
        TPtr<CNodeList> nodes = CXPath().SelectNodes(TPtr<CNode>(prefs), "/preferences/manifest/property");
        // A null list is passed over. Preferences that name no property leave the section empty;
        // the three names below are used only when there are no preferences at all.
        for (uint32_t i = 0; nodes && i < nodes->Length(); ++i) {
            TPtr<CNodeList> names = CXPath().SelectNodes(nodes->Item(i), "name/text()");
            const std::string name =
                names && names->Length() ? names->Item(0)->NodeValue().value_or("") : "";
            if (!name.empty()) list->InsertItem(name.c_str(), "", atTail);
        }
        prefs->Leave();
    } else {
        for (const char* name : {"Name", "Title", "Source"}) list->InsertItem(name, "", atTail);
    }
    manifestProperties_ = TPtr<CStrList>(list.Ptr());
}

bool CBookSession::setManifest(CTextWindow* window, CManifest* manifest) {
    if (!window || !manifest) return false;
    bool changed = false;
    TPtr<CFont> font = window->GetFont();
    const std::string fontText = font && font->GetFontInfo() ? font->GetFontInfo() : "";
    if (font && manifest->GetManifestField("Font") != fontText) {
        changed |= manifest->PutManifestField("Font", fontText.c_str());
    }
    std::string wrap = manifest->GetManifestField("Wrap");
    // A missing value counts as "No", and only the first letter is compared: "yes" matches "Yes",
    // and an empty field stays empty while the window does not wrap.
    if (wrap.empty()) wrap = "No";
    const char* state = window->Wrap() ? "Yes" : "No";
    if (AsciiUpper(wrap[0]) != state[0]) changed |= manifest->PutManifestField("Wrap", state);
    const TPtr<CRect> place = placeOf(*window);
    const TPtr<CMetrics> metrics = CSystem::GetInstance()->Metrics();
    if (place && metrics) {
        // Left, top, width, height, with the frame added to the size. A place of 10,20 sized 300
        // by 200 with frames of 4 and 4 gives 300 + 16 and 200 + 32, so "10,20,316,232".
        const std::string rect = std::to_string(place->Left()) + "," +
                                 std::to_string(place->Top()) + "," +
                                 std::to_string(place->Wide() + 4 * metrics->SzXFrame()) + "," +
                                 std::to_string(place->High() + 8 * metrics->SzYFrame());
        if (manifest->GetManifestField("Rect") != rect)
            changed |= manifest->PutManifestField("Rect", rect.c_str());
    }
    return changed;
}
