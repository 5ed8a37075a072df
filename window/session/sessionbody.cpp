// Editing a topic's content by its source type: a program, an address, a script call, a file in
// its program, or the body itself as text or through a form.
//
// The book decides what its sources say, and a book may be another machine's: nothing here
// hands a shell a command line, moves the process's working directory, or names a file outside
// a local book's folder. Programs start from an argument vector in a working directory of
// their own; only web and mail addresses go to the desktop's opener.
#include <cctype>
#include <fstream>
#include <string>
#include <vector>

#include "base/core/paths.h"
#include "base/core/process.h"
#include "base/core/record.h"
#include "base/core/syslog.h"
#include "base/dom/document.h"
#include "window/session/bodywindow.h"
#include "window/session/booksession.h"
#include "window/session/booksessiontextwind.h"
#include "window/session/sessionfiles.h"
#include "window/session/sessiontext.h"
#include "window/system/events/helpers.h"
#include "window/system/events/system.h"
#include "window/system/windows/app.h"
#include "window/xul/formwind.h"

namespace {

constexpr uint32_t bodyEditScript = 34140;
constexpr const char* openingTitle = "Opening Topic Content";
constexpr const char* editingTitle = "Editing Topic Body";
constexpr const char* lockedWarning =
    "Warning: Your changes will be ignored.\nSomeone else got here first.";

// The addresses the desktop's opener may be handed.
bool openableAddress(const std::string& source) {
    for (const char* scheme : {"http://", "https://", "mailto:"}) {
        if (FindNoCase(source, scheme) == 0) return true;
    }
    return false;
}

// A working directory a source names: relative to the book's folder, inside it; the folder
// itself when none is named; empty when the name leads out of the folder.
std::string workingDirectory(TPtr<CBook> book, const std::string& named) {
    const std::string folder = SessionBookFolder(book);
    return named.empty() ? folder : SessionBookFile(book, named);
}

// A form window over a topic whose node the edit locked: the lock goes with the window.
class LockedFormWindow : public CFormWindow, public CBodyWindow {
public:
    LockedFormWindow(CReceiver* parent, TPtr<CRect> place, const char* title, const char* form,
                     TPtr<CBook> book, TPtr<CRef> ref)
        : CFormWindow(parent, place, WDW_FRAME, title, form), book_(book), ref_(ref) {}
    ~LockedFormWindow() override { release(); }
    // The lock stays while the window does (a question about what was typed may keep it).
    bool Close() override {
        const bool closed = CFormWindow::Close();
        if (!IsOpen()) release();
        return closed;
    }
    bool ShowsNode(const CBook* book, uint32_t location) const override {
        return book && book_.Ptr() == book && ref_ && ref_->Loc() == location;
    }
    bool HoldsNode(const CBook* book, uint32_t location) const override {
        return ShowsNode(book, location);
    }
    void Retitle(const char* title) override { SetText(title); }

private:
    void release() {
        if (!book_) return;
        book_->Unlock(ref_);
        CSessionReports::bookError(book_, "", "");
        book_ = nullptr;
    }

    TPtr<CBook> book_;
    TPtr<CRef> ref_;
};

// The type keyword of the topic's source, upper-cased.
std::string sourceKeyword(CTopic* topic) {
    std::string type = topic->SourceType("open");
    for (char& c : type) c = AsciiUpper(c);
    return type;
}

}  // namespace

bool CBookSession::onEditBody(CEvent*) {
    TPtr<CBook> book;
    TPtr<CTopic> topic = CurrentTopic(book);
    if (!topic) return true;
    CSystem* system = CSystem::GetInstance();
    const auto arrow = System::WaitCursor();
    TPtr<CManifest> manifest = topic->GetManifest();
    topicError(topic.Ptr(), "", "");
    const std::string keys = system->UserKeys();
    if (!manifest || manifest->CantRead(keys.c_str())) return true;
    return editBody(topic, manifest, book);
}

