// CRemoteBook: the book behind an address "kiv://host:port/name", kept by the book server of
// another running instance. It holds no book file: every operation that needs the book's content
// is one request on a client session that Open connects and Close ends.
//
// The wire. A request is a KIV message "KIV /XX HTTP/1.0" (XX the two-letter command) whose
// "text/xml" body is a byte block of lines joined by line feeds, which the server splits with the
// string list's block reader: the first line is the request element, every value in it escaped as
// XML attribute text. Lines that follow a head line to the end of the body (the part of WP, the
// part in an RP reply) travel as they are; lines that sit between markup lines (the manifest and
// body sections of CR, the node blocks of SB and FK replies) travel as XML text, escaped. A wire
// line is at most 1,022 bytes and holds no line end; a request that breaks this is refused here
// (errRemoteRequest) before anything is sent. Replies are read as XML: the first line is the
// reply element of the command (obr for OB, and so on), and a node list is one document. A reply
// may be as large as a client reads (CSession::maxReplySize), so RP brings every part a book
// keeps, up to 16,777,215 bytes; a request body is at most the server's 2,500,000 bytes.
//
//   OB  <request op='ob' book='B' user='U' id='I'/>                 <obr err='E' ok='K'/>
//   CB  <request op='cb' id='I'/>                                  <cbr err='E' ok='K'/>
//   SB  <request op='sb' dom='D' exp='X' txt='T|F' id='I'/>         <sbr err='E'> nodes </sbr>
//   LL  <request op='ll' loc='L'  wait='W' id='I'/>                 <llr err='E' ok='K'/>
//   UL  <request op ='ul' loc='L' id='I'/>                          <ulr err='E' ok='K'/>
//   TC  <request op='tc' id='I'/>                                   (no reply)
//   MK  <request op='mk' mark='M' key='K' loc='L' id='I'/>          <mkr err='E' ok='K'/>
//   IK  <request op='ik' mark='M' key='K' id='I'/>                  <ikr err='E' ok='K'/>
//   FK  <request op='fk' mark='M' key='K' id='I'/>                  <fkr err='E'> nodes </fkr>
//   DK  <request op='dk' mark='M' key='K' loc='L' id='I'/>          <dkr err='E' ok='K'/>
//   RN  <request op='rn' old='O' new='N' id='I'/>                   <rnr err='E' ok='K'/>
//   RP  <request op='rp' loc='L' part='P' name='F' id='I'/>         <rpr type='T' err='E'/> lines
//   WP  <request op='wp' loc='L' part='P' type='T' name='F' id='I'/> lines   <wpr err='E' ok='K'/>
//   CR  <request op='cr' type='T' name='F' id='I'> <manifest> lines </manifest> <body> lines
//       </body> </request>                                          <crr loc='L' err='E' ok='K'/>
//   node: <node loc='L'> [childTargets=yes] manifest lines </node>
//
// Errors, in the book's error code: errRemoteSession (Open could not connect), errCommSend (a
// request did not go out), errRemoteReceive (no reply came), errRemoteStatus (a status other
// than 200, also one that refused a request before it had gone out whole, such as a WP part
// over the server's bound of 2,500,000 bytes) — these three close the session and leave the book's
// open state as it was, so every later operation fails until Open connects again; errRemoteReply (a
// reply that is not the request's answer), errRemotePartType, errRemoteClosed, errRemoteRequest,
// errRemoteOpened (Open of an open book), errBookKeyEmpty and errBookKeyLong (the key tests,
// before anything is sent), and the server's own code from a reply's "err". A reply whose "ok"
// is not 1 fails with error 0.
//
// One thread at a time works a book, except that the watchdog's touch may come from another
// thread: each operation holds the book's lock, and the touch sets the error code as every
// operation does.
#pragma once
#include <cstdint>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "base/book/book.h"
#include "base/book/remotelink.h"
#include "base/comm/comm.h"

class CRemoteBook : public CBook {
    TL_TYPE(RemoteBook, CBook)
public:
    // A key or node name must be shorter than kKeySize - 1 characters unless the cut flag
    // waives the test.
    static constexpr int32_t kKeySize = 48;

    // The address: "kiv://" (optional), host, ":" and port, "/" and the book's name; fields
    // after the name are ignored. It also names the book for CBook.
    CRemoteBook(TPtr<CComm> comm, const char* userName, const char* address);
    ~CRemoteBook() override;

    // The watchdog's beat: a touch; 1 when it went out, 0 when not (a closed book is
    // errRemoteClosed).
    uint32_t CallBack(uint32_t) override;
    // The address without "kiv://".
    const char* GetTLL() override { return address_.c_str(); }
    bool Slow() override { return true; }

