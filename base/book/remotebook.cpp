// The remote book's operations: each builds its request, runs the exchange and reads the reply
// (the reply readers are in remotereply.cpp).
#include "base/book/remotebook.h"

#include <cstring>

#include "base/book/findlist.h"
#include "base/book/manifest.h"
#include "base/core/block.h"
#include "base/core/factory.h"
#include "base/core/strings.h"
#include "base/core/syslog.h"

namespace {

using Text = RemoteLink;

std::string attr(const std::string& value) { return Text::AttributeText(value); }
// A null string becomes an empty attribute, so a request whose domain or file name was not given
// still carries that attribute.
std::string attr(const char* value) { return Text::AttributeText(value ? value : ""); }

// A null reference travels as location 0, the value a CRef holds for no node.
uint32_t locOf(const TPtr<CRef>& ref) { return ref ? ref->Loc() : 0; }

// The reply element of a command: "obr" for "OB".
std::string replyName(const char* command) {
    // simple() derives the name this way; the operations that read more than the head pass theirs
    // as a literal ("fkr", "rpr"), which has to follow the same rule.
    std::string name;
    for (const char* p = command; *p; ++p) name += AsciiLower(*p);
    return name + "r";
}

// A line the server's block reader gives back as itself.
bool wireLine(const std::string& line) {
    // The explicit length 3 keeps the zero byte in the set: a string made from the literal alone
    // would end before it and look for CR and LF only.
    return line.size() <= CStrList::kMaxBlockLine &&
           line.find_first_of(std::string("\r\n\0", 3)) == std::string::npos;
}

// The lines of a string list.
std::vector<std::string> linesOf(CStrList& list) {
    std::vector<std::string> lines;
    // The cast relies on each item of a CStrList being a CStrItem. The strings are copied out from
    // head to tail, so callers may move them without touching the list.
    for (TPtr<CItem> item = list.GetHeadItem(); item; item = item->NextSibItem())
        lines.push_back(static_cast<CStrItem*>(item.Ptr())->GetString());
    return lines;
}

// How each request names itself in its transport failures, and whether its status line has
// the doubled "the" the log has always had.
struct OpText {
    // Used in the send and receive failures; status is used in the line for any other failure. The
    // two differ in case for makeBookKey.
    const char* send;
    const char* status;
    bool doubled;
};

// logFailure indexes this table with the value of an Op, so the rows must stand in the order of
// the enumerators: a new Op needs its row at the same position.
constexpr OpText kOpTexts[] = {
    {"Open", "Open", false},
    {"Close", "Close", false},
    {"Search", "Search", false},
    {"Lock", "Lock", false},
    {"Unlock", "Unlock", false},
    {"Touch", "Touch", false},
    {"makeBookKey", "MakeBookKey", true},
    {"IfBookKey", "IfBookKey", true},
    {"FindBookKey", "FindBookKey", false},
    {"DeleteBookKey", "DeleteBookKey", true},
    {"RenameNode", "RenameNode", false},
    {"ReadPart", "ReadPart", true},
    {"WritePart", "WritePart", true},
    {"CreateNode", "CreateNode", true},
};

}  // namespace

// ---- construction ----

CRemoteBook::CRemoteBook(TPtr<CComm> comm, const char* userName, const char* address)
    : CBook(address), link_(std::move(comm)), userName_(userName ? userName : "") {
    SetTypeCode(kType);
    // With the prefix gone, "h:4000/Travel/x" parts into host h, port 4000 and book Travel.
    // Nothing is reported from here: a bad address shows only when Open tries to connect.
    std::string text = Trimmed(address ? address : "");
    if (text.starts_with("kiv://")) text.erase(0, 6);
    address_ = text;
    // host:port "/" name "/" ignored
    const size_t slash = text.find('/');
    // Without a slash the position is npos and the whole text is the host part; the book name then
    // stays empty.
    const std::string host = text.substr(0, slash);
    if (slash != std::string::npos) {
        const size_t end = text.find('/', slash + 1);
        // With no second slash the count is npos and the name runs to the end. In
        // "h:4000/Travel/x" the slashes stand at 6 and 13, so 13 - 6 - 1 = 6 characters are taken.
        bookName_ = text.substr(slash + 1, end == std::string::npos ? end : end - slash - 1);
    }
    const size_t colon = host.find(':');
    hostIP_ = host.substr(0, colon);
    const std::string port = colon == std::string::npos ? std::string() : host.substr(colon + 1);
    // A port that is missing, not a number or outside 1 to 65535 ends as 0: "70000" and "abc" both
    // do.
    const int32_t number = IsNumber(port.c_str()) ? StrToLong(port.c_str()) : 0;
    hostPort_ = number > 0 && number <= 65535 ? number : 0;
}

