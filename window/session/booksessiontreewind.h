// CBookSessionTreeWindow: a book's table of contents, a tree window whose tree is a root topic
// and whose nodes are topics read from the book on demand. Expanding a node reads the topics
// in one relation to it (children, parents, index links); collapsing drops them again. A
// closed node with children carries one placeholder child, so that the view draws its expand
// box without reading them.
//
// A topic whose Source opens as a book ("OPEN") is a mount point: expanding it opens that book
// (local, or remote through a "kiv://" address; "kiv:///name" under a remote book names a book
// of the same server) and shows that book's Root children in its place; collapsing it closes
// the book and the session's text windows on it. The window owns itself, so that the view's
// notifications reach its own handlers before they climb to the session.
//
// Node image states (CTopic::ImageID): 1 closed with children, 2 children read, 3 none.
#pragma once
#include <cstdint>
#include <string>

#include "base/book/book.h"
#include "base/core/ptr.h"
#include "window/editing/treewind.h"
#include "window/session/sessioncodes.h"
#include "window/session/sessionerrors.h"
#include "window/system/events/notify.h"
#include "window/system/typecodes.h"
#include "window/topics/topic.h"

class CBookSessionTreeWindow : public CTreeWindow, public CSessionReports {
    TL_TYPE(BookSessionTreeWindow, CTreeWindow)
public:
    // The root topic must be given and have a book (asserted); it becomes the view's tree.
    CBookSessionTreeWindow(CReceiver* parent, TPtr<CRect> place, uint32_t attributes,
                           TPtr<CTopic> root, const char* name);
    // The system object forgets the window, its popup and payload, and the topics it shows.
    ~CBookSessionTreeWindow() override;

    // Set by the first session for its main tree: closing it ends the application.
    void SetQuitOnClose(bool quit) { quitOnClose_ = quit; }
    bool GetQuitOnClose() const { return quitOnClose_; }
    bool ShowsDiscards() const { return showDiscards_; }
    bool HasDiscards() const { return hasDiscards_; }
    TPtr<CTopic> GetRootTopic() const { return rootTopic_; }
    TPtr<CNotify> GetNotify() const { return notify_; }

    // Colours, switches, menu bar and font from the preferences, the Discards state, then the
    // tree window's own opening.
    bool Open() override;
    // With quitOnClose set, ends the application's loop instead. A session's main tree closes
    // the session (CBookSession::Close: its other windows first, asking as they do; the tree
    // stays when one stays). Otherwise tells the session, closes, and leaves the session, which
    // may let the window go (CBookSession::LetGo).
    bool Close() override;
    bool OnEvent(CEvent* event) override;
    // The tree popup of the node under the mouse.
    bool onRMBUp(CEvent* event) override;

    // Fills the topic's children by the expansion kind (0 counts as children) from the book:
    // mounts the topic first when its Source opens a book, and runs each child's Run field.
    // Always false, so that the view opens the node.
    bool ExpandTopic(CTopic* topic, TPtr<CBook> book, uint32_t kind);
    // Unmounts the books mounted at and below the topic, depth first.
    void closeTopic(CTopic* topic);
    // "kiv://host:port" of the nearest remote book above the topic (a mount point's, else the
    // topic's own); false when there is none.
    static bool getBookURL(CTopic* topic, std::string& url);
    // Mounts the book the source names at the topic; remote and url tell where the topic
    // stands. A book that cannot be opened is reported and leaves the topic as it was.
    void openBook(const std::string& source, bool remote, const std::string& url, CTopic* topic);
    // Runs the children's Run fields, with the topic as parent topic for children.
    void initChildTopics(CTopic* topic, uint32_t kind);
    // Closes the session's text windows on that book.
    void closeWindows(TPtr<CBook> book);

    bool onExpanding(CEvent* event);
    bool onExpanded(CEvent* event);
    bool onFont(CEvent* event);
    bool onDiscards(CEvent* event);
    bool onDiscardTopic(CEvent* event);

private:
    // The topic of a tree notification's node (second node for onExpanded); null when the
    // payload is none or names no node. notTopic tells a node that is not a topic.
    static CTopic* payloadTopic(CEvent* event, bool second, bool& notTopic);
    // The topic's book; a mount point without one takes its parent's.
    static TPtr<CBook> bookOf(CTopic* topic);
    void readPreferences();
    void readMenus();
    void addDiscards(CTopic* topic);
    // Steps of a discard; each answers whether it went on.
    bool mayDiscard(CTopic* topic, CTopic* parent);
    void discardChild(CTopic* topic, CTopic* parent, TPtr<CBook> book, const std::string& domain);
    void cutDownLink(CTopic* topic, CTopic* parent, TPtr<CBook> book, const std::string& domain);
    // The book's Discards topic, made when the book has none.
    TPtr<CTopic> discardsTopic(TPtr<CBook> book, const std::string& domain);
    void repaint();

    TPtr<CNotify> notify_;
    TPtr<CTopic> rootTopic_;
    bool quitOnClose_ = false;
    bool showDiscards_ = false;
    bool hasDiscards_ = false;
};

// A placeholder child: the expand box of a closed node that has children.
TPtr<CTopic> PlaceholderTopic();
