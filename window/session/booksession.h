// CBookSession: the integrated environment's window over one open book. It is never seen
// itself: it holds the book, the book's root topic and the language runtime, keeps the table of
// the topic windows it opened, and receives what its tree and text windows do not handle. What
// the user sees of it is its main tree window, the book's table of contents, on the root topic.
//
// Every session registers itself as the system's book session when it is made, and withdraws
// that registration when it goes. It announces itself to the application (WDE_REGISTERSESSION)
// once it is open, and withdraws (WDE_UNREGISTERSESSION, posted) when it closes. The first
// session of the process makes an unmapped top-level window of its own and answers its main
// tree window's native window as its own (so the application's main window is the visible
// tree); closing that tree ends the application. Later sessions make no native window of their
// own.
//
// The window table holds each window it lists, keyed by the window's address, from the moment
// the window is entered until the window closes: a closing window leaves the table.
//
// CTopicRef: one entry of the table.
#pragma once
#include <cstdint>
#include <string>

#include "base/book/book.h"
#include "base/book/findlist.h"
#include "base/book/ref.h"
#include "base/core/hshlist.h"
#include "base/core/ptr.h"
#include "base/core/zintra.h"
#include "window/editing/textwin.h"
#include "window/session/sessioncodes.h"
#include "window/session/sessionerrors.h"
#include "window/system/events/notify.h"
#include "window/system/menus/menu.h"
#include "window/system/typecodes.h"
#include "window/system/windows/draginfo.h"
#include "window/system/windows/window.h"
#include "window/topics/hitfacts.h"
#include "window/topics/topic.h"

class CApplication;
class CFormWindow;
class CTreeWindow;
class CBookSessionTreeWindow;

class CTopicRef : public CItem {
    TL_TYPE(TopicRef, CItem)
public:
    // A window over a topic (a form window with its data as the list); the reference is copied.
    CTopicRef(TPtr<CWindow> window, TPtr<CList> list, TPtr<CTopic> topic, TPtr<CBook> book,
              TPtr<CRef> ref);
    // A tree window known by its topic's name (which a book may leave empty).
    CTopicRef(TPtr<CWindow> window, const char* name);

    // The key is a window's address.
    bool match(void* key) override { return key == window_.Ptr(); }

    CWindow* Window() const { return window_.Ptr(); }
    TPtr<CList> List() const { return list_; }
    TPtr<CTopic> Topic() const { return topic_; }
    TPtr<CBook> Book() const { return book_; }
    TPtr<CRef> Ref() const { return ref_; }
    const std::string& Name() const { return name_; }
    void Name(const char* name) { name_ = name ? name : ""; }
    uint8_t Mode() const { return mode_; }
    void Mode(uint8_t mode) { mode_ = mode; }
    bool Full() const { return full_; }

private:
    TPtr<CWindow> window_;
    TPtr<CList> list_;
    TPtr<CTopic> topic_;
    TPtr<CBook> book_;
    TPtr<CRef> ref_;
    std::string name_;
    uint8_t mode_ = 0;
    bool full_;
};

class CBookSession : public CWindow, public CSessionReports {
    TL_TYPE(BookSession, CWindow)
public:
    // A window place as the class keeps the last one initGUI computed for each kind of window.
    struct Place {
        int16_t x;
        int16_t y;
        int16_t w;
        int16_t h;
    };

    // Registers the session as the system's book session. The parent's application must be
    // the application (asserted) when it has one.
    CBookSession(CReceiver* parent, TPtr<CRect> place, uint32_t style, const char* bookName);
    ~CBookSession() override;

    void SetBook(TPtr<CBook> book) { book_ = book; }
    TPtr<CBook> GetBook() const { return book_; }
    // A null name is the empty name; an empty name opens the topic "root".
    void SetTopicName(const char* name) { topicName_ = name ? name : ""; }
    const std::string& GetTopicName() const { return topicName_; }
    const std::string& GetBookName() const { return bookName_; }