// Nothing is sent: the server lets the book go when its touches stop.
CRemoteBook::~CRemoteBook() { link_.Close(); }

// ---- the exchange ----

bool CRemoteBook::usable() { return openState_ == 1 || Fail(errRemoteClosed); }

// The longest key that passes uncut has kKeySize - 2 characters. With cut the length is not looked
// at, and the key goes into the request whole; an empty key is refused either way.
bool CRemoteBook::keyUsable(const char* key, bool cut) {
    if (StrEmpty(key)) return Fail(errBookKeyEmpty);
    if (!cut && std::strlen(key) >= size_t(kKeySize - 1)) return Fail(errBookKeyLong);
    return true;
}

// The code picks the wording, and whatever is neither a send nor a receive failure gets the status
// line. The detail is the link's own code for the first two and the server's status for the last.
void CRemoteBook::logFailure(Op op, uint32_t code, uint32_t detail) {
    const OpText& text = kOpTexts[size_t(op)];
    if (code == errCommSend) {
        SysLog::Log('D', "CRemoteBook.%s failed to send request to the remote Tamsel %s (%ld)",
                    text.send, bookName_.c_str(), long(detail));
    } else if (code == errRemoteReceive) {
        SysLog::Log('D',
                    "CRemoteBook.%s failed to receive response from the remote Tamsel %s (%ld)",
                    text.send, bookName_.c_str(), long(detail));
    } else {
        SysLog::Log('D', "CRemoteBook.%s request to the%s remote Tamsel %s was in error (%ld)",
                    text.status, text.doubled ? " the" : "", bookName_.c_str(), long(detail));
    }
}

bool CRemoteBook::xact(Op op, const char* command, const std::vector<std::string>& body,
                       bool wantReply, std::vector<std::string>& reply) {
    // The public operations already have a hold when they come here, so a hold must be one that
    // the same caller can take again.
    const Hold held = hold();
    reply.clear();
    std::string bytes;
    // The lines are checked before anything is sent, so a refused line costs no session: this
    // failure does not close the link. The first line is the request element, never empty, so an
    // empty line further on still gets its line break: "a", "", "b" after it stay three lines.
    for (const std::string& line : body) {
        if (!wireLine(line)) return Fail(errRemoteRequest);
        if (!bytes.empty()) bytes += '\n';
        bytes += line;
    }
    // Each failure of the exchange ends the session, so a late reply cannot be taken for the
    // answer to the next request. Fail comes last, after the closing, so the caller finds this
    // code as the error.
    const auto failed = [&](uint32_t code, uint32_t detail) {
        logFailure(op, code, detail);
        link_.Close();
        return Fail(code);
    };
    // A session lost to an earlier failure takes nothing more.
    if (!link_.IsOpen()) return failed(errCommSend, errCommNoSession);
    link_.Deadline(CCommResult::WaitLimit());
    uint32_t code = link_.Send("KIV", command, "", "text/xml",
                               new CBlock(bytes.data(), uint32_t(bytes.size())), dispKeepAlive);
    // A request the server refuses before its body is read (one over its bound) fails to go
    // out on a slow link: the refusal it answered is the caller's to see.
    if (code == errCommSend && link_.Refused())
        return failed(errRemoteStatus, link_.Result()->GetCode());
    // Whatever the link reported, the caller sees errCommSend; the link's own code goes to the log
    // only.
    if (code != 0) return failed(errCommSend, code);
    // Only Touch stops here: its success means that the request went out, not that the server
    // accepted it.
    if (!wantReply) return true;
    code = link_.Receive();
    if (code != 0) return failed(errRemoteReceive, code);
    TPtr<CCommResult> result = link_.Result();
    // Only the transport's status is judged here. What a 200 reply says about the operation itself
    // is for readHead and checksPass.
    if (result->GetCode() != 200) return failed(errRemoteStatus, result->GetCode());
    TPtr<CAtom> answer = result->GetBody();
    // The body comes as a list of lines or as a raw block to be split. With no body, or one of
    // another type, the reply stays empty and the exchange still succeeds; readHead then has no
    // line to work on.
    if (answer && answer->Isa(iStrList)) {
        reply = linesOf(*tlCast<CStrList>(answer));
    } else if (answer && answer->Isa(iBlock)) {
        TPtr<CStrList> lines = new CStrList;
        lines->BlockTo(answer);
        reply = linesOf(*lines);
    }
    SetError(0);
    return true;
}