bool CBookSession::editBody(TPtr<CTopic> topic, TPtr<CManifest> manifest, TPtr<CBook> book) {
    CSystem* system = CSystem::GetInstance();
    const std::string type = sourceKeyword(topic.Ptr());
    std::string source = Trimmed(manifest->Source());
    const bool local = book->Isa(iLocalBook);
    if (source.size() == 1 && !std::isalnum(static_cast<unsigned char>(source[0]))) {
        System::SetAppCursor(System::cursorArrow);
        if (system->DoEvents()) {
            system->Window(this);
            system->Topic(topic.Ptr());
            CEvent::Send(topic.Ptr(), this, bodyEditScript, nullptr, 0);
        }
        return true;
    }
    const bool events = system->DoEvents();
    if (!events) return showOpenBody(topic) || editText(topic, manifest);
    if (local && !source.empty()) {
        // A folder a topic names (a dropped one, say) opens in the desktop's opener.
        const std::string folder = SessionBookFile(book, source);
        uint32_t missing = 0;
        if (!folder.empty() && FileExists(folder.c_str(), missing) &&
            GetFileType(folder.c_str()) == ftDir) {
            TPtr<CProcess>(new CProcess)->Run(folder.c_str());
            return true;
        }
    }
    if (type == "CMMD" && source.size() > 1) return startCommand(book, source);
    if ((type == "MAIL" || type == "HTTP") && source.size() > 1) {
        if (openableAddress(source)) {
            TPtr<CProcess>(new CProcess)->Run(source.c_str());
        } else {
            SysLog::Log('D', "CBookSession.onEditBody: * not a web or mail address: %s",
                        source.c_str());
        }
        return true;
    }
    if (type == "RUN" && source.size() > 1) {
        topic->RunZintra("Source");
        return true;
    }
    if (type == "FILE" && !source.empty() && source[0] == '*') return startFileProgram(book, source);
    if (type == "FILE" && source.size() > 1) return openFile(book, source);
    if (type == "OPEN") {
        if (topic->IsOpen()) return true;
        source.clear();
    } else if (type != "EDIT") {
        SessionBox(openingTitle, "Don't know how to open the source", kSessionOkBox);
        return true;
    }
    if (showOpenBody(topic)) return true;
    const std::string form = topic->GetFormA();
    if (form.empty()) return editText(topic, manifest);
    return editForm(topic, manifest, book, source);
}

// One window edits a topic's body: a second opening brings it forward.
bool CBookSession::showOpenBody(TPtr<CTopic> topic) {
    CWindow* open =
        CBodyWindow::Find(application_, topic->GetBook().Ptr(), topic->GetRef().Ptr(), false);
    if (!open) return false;
    open->Activate();
    if (application_) application_->SetKeyFocus(open);
    System::SetAppCursor(System::cursorArrow);
    return true;
}

bool CBookSession::startCommand(TPtr<CBook> book, const std::string& source) {
    if (!book->Isa(iLocalBook)) {
        SessionBox(openingTitle, "Can't execute remote command line", kSessionOkBox);
        return true;
    }
    TPtr<CRecord> record = new CRecord(source.c_str());
    const std::string directory = workingDirectory(book, Trimmed(record->GetField(2)));
    const std::vector<std::string> arguments = CProcess::SplitCommandLine(record->GetField(1));
    if (directory.empty() || arguments.empty()) return true;
    TPtr<CProcess>(new CProcess)->Run(arguments, false, directory);
    return true;
}

bool CBookSession::startFileProgram(TPtr<CBook> book, const std::string& source) {
    if (!book->Isa(iLocalBook)) {
        SessionBox(openingTitle, "Can't open remote file type", kSessionOkBox);
        return true;
    }
    TPtr<CRecord> record = new CRecord(source.c_str());
    const std::string directory = workingDirectory(book, Trimmed(record->GetField(2)));
    TPtr<CProcess> process = new CProcess;
    const std::string program = process->FindExecutableA(record->GetField(1).c_str());
    if (!directory.empty() && !program.empty()) process->Run({program}, false, directory);
    return true;
}