    // The main tree window's native window; none while there is no tree window.
    gui::HWND GetWindowPtr() const override;
    // The first session's own window is never seen, the windows made under a session are
    // (its tree, text and form windows, its dialogs): none starts hidden for it.
    bool HidesChildren() const override { return false; }
    // Reads the root topic, loads the topics' script module and opens the main tree window.
    // True when the session is open; false, with the reason reported, when its window cannot
    // be made, the root topic cannot be read or the module cannot be loaded.
    bool Open() override;
    // Closes the windows of the session, the others before the main tree whose native window
    // owns theirs, those that may ask (a changed text) before the other trees; the
    // application goes on. A window that stays open (its question answered Cancel) stops it
    // there: the session stays open with the windows not closed yet, its main tree's
    // quit-on-close flag kept. While one of its windows asks whether it may close (a close
    // that came from a loop of that question), the session closes nothing and waits for the
    // answer: it closes once that window has closed, and stays open with it on Cancel. A
    // close that comes while one runs changes nothing. True either way; whether it closed is
    // IsOpened.
    bool Close() override;
    // The session's own events; the rest goes to the parent receiver.
    bool OnEvent(CEvent* event) override;
    // The tree and text window places from the book's header or the preferences, kept inside
    // the screen; what they leave out is taken from the places the class starts from (the
    // size always: a window of no size is never seen). The text place becomes the
    // application's default window rectangle.
    void initGUI();

    bool IsOpened() const { return opened_; }
    // While Close closes the main tree with whatever is left, the others closed: the main
    // tree's close is then its own, and at any other time the session's.
    bool ClosesItsTree() const { return closingWindows_; }
    CBookSessionTreeWindow* GetTreeWindow() const { return treeWindow_.Ptr(); }
    TPtr<CTopic> GetRootTopic() const { return rootTopic_; }
    TPtr<CRect> GetTreePlace() const { return new CRect(treePlace_); }
    TPtr<CRect> GetTextPlace() const { return new CRect(textPlace_); }
    // The notify record the drop popup's items carry.
    TPtr<CNotify> GetNotify() const { return notify_; }

    // ---- the window table ----
    TPtr<CHshList> GetWindowTable() const { return windowTable_; }
    // Enters the entry at the tail of its window's bucket; the table holds the window.
    void AddWindow(TPtr<CTopicRef> entry);
    // Takes the window's entry out and lets the window go; false when it has none.
    bool ForgetWindow(CWindow* window);
    // A child window that has closed, its entry forgotten, leaves the children: otherwise every
    // results window the user closes keeps its topics until the session closes. Nothing for
    // the main tree window, an open window or one still in the table, nor while the session
    // closes, whose own walk lets go of its closed windows when it is done. Whoever holds the
    // window still has it.
    void LetGo(CWindow* window);
    // One CPtrItem per entry of the table whose book is the given one, holding the entry's
    // window; buckets from the last to the first. Empty for an empty table or book.
    static TPtr<CList> getOpenWindows(TPtr<CHshList> table, TPtr<CBook> book);
    // A tree window on a copy of the topic at x + 20, y + 20 (w by h), its children read and
    // the window entered into the table.
    CBookSessionTreeWindow* openWindow(CTopic* topic, int16_t x, int16_t y, int16_t w, int16_t h);

    // ---- helpers of the handlers ----
    // The system object's plain pointers (window, topics, menu, payload) let go of an object
    // that goes, or of every node of a tree that goes.
    static void Forget(CAtom* object);
    static void ForgetTree(CTree* root);
    // Where a text window opens that has no place of its own: the text place of the
    // preferences; when they give it no left and top, one cascade step on from the tree window
    // the user acted in (the system's current window, else the main tree). Either way clear of
    // the windows already open (clearOfOthers).
    TPtr<CRect> textWindowPlace();
    // The place moved on by cascade steps (getPlace) while a window of the program the user
    // sees opened at its left and top, so that a new window never hides one exactly.
    TPtr<CRect> clearOfOthers(TPtr<CRect> place);
    // Moves a proposed place one step towards the middle of the screen and keeps it inside:
    // x at most W - w - 20, y at most H - h - 50, neither below 0.
    static void getPlace(int16_t step, int16_t& x, int16_t& y, int16_t w, int16_t h);
    // The place a window opens at again: the left and top of its frame and the size of its
    // client area with the scroll bars it shows, which is what a place asks for. Empty without
    // a native window.
    static TPtr<CRect> placeOf(CWindow& window);
    // Every blank outside quotes (", ' or `, each closed by the same character) becomes op.
    static void insertOp(std::string& text, char op);
    // Gives the book its manifest template: the body of its "_manifest_" topic, else Root's
    // manifest with its values cleared; a book with neither keeps the one it has.
    static void setManifestTemplate(TPtr<CBook> book);