// For operations whose reply matters only by its head. The order counts: readHead needs the lines
// xact fetched, and checksPass needs the head that readHead filled.
bool CRemoteBook::simple(Op op, const char* command, const std::string& request) {
    std::vector<std::string> reply;
    Head head;
    return xact(op, command, {request}, true, reply) &&
           readHead(reply, replyName(command).c_str(), head) && checksPass(head);
}

// ---- opening and closing ----

// A book whose session was lost to a failed exchange opens again.
bool CRemoteBook::Open() {
    const Hold held = hold();
    // A failed exchange closes the link but leaves openState_ at 1, so both are asked: state 1
    // with a closed link may open again, state 1 with an open link may not.
    if (openState_ != 0 && link_.IsOpen()) return Fail(errRemoteOpened);
    openState_ = 0;
    SetError(0);
    const bool connected = link_.Open(hostIP_, hostPort_);
    // The link's ID names this session in every later request, so it is taken anew at each
    // opening, before "OB" is built.
    sessionID_ = link_.ID();
    if (!connected) {
        SysLog::Log('D', "CRemoteBook.Open failed to open the session to %s (%ld)",
                    bookName_.c_str(), long(link_.Result()->GetResult()));
        return Fail(errRemoteSession);
    }
    // This goes through simple() without usable(), which would refuse it: openState_ becomes 1
    // only once the server has accepted the book.
    if (!simple(Op::open, "OB",
                "<request op='ob' book='" + attr(bookName_) + "' user='" + attr(userName_) +
                    "' id='" + attr(sessionID_) + "'/>")) {
        // A refused book leaves no session behind.
        link_.Close();
        return false;
    }
    openState_ = 1;
    return true;
}

bool CRemoteBook::Close() {
    const Hold held = hold();
    if (!usable()) return false;
    SetError(0);
    // When the request fails, openState_ stays 1. If the exchange itself failed, the link is
    // closed by then and Open accepts the book again.
    if (!simple(Op::close, "CB", "<request op='cb' id='" + attr(sessionID_) + "'/>")) return false;
    link_.Close();
    openState_ = 0;
    return true;
}

bool CRemoteBook::Touch() {
    const Hold held = hold();
    if (!usable()) return false;
    SetError(0);
    std::vector<std::string> none;
    return xact(Op::touch, "TC", {"<request op='tc' id='" + attr(sessionID_) + "'/>"}, false, none);
}

// The argument is ignored; a callback is just a touch, answered as 1 or 0.
uint32_t CRemoteBook::CallBack(uint32_t) { return Touch() ? 1 : 0; }

// ---- locks and keys ----

bool CRemoteBook::Lock(TPtr<CRef> ref, AWaitKind wait) {
    const Hold held = hold();
    // This check comes before the error is cleared, here and in the other operations, so that a
    // closed book leaves errRemoteClosed for the caller.
    if (!usable()) return false;
    SetError(0);
    // The wait kind travels as its enumerator's number, so the values of AWaitKind are part of
    // what the server reads and cannot be reordered on one side alone.
    return simple(Op::lock, "LL",
                  "<request op='ll' loc='" + std::to_string(locOf(ref)) + "'  wait='" +
                      std::to_string(int32_t(wait)) + "' id='" + attr(sessionID_) + "'/>");
}

bool CRemoteBook::Unlock(TPtr<CRef> ref) {
    const Hold held = hold();
    if (!usable()) return false;
    SetError(0);
    return simple(Op::unlock, "UL",
                  "<request op ='ul' loc='" + std::to_string(locOf(ref)) + "' id='" +
                      attr(sessionID_) + "'/>");
}

bool CRemoteBook::MakeBookKey(char kind, const char* key, TPtr<CRef> node, bool cut) {
    const Hold held = hold();
    if (!usable()) return false;
    SetError(0);
    if (!keyUsable(key, cut)) return false;
    // The kind is a single character made into a string so that it passes through attr like the
    // key: both stand between single quotes.
    return simple(Op::make, "MK",
                  "<request op='mk' mark='" + attr(std::string(1, kind)) + "' key='" + attr(key) +
                      "' loc='" + std::to_string(locOf(node)) + "' id='" + attr(sessionID_) +
                      "'/>");
}