bool CBookSession::openFile(TPtr<CBook> book, const std::string& source) {
    // A remote book's source must not make or open files on this machine.
    if (!book->Isa(iLocalBook)) {
        SessionBox(openingTitle, "Can't open remote file type", kSessionOkBox);
        return true;
    }
    TPtr<CProcess> process = new CProcess;
    const std::string program = process->FindExecutableA(source.c_str());
    if (program.empty()) return true;
    const std::string path = SessionBookFile(book, source);
    if (path.empty()) {
        SysLog::Log('D', "CBookSession.onEditBody: * outside the book's folder: %s", source.c_str());
        return true;
    }
    uint32_t missing = 0;
    if (!FileExists(path.c_str(), missing)) std::ofstream(path, std::ios::app);
    process->Run({program, path}, false, SessionBookFolder(book));
    return true;
}

bool CBookSession::editForm(TPtr<CTopic> topic, TPtr<CManifest> manifest, TPtr<CBook> book,
                            const std::string& bodyName) {
    CSystem* system = CSystem::GetInstance();
    TPtr<CAtom> read = topic->ReadBody(book, bodyName.c_str());
    topicError(topic.Ptr(), "", "");
    if (!read && book->Error() != 0) return true;
    TPtr<CStrList> body =
        read && read->Isa(iStrList) ? tlCast<CStrList>(read) : TPtr<CStrList>(new CStrList);
    const std::string keys = system->UserKeys();
    bool readOnly = manifest->CantEdit(keys.c_str());
    bool locked = false;
    // A node another window holds is someone else's: the book object would only count the
    // lock again.
    if (!readOnly && CBodyWindow::Find(application_, book.Ptr(), topic->GetRef().Ptr(), true))
        readOnly = true;
    if (!readOnly) {
        locked = book->Lock(topic->GetRef(), noWait);
        readOnly = !locked;
        if (!locked && book->Isa(iRemoteBook)) bookError(book, "", "");
    }
    if (locked) {
        System::SetAppCursor(System::cursorArrow);
        system->Topic(topic.Ptr());
        if (CEvent::Send(topic.Ptr(), this, bodyEditScript, nullptr, 0)) {
            book->Unlock(topic->GetRef());
            bookError(book, "", "");
            return true;
        }
        System::SetAppCursor(System::cursorWait);
    }
    if (readOnly) SessionBox(editingTitle, lockedWarning, kSessionOkBox);
    const std::string form = topic->GetFormA();
    const bool shown = openForm(topic, manifest, form.c_str(), locked ? book : TPtr<CBook>());
    if (!shown && locked) {
        book->Unlock(topic->GetRef());
        bookError(book, "", "");
    }
    return shown;
}

// A window of no size is never seen: a Rect without one takes the text place's size. A user
// who may not edit gets the text place, which is the application's default place. Either place
// moves on past a window already open there, so that no window hides another exactly.
bool CBookSession::editText(TPtr<CTopic> topic, TPtr<CManifest> manifest) {
    const std::string keys = CSystem::GetInstance()->UserKeys();
    TPtr<CRect> place = textWindowPlace();
    if (manifest->CanEdit(keys.c_str()) && SessionFieldHolds(manifest->GetManifestField("Rect"))) {
        TPtr<CRect> own = new CRect(manifest->GetManifestField("Rect").c_str());
        if (own->Wide() < 1 || own->High() < 1) own->SetSize(place->Wide(), place->High());
        place = clearOfOthers(own);
    }
    const std::string title = manifest->Title();
    TPtr<CBookSessionTextWindow> window =
        new CBookSessionTextWindow(this, place, WDW_FRAME, topic, title.c_str());
    window->Open();
    window->Activate();
    System::SetAppCursor(System::cursorArrow);
    return true;
}

