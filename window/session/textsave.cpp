// The session text window's saving: closing (after asking), "UpdateBody", the manifest fields
// that follow the window, and where a body named by its Source is read and written.
#include <string>

#include "base/core/strings.h"
#include "platform/os/debugout.h"
#include "window/session/booksession.h"
#include "window/session/booksessiontextwind.h"
#include "window/system/events/helpers.h"
#include "window/system/events/system.h"
#include "window/system/windows/app.h"

namespace {

// Whether a book session other than this one is open.
bool anotherSessionOpen(const CBookSession* session) {
    CApplication* app = CApplication::App();
    for (CItem* child = app ? app->HeadRaw() : nullptr; child; child = child->NextRaw()) {
        const auto* other = tlAs<CBookSession>(child);
        if (other && other != session && other->IsOpened()) return true;
    }
    return false;
}

// While two books are open, which one the text is of.
std::string closingQuestion(const std::string& title, CReceiver* parent) {
    std::string about = "\"" + title + "\"";
    const auto* session = tlAs<CBookSession>(parent);
    if (session && anotherSessionOpen(session)) about += " in \"" + session->GetBookName() + "\"";
    return "Content of " + about + " has changed.\nDo you want to save?";
}

}  // namespace

bool CBookSessionTextWindow::Close() {
    return closeAsking([this] { return closeText(); });
}

bool CBookSessionTextWindow::closeText() {
    if (!CanClose() || !IsOpen()) return true;
    os::DebugOutput("CBookSessionTextWindow::Close\n");
    if (!editable_) {
        System::AcceptDropFiles(GetWindowPtr(), false);
        return CTextWindow::Close();
    }
    const auto arrow = System::WaitCursor();
    TPtr<CManifest> manifest = topic_->GetManifest();
    topicError(topic_.Ptr(), "", "");
    const std::string keys = CSystem::GetInstance()->UserKeys();
    // Without the manifest nothing can be saved: the window stays, editable, with its lock.
    if (!manifest || manifest->CantEdit(keys.c_str())) return true;
    bool body = false;
    if (GetList()->IsDirty()) {
        dropNote();
        // The question speaks of this text: it comes up first, and the box over it, also at
        // the program's end when another window lies over it.
        Activate();
        const uint32_t answer =
            SessionBox("Closing Text Window", closingQuestion(GetText(), Parent()).c_str(),
                       kSessionYesNoCancel);
        if (answer == WDE_CANCEL) return true;
        body = answer == WDE_YES;
    }
    // After the question: a cancelled close leaves the manifest as it was, and the next close
    // finds the same changes to write.
    const bool manifestChanged = setManifest(manifest.Ptr());
    // What could not be written stays in the window, which stays open.
    if (!save(manifest.Ptr(), body, manifestChanged)) return true;
    releaseLock();
    System::AcceptDropFiles(GetWindowPtr(), false);
    return CTextWindow::Close();
}

bool CBookSessionTextWindow::onUpdtBody(CEvent*) {
    if (!editable_) return true;
    TPtr<CManifest> manifest = topic_->GetManifest();
    topicError(topic_.Ptr(), "", "");
    if (!manifest) return true;
    const auto arrow = System::WaitCursor();
    const bool body = GetList()->IsDirty();
    if (save(manifest.Ptr(), body, setManifest(manifest.Ptr())) && body) {
        dropNote();
        std::string title = GetText();
        const size_t star = title.find('*');
        if (star != std::string::npos) {
            title.erase(star, 1);
            SetText(TrimmedOf(title, " \t").c_str());
        }
    }
    return true;
}

bool CBookSessionTextWindow::save(CManifest* manifest, bool body, bool manifestChanged) {
    if (body) {
        const bool written = writeBody(GetList());
        reportWrite();
        if (!written) return false;
        SetDirty(false, depthDeep);
    }
    // A topic without a book has nowhere to keep its manifest.
    if (manifestChanged && topic_->GetBook()) {
        const bool written = topic_->WriteManifest(topic_->GetBook());
        reportWrite();
        if (!written) return false;
        manifest->SetDirty(false);
    }
    return true;
}

// A book's topic has shown what its write could not do, as every topic operation does: its
// code is only taken. The file of a topic without a book is written here, and reported here.
void CBookSessionTextWindow::reportWrite() {
    if (topic_->GetBook()) {
        topic_->Error();
    } else {
        topicError(topic_.Ptr(), "", "");
    }
}

bool CBookSessionTextWindow::setManifest(CManifest* manifest) {
    bool changed = false;
    const TPtr<CFont> font = GetFont();
    const std::string info = font ? font->GetFontInfo() : "";
    if (manifest->GetManifestField("Font") != info) {
        manifest->PutManifestField("Font", info.c_str());
        changed = true;
    }
    std::string wrap = manifest->GetManifestField("Wrap");
    if (wrap.empty()) wrap = "No";
    const char* state = Wrap() ? "Yes" : "No";
    if (AsciiUpper(wrap[0]) != state[0]) {
        manifest->PutManifestField("Wrap", state);
        changed = true;
    }
    const TPtr<CRect> place = CBookSession::placeOf(*this);
    const std::string rect = place ? place->GetRect().substr(1) : std::string();
    if (!rect.empty() && manifest->GetManifestField("Rect") != rect) {
        manifest->PutManifestField("Rect", rect.c_str());
        changed = true;
    }
    return changed;
}

// A topic without a book reads and writes the file its Source names; a book's topic goes through
// the topic's own body operations.
TPtr<CAtom> CBookSessionTextWindow::readBody(const std::string& source) {
    TPtr<CBook> book = topic_->GetBook();
    if (!book) {
        TPtr<CStrList> lines = new CStrList;
        if (source.empty() ||
            (!lines->Load(source.c_str()) && lines->CAtom::Error() != errEndOfFile)) {
            topic_->Error(source.empty() ? errSessionNoFile : lines->CAtom::Error());
            return TPtr<CAtom>();
        }
        return lines;
    }
    return topic_->ReadBody(book, source.c_str());
}

// The body goes back where it was read from.
bool CBookSessionTextWindow::writeBody(TPtr<CStrList> lines) {
    const std::string& source = bodyName_;
    TPtr<CBook> book = topic_->GetBook();
    if (!book) {
        if (lines->Save(source.c_str())) return true;
        topic_->Error(lines->CAtom::Error());
        return false;
    }
    return topic_->WriteBody(book, source.c_str(), TPtr<CAtom>(lines));
}