    // Connects and opens the book on the server; a book already open is errRemoteOpened, unless
    // its session was lost.
    bool Open() override;
    bool Close() override;
    bool IsOpen() const { return openState_ == 1; }
    // Tells the server that the book is still used; true when the request went out (a touch
    // has no reply).
    bool Touch();

    bool Lock(TPtr<CRef> ref, AWaitKind wait) override;
    bool Unlock(TPtr<CRef> ref) override;
    bool MakeBookKey(char kind, const char* key, TPtr<CRef> node, bool cut) override;
    bool IfBookKey(char kind, const char* key, bool cut) override;
    // True when the list holds any hit afterwards.
    bool FindBookKey(char kind, const char* key, TPtr<CList> hits, bool cut) override;
    bool DeleteBookKey(char kind, const char* key, TPtr<CRef> node, bool cut) override;
    bool RenameNode(const char* oldName, const char* newName, bool cut) override;
    // The server's full-text search: the domain, the expression (not empty) and the text flag;
    // one hit per node appended to the find list.
    bool Search(const char* domain, const char* expression, bool text, TPtr<CList> hits) override;
    // A new string list of the class the reply names; empty on failure.
    TPtr<CAtom> ReadPart(TPtr<CRef> node, int16_t part, const char* fileName) override;
    // The part must be a string list.
    bool WritePart(TPtr<CRef> node, int16_t part, TPtr<CAtom> object,
                   const char* fileName) override;
    // The manifest must be a CManifest and the content a string list.
    bool CreateNode(TPtr<CRef> ref, TPtr<CAtom> manifest, TPtr<CAtom> content,
                    const char* fileName) override;
    // From the last node list (of Search or FindBookKey) when it holds the node; else part 0
    // read from the server.
    TPtr<CAtom> GetManifest(TPtr<CRef> node) override;
    // From the last node list when it holds the node that a key ":C.name" names; else
    // IfBookKey.
    bool HasTargets(char kind, const char* key, bool cut) override;

    // The address's parts.
    const std::string& Address() const { return address_; }
    const std::string& HostIP() const { return hostIP_; }
    int32_t HostPort() const { return hostPort_; }
    const std::string& BookName() const { return bookName_; }
    const std::string& UserName() const { return userName_; }
    // The id the server knows this book's session by; empty before the first Open.
    const std::string& SessionID() const { return sessionID_; }

    // One node of a node list.
    struct Node {
        uint32_t loc = 0;
        bool childTargets = false;
        std::vector<std::string> manifest;
    };

private:
    // What each request is called in the log.
    enum class Op {
        open,
        close,
        search,
        lock,
        unlock,
        touch,
        make,
        ifKey,
        find,
        del,
        rename,
        read,
        write,
        create
    };

    // ---- the exchange (remotebook.cpp) ----
    // The book is open, with a session; else errRemoteClosed.
    bool usable();
    // The key tests: not empty, shorter than kKeySize - 1 unless cut.
    bool keyUsable(const char* key, bool cut);
    // Sends the body's lines and, when asked, reads the reply into reply: true, or false with
    // the error code set and a transport failure logged.
    bool xact(Op op, const char* command, const std::vector<std::string>& body, bool wantReply,
              std::vector<std::string>& reply);
    // One request whose reply is the one-line element of the command; the answer of its checks.
    bool simple(Op op, const char* command, const std::string& request);
    void logFailure(Op op, uint32_t code, uint32_t detail);

    // ---- replies (remotereply.cpp) ----
    // A reply's first element: its name and attributes.
    struct Head {
        std::string name;
        std::vector<std::pair<std::string, std::string>> attributes;
        bool Has(const char* attribute) const;
        // Empty when absent.
        std::string Attr(const char* attribute) const;
    };
    // The reply's first line as the element named; false with errRemoteReply otherwise.
    bool readHead(const std::vector<std::string>& reply, const char* name, Head& head);
    // The reply checks on the head: its "err" becomes the error code, its "ok" must be 1.
    bool checksPass(const Head& head);
    // The node list of an SB or FK reply; false with errRemoteReply when malformed.
    bool readNodes(const std::vector<std::string>& reply, const char* name,
                   std::vector<Node>& nodes);
    // Appends one hit per node and keeps the nodes as the cache.
    void takeNodes(std::vector<Node>&& nodes, TPtr<CList> hits);
    const Node* cachedNode(uint32_t loc) const;

    RemoteLink link_;
    std::string userName_;
    std::string address_;
    std::string hostIP_;
    int32_t hostPort_ = 0;
    std::string bookName_;
    std::string sessionID_;
    int16_t openState_ = 0;
    // The nodes of the last node list that passed the checks.
    std::vector<Node> lastReply_;
    bool haveReply_ = false;
    // Held for each operation: the watchdog's touch comes from another thread.
    using Hold = std::lock_guard<std::recursive_mutex>;
    Hold hold() { return Hold(busy_); }
    std::recursive_mutex busy_;
};