bool CBookSession::showForm(TPtr<CTopic> topic, TPtr<CManifest> manifest, TPtr<CStrList>, bool,
                            const char* formName) {
    return openForm(topic, manifest, formName, TPtr<CBook>());
}

TPtr<CFormWindow> CBookSession::makeForm(TPtr<CTopic> topic, TPtr<CManifest> manifest,
                                         const char* formName, TPtr<CBook> locked) {
    const std::string keys = CSystem::GetInstance()->UserKeys();
    const bool mayEdit = manifest->CanEdit(keys.c_str());
    TPtr<CRect> place;
    if (mayEdit && SessionFieldHolds(manifest->GetManifestField("Rect"))) {
        place = new CRect(manifest->GetManifestField("Rect").c_str());
    } else {
        Place& next = TextWindowPlace();
        getPlace(20, next.x, next.y, next.w, next.h);
        place = new CRect(next.x, next.y, next.w, next.h);
    }
    const std::string title = manifest->Title();
    TPtr<CFormWindow> window =
        locked ? TPtr<CFormWindow>(new LockedFormWindow(this, place, title.c_str(), formName,
                                                        locked, topic->GetRef()))
               : TPtr<CFormWindow>(new CFormWindow(this, place, WDW_FRAME, title.c_str(), formName));
    window->SetTopic(topic.Ptr());
    TPtr<CAtom> formFont = CSystem::GetInstance()->FormFont();
    TPtr<CFont> font = formFont ? tlCast<CFont>(formFont) : TPtr<CFont>();
    if (mayEdit && manifest->IsFieldPresent("Font")) {
        TPtr<CRecord> record = new CRecord;
        TPtr<CFont> own = new CFont;
        if (manifest->GetManifestField("Font", record) && own->Open(nullptr, record, false))
            font = own;
    }
    if (font) window->SetFont(font, true);
    return window;
}

bool CBookSession::openForm(TPtr<CTopic> topic, TPtr<CManifest> manifest, const char* formName,
                            TPtr<CBook> locked) {
    if (StrEmpty(formName)) {
        SessionBox(editingTitle, "Warning: Form filename missing.", kSessionOkBox);
        System::SetAppCursor(System::cursorArrow);
        return false;
    }
    TPtr<CFormWindow> window = makeForm(topic, manifest, formName, locked);
    const bool opened = window->Open();
    System::SetAppCursor(System::cursorArrow);
    if (!opened) {
        SessionBox(editingTitle, "Warning: The form document contained an error.", kSessionErrorBox);
        return false;
    }
    window->Activate();
    return true;
}

bool CBookSession::editXML(TPtr<CTopic> topic, TPtr<CManifest> manifest, TPtr<CStrList> body,
                           bool readOnly, const char* formName) {
    if (StrEmpty(formName)) {
        SessionBox(editingTitle, "Warning: Form filename missing.", kSessionOkBox);
        System::SetAppCursor(System::cursorArrow);
        return false;
    }
    if (!body) body = new CStrList;
    if (body->IsEmpty()) body->StrInsert("<?xml version=\"1.0\"?>", atTail);
    TPtr<CDocument> data = new CDocument;
    data->LoadEx(body);
    TPtr<CFormWindow> window = makeForm(topic, manifest, formName, TPtr<CBook>());
    window->SetData(data);
    const bool opened = window->Open();
    System::SetAppCursor(System::cursorArrow);
    if (!opened) {
        SessionBox(editingTitle, "Warning: The form document contained an error.", kSessionErrorBox);
        return false;
    }
    window->Activate();
    TPtr<CTopicRef> entry = new CTopicRef(TPtr<CWindow>(window), TPtr<CList>(body), topic,
                                          topic->GetBook(), topic->GetRef());
    entry->Name(topic->GetName().c_str());
    entry->Mode(readOnly ? 1 : 0);
    AddWindow(entry);
    return true;
}