// False covers a failed exchange and a refused key as well as a reply that checksPass turns down;
// the error code is what can tell them apart.
bool CRemoteBook::IfBookKey(char kind, const char* key, bool cut) {
    const Hold held = hold();
    if (!usable()) return false;
    SetError(0);
    if (!keyUsable(key, cut)) return false;
    return simple(Op::ifKey, "IK",
                  "<request op='ik' mark='" + attr(std::string(1, kind)) + "' key='" + attr(key) +
                      "' id='" + attr(sessionID_) + "'/>");
}

bool CRemoteBook::DeleteBookKey(char kind, const char* key, TPtr<CRef> node, bool cut) {
    const Hold held = hold();
    if (!usable()) return false;
    SetError(0);
    if (!keyUsable(key, cut)) return false;
    return simple(Op::del, "DK",
                  "<request op='dk' mark='" + attr(std::string(1, kind)) + "' key='" + attr(key) +
                      "' loc='" + std::to_string(locOf(node)) + "' id='" + attr(sessionID_) +
                      "'/>");
}

bool CRemoteBook::FindBookKey(char kind, const char* key, TPtr<CList> hits, bool cut) {
    const Hold held = hold();
    TL_ASSERT_AS(hits && hits->Isa(iFindList), "FindList");
    if (!usable()) return false;
    SetError(0);
    if (!keyUsable(key, cut)) return false;
    std::vector<std::string> reply;
    Head head;
    std::vector<Node> nodes;
    // The nodes are read into a local vector first, so a failure at any of these steps returns
    // before hits is touched.
    if (!xact(Op::find, "FK",
              {"<request op='fk' mark='" + attr(std::string(1, kind)) + "' key='" + attr(key) +
               "' id='" + attr(sessionID_) + "'/>"},
              true, reply) ||
        !readHead(reply, "fkr", head) || !checksPass(head) || !readNodes(reply, "fkr", nodes)) {
        return false;
    }
    takeNodes(std::move(nodes), hits);
    // Unlike Search, which succeeds with no hits, this answers false when the list is empty, and
    // sets no error here for it.
    return hits->Number() > 0;
}

// The server names the node anew under the book's own rules; the request carries no cut
// flag, as no key request does.
bool CRemoteBook::RenameNode(const char* oldName, const char* newName, bool cut) {
    const Hold held = hold();
    if (!usable()) return false;
    SetError(0);
    // Both names are tested for emptiness before either is measured: an empty new name gives
    // errBookKeyEmpty even where the old one is too long.
    if (StrEmpty(oldName) || StrEmpty(newName)) return Fail(errBookKeyEmpty);
    if (!keyUsable(oldName, cut) || !keyUsable(newName, cut)) return false;
    return simple(Op::rename, "RN",
                  "<request op='rn' old='" + attr(oldName) + "' new='" + attr(newName) + "' id='" +
                      attr(sessionID_) + "'/>");
}

// ---- search ----

bool CRemoteBook::Search(const char* domain, const char* expression, bool text, TPtr<CList> hits) {
    const Hold held = hold();
    TL_ASSERT_AS(hits && hits->Isa(iFindList), "FindList");
    if (!usable()) return false;
    SetError(0);
    // Only the expression is required; a null domain is sent as an empty one.
    if (StrEmpty(expression)) return Fail(errBookKeyEmpty);
    std::vector<std::string> reply;
    Head head;
    std::vector<Node> nodes;
    if (!xact(Op::search, "SB",
              {"<request op='sb' dom='" + attr(domain) + "' exp='" + attr(expression) + "' txt='" +
               (text ? "T" : "F") + "' id='" + attr(sessionID_) + "'/>"},
              true, reply) ||
        !readHead(reply, "sbr", head) || !checksPass(head) || !readNodes(reply, "sbr", nodes)) {
        return false;
    }
    takeNodes(std::move(nodes), hits);
    return true;
}

// ---- parts and nodes ----