    // Class-wide: the next session to open is the first of the process, and the places initGUI
    // computed last (moved on in place by the callers of getPlace).
    static bool FirstSession() { return firstSession(); }
    static void FirstSession(bool first) { firstSession() = first; }
    static Place& TreeWindowPlace();
    static Place& TextWindowPlace();

    // A closing tree window (the notify's sender, else the system's current window) leaves
    // the table; the main tree's place is saved in the preferences and the book's header.
    bool onClosingWindow(CEvent* event);

    // ---- keys, mouse and labels of the session trees ----
    // Space edits the properties, Return the body, Insert adds a child, Delete discards (never
    // the root); D arms the next key as a command-line switch letter to toggle; M shows the
    // focused node's popup.
    bool onNTKeyDown(CEvent* event);
    bool onNTCmdKey(CEvent*) { return false; }
    bool onNTFunKey(CEvent*) { return false; }
    // A mouse action on a node becomes the node's script event.
    bool onNTMouse(CEvent* event);
    // A double click on a node's label edits its body unless its script takes it.
    bool onTopicDblClk(CEvent* event);
    // The node's long label is its topic's note.
    bool onShowLongLabel(CEvent* event);
    // A topic's label is edited in its properties dialog, never in place.
    bool onBeginLabelEdit(CEvent* event);
    bool onNTFocus(CEvent* event);
    bool onNTPaintNode(CEvent* event);
    bool KeyArmed() const { return keyArmed_; }

    // ---- navigation and search ----
    bool onShowChildren(CEvent* event);
    bool onShowParent(CEvent* event);
    bool onShowUpLinks(CEvent* event);
    bool onShowDnLinks(CEvent* event);
    bool onShowNdxLinks(CEvent* event);
    // Asks for a search expression and shows its hits; the event's text, when given, was made
    // with new[] and is freed here.
    bool onSearch(CEvent* event);
    // The search expression of what was typed and the choice made: with ANY (or ALL) every
    // blank outside quotes becomes "|" (or "&"), otherwise it stays as typed.
    static std::string SearchExpression(const std::string& typed, bool any, bool all);
    // A tree window "Search Results" over a topic titled as given, one child per hit, entered
    // into the window table. Nothing for a list without hits or a session without a book.
    // Always true.
    bool ShowFinds(const char* title, TPtr<CFindList> finds);
    // Copies the topic of another book into the target's book, as a child of the target.
    bool handleXBook(CTopic* target, CTopic* dropped);

    // ---- aliases and children ----
    bool onAddAlias(CEvent* event);
    bool onAddAliasFromText(CEvent* event);
    bool onAddChild(CEvent* event);
    // Blanks at both ends and one quote at either end go.
    static std::string CleanAlias(const std::string& text);

    // ---- properties and manifest templates ----
    bool onEditTopic(CEvent* event);
    void initManifest();
    TPtr<CStrList> GetManifestProperties() const { return manifestProperties_; }
    bool setManifest(CTextWindow* window, CManifest* manifest);

    // ---- editing a body by its source type ----
    bool onEditBody(CEvent* event);
    bool editText(TPtr<CTopic> topic, TPtr<CManifest> manifest);
    bool showForm(TPtr<CTopic> topic, TPtr<CManifest> manifest, TPtr<CStrList> body,
                  bool readOnly, const char* formName);
    bool editXML(TPtr<CTopic> topic, TPtr<CManifest> manifest, TPtr<CStrList> body,
                 bool readOnly, const char* formName);