TPtr<CAtom> CRemoteBook::ReadPart(TPtr<CRef> node, int16_t part, const char* fileName) {
    const Hold held = hold();
    if (!usable()) return TPtr<CAtom>();
    SetError(0);
    std::vector<std::string> reply;
    Head head;
    if (!xact(Op::read, "RP",
              {"<request op='rp' loc='" + std::to_string(locOf(node)) + "' part='" +
               std::to_string(part) + "' name='" + attr(fileName) + "' id='" + attr(sessionID_) +
               "'/>"},
              true, reply) ||
        !readHead(reply, "rpr", head) || !checksPass(head)) {
        return TPtr<CAtom>();
    }
    // The reply names the type of the object to build. It must be present and a number, since the
    // factory makes the atom from it.
    const std::string type = head.Attr("type");
    if (!head.Has("type") || !IsNumber(type.c_str())) {
        Fail(errRemoteReply);
        return TPtr<CAtom>();
    }
    CFactory* factory = CFactory::GetInstance();
    TPtr<CAtom> object = factory ? factory->MakeAtom(StrToShort(type.c_str())) : TPtr<CAtom>();
    // The lines below are inserted as strings, so only a CStrList or a class derived from it will
    // do; a type the factory cannot make ends here too.
    if (!object || !object->Isa(iStrList)) {
        Fail(errRemotePartType);
        return TPtr<CAtom>();
    }
    TPtr<CStrList> lines = tlCast<CStrList>(object);
    for (size_t i = 1; i < reply.size(); ++i) lines->StrInsert(reply[i].c_str(), atTail);
    return object;
}

bool CRemoteBook::WritePart(TPtr<CRef> node, int16_t part, TPtr<CAtom> object,
                            const char* fileName) {
    const Hold held = hold();
    if (!usable()) return false;
    SetError(0);
    if (!object || !object->Isa(iStrList)) return Fail(errRemotePartType);
    // The type sent is the object's own, which may be a class derived from CStrList.
    std::vector<std::string> body = {"<request op='wp' loc='" + std::to_string(locOf(node)) +
                                     "' part='" + std::to_string(part) + "' type='" +
                                     std::to_string(object->Ima()) + "' name='" + attr(fileName) +
                                     "' id='" + attr(sessionID_) + "'/>"};
    // These lines follow the request element as they are, without attr. One that wireLine refuses
    // makes xact refuse the whole write before anything is sent.
    for (std::string& line : linesOf(*tlCast<CStrList>(object))) body.push_back(std::move(line));
    std::vector<std::string> reply;
    Head head;
    return xact(Op::write, "WP", body, true, reply) && readHead(reply, "wpr", head) &&
           checksPass(head);
}

bool CRemoteBook::CreateNode(TPtr<CRef> ref, TPtr<CAtom> manifest, TPtr<CAtom> content,
                             const char* fileName) {
    const Hold held = hold();
    if (!usable()) return false;
    SetError(0);
    if (!manifest || !manifest->Isa(iManifest) || !content || !content->Isa(iStrList))
        return Fail(errRemotePartType);
    // The sections' lines sit between markup lines: they travel as XML text.
    std::vector<std::string> body = {"<request op='cr' type='" + std::to_string(content->Ima()) +
                                         "' name='" + attr(fileName) + "' id='" + attr(sessionID_) +
                                         "'>",
                                     "<manifest>"};
    // The line limit in xact applies to the text after attr, so a line that attr lengthens can be
    // refused although it fits as it stands in the list.
    for (const std::string& line : linesOf(*tlCast<CStrList>(manifest))) body.push_back(attr(line));
    body.push_back("</manifest>");
    body.push_back("<body>");
    for (const std::string& line : linesOf(*tlCast<CStrList>(content))) body.push_back(attr(line));
    body.push_back("</body>");
    body.push_back("</request>");
    std::vector<std::string> reply;
    Head head;
    if (!xact(Op::create, "CR", body, true, reply) || !readHead(reply, "crr", head) ||
        !checksPass(head)) {
        return false;
    }
    const std::string loc = Trimmed(head.Attr("loc"));
    // The number is read in 64 bits so that one past the 32-bit range is seen as such: 4294967296
    // is refused rather than wrapped to 0. A missing or unreadable location becomes 0 and is
    // refused too, with ref left as it was.
    const int64_t location = IsNumber(loc.c_str()) ? std::strtoll(loc.c_str(), nullptr, 10) : 0;
    if (location <= 0 || location > int64_t(UINT32_MAX)) return Fail(errRemoteReply);
    // A caller may pass no reference; the location is then dropped and the creation still counts
    // as done.
    if (ref) ref->Loc(uint32_t(location));
    return true;
}