    // ---- drag and drop between topics ----
    bool onNTEndLMBDrag(CEvent* event);
    bool onNTEndRMBDrag(CEvent* event);
    bool onEndLinkDrag(CEvent* event);
    bool onEndCrossDrag(CEvent* event);
    bool onEndDeepCopyDrag(CEvent* event);
    bool onEndShallowCopyDrag(CEvent* event);
    bool onNTDropFiles(CEvent* event);
    bool onNTPasteData(CEvent* event);
    // A topic dragged out of a tree view of the session and let go where no window took it: a
    // new tree window on it at the mouse.
    void EndDrag(TPtr<CDragInfo> info);
    // The popup of a right-button drop: Link, Cross and Move within a book, the two copies
    // between books; each item carries the session's notify record.
    TPtr<CMenu> DropPopup(bool sameBook);
    // The topic's book; a mount point without one takes its tree parent's.
    static TPtr<CBook> BookOf(CTopic* topic);
    // The system's current topic, for a command on it, with its book (BookOf): null when the
    // current receiver is no topic, is the "Discards" topic or has no book.
    static TPtr<CTopic> CurrentTopic(TPtr<CBook>& book);

private:
    static bool& firstSession();
    // The properties dialog of a topic; tips and trimming as the two callers want them.
    bool editProperties(CTopic* topic, CWindow* window, bool tips, bool trim);
    void retitle(TPtr<CBook> book, CTopic* topic, const std::string& title);
    bool relabel(CTree* under, const CBook* book, uint32_t loc, const CTopic* edited,
                 const std::string& title);
    // The steps of a body edit: by the source's type, a command line, a file's program, a
    // file, a form; and the form window (holding the node's lock when a book is given).
    bool editBody(TPtr<CTopic> topic, TPtr<CManifest> manifest, TPtr<CBook> book);
    // A topic whose body a window of the program shows already: that window comes forward and
    // true; false when none does.
    bool showOpenBody(TPtr<CTopic> topic);
    bool startCommand(TPtr<CBook> book, const std::string& source);
    bool startFileProgram(TPtr<CBook> book, const std::string& source);
    bool openFile(TPtr<CBook> book, const std::string& source);
    bool editForm(TPtr<CTopic> topic, TPtr<CManifest> manifest, TPtr<CBook> book,
                  const std::string& bodyName);
    TPtr<CFormWindow> makeForm(TPtr<CTopic> topic, TPtr<CManifest> manifest,
                               const char* formName, TPtr<CBook> locked);
    bool openForm(TPtr<CTopic> topic, TPtr<CManifest> manifest, const char* formName,
                  TPtr<CBook> locked);
    // The steps of the drops: the rights (reported when missing), the drop window read again,
    // the two copies, and dropped lines made into a child of the target.
    bool mayDrop(CTopic* target, CTopic* dragged, bool move);
    void refreshDrop(CTopic* target, CTreeWindow* window);
    bool copyDrop(CTopic* target, CTopic* dragged, CTreeWindow* window, bool deep);
    void addDropped(CTreeWindow* window, CTopic* target, TPtr<CStrList> lines);
    // The expansion of a node by one relation; rootToo shows it for the tree's root as well.
    bool expand(CEvent* event, uint32_t kind, bool rootToo, bool discardsToo, bool notTopic);

    bool openRoot();
    bool loadTopicModule();
    void addAccelerators();
    void openTree(bool first);
    void savePlace(CWindow* tree);
    // Closes the session's windows other than its main tree; false when one stayed open.
    bool closeOthers();
    // The window of the session whose close is asking (CWindow::IsAsking); null when none.
    CWindow* askingWindow() const;

    bool opened_ = false;
    // Close is walking the children; and has come to the main tree.
    bool closing_ = false;
    bool closingWindows_ = false;
    // The key D armed the next key as a switch letter.
    bool keyArmed_ = false;
    TPtr<CStrList> manifestProperties_;
    // The first session's own unmapped window exists.
    bool ownWindow_ = false;
    TPtr<CRect> treePlace_;
    TPtr<CRect> textPlace_;
    // The preferences give text windows a left and top of their own.
    bool textPlaced_ = false;
    TPtr<CBook> book_;
    std::string topicName_;
    std::string bookName_;
    CApplication* application_ = nullptr;
    TPtr<CBookSessionTreeWindow> treeWindow_;
    TPtr<CTopic> rootTopic_;
    TPtr<CHshList> windowTable_;
    TPtr<CZintra> runtime_;
    TPtr<CNotify> notify_;
    // What the search windows read of each hit, for the next search of the book.
    CHitFacts hitFacts_;
};
