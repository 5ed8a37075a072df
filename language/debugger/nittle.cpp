/*
 * Runs a source window and a tree window for one module. BeginDebug builds a CNittle and calls
 * Debug, which finds or creates the source and opens it for editing. From then on OnEvent drives
 * the work: a right click builds the popup, and its Compile command passes the window's current
 * text to the runtime. The debug records of the result are hung into a fresh CModTree, which
 * replaces tree_ and its window once every record has found a place. Since a node can only hang
 * under one already there, the records must list a procedure before its contents.
 */
#include "language/debugger/nittle.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "base/config/prefs.h"
#include "base/core/file.h"
#include "base/core/paths.h"
#include "base/core/strings.h"
#include "base/core/strlist.h"
#include "language/runtime/zintrel.h"
#include "window/editing/textwin.h"
#include "window/editing/treewind.h"
#include "window/session/sessioncodes.h"
#include "window/system/controls/dialog.h"
#include "window/system/events/codes.h"
#include "window/system/events/helpers.h"
#include "window/system/events/notify.h"
#include "window/system/events/system.h"
#include "window/system/graphics/color.h"
#include "window/system/graphics/font.h"
#include "window/system/graphics/image.h"
#include "window/system/menus/menus.h"

namespace {

// System colours: the window text and the window background.
constexpr uint32_t kWindowTextColor = 0x80000008;
constexpr uint32_t kWindowColor = 0x80000005;

constexpr const char* kCaption = "Nittle";

// The commands that only say the name of their handler.
struct aStepCommand {
    uint32_t command;
    const char* name;
};
constexpr aStepCommand kSteps[] = {
    {WDE_BREAKPOINT, "onBreakPoint"}, {WDE_VALUEPOINT, "onValuePoint"},
    {WDE_EXECUTE, "onExecute"},       {WDE_STEPOVER, "onStepOver"},
    {WDE_STEPIN, "onStepIn"},         {WDE_EXECOUT, "onExecOut"},
};

bool tell(const char* caption, const std::string& text) {
    TPtr<CMessageBox> box = new CMessageBox(caption, text.c_str());
    return box->Run() != 0;
}

// Cut, Copy and Paste name the text window as their receiver; the other items are built without
// one.
void addItem(CMenu& menu, uint32_t command, const char* name, bool enabled,
             CReceiver* receiver = nullptr) {
    const EnableFlag enable = enabled ? efEnabled : efGrayed;
    menu.Append(receiver ? new CMenuItem(receiver, command, name, 0, enable, cfUnchecked)
                         : new CMenuItem(command, name, 0, enable, cfUnchecked));
}

// Without preferences the answer is no, so the tree is shown without lines.
bool openLines() {
    CPreferences* prefs = CPreferences::GetInstance();
    return prefs && EqualNoCase(prefs->LockedStringPref("interface", "openlines"), "yes");
}

bool writeSkeleton(const std::string& file, const std::string& module) {
    TPtr<CFile> out = new CFile(file.c_str());
    if (!out->OpenOutput()) return false;
    const bool written = out->Printf("module %s", module.c_str()) &&
                         out->Printf("   endModule %s", module.c_str());
    // Close comes first in the test so that the file is closed even when a write failed; success
    // needs both.
    return out->Close() && written;
}

}  // namespace

CModTree::CModTree(const char* label, const dbIdent& record)
    : CTree(label, 0), record_(record) {
    SetTypeCode(kType);
}

bool CModTree::ModInsert(TPtr<CModTree> node) {
    // Only the low 16 bits of val count as the procedure number: a val of 0x00020003 takes names
    // whose prc is 3.
    if (uint16_t(node->record_.prc) == uint16_t(uint32_t(record_.val) & 0xFFFF)) {
        return AddChild(node, atTail);
    }
    // Other kinds of children are passed over, since only procedures hold names. The cast relies
    // on every child being a CModTree.
    for (CItem* item = HeadRaw(); item; item = item->NextRaw()) {
        auto* child = static_cast<CModTree*>(item);
        const int32_t kind = child->record_.kind;
        if ((kind == objPrc || kind == objFnc) && child->ModInsert(node)) return true;
    }
    return false;
}

CNittle::CNittle(CReceiver* parent, TPtr<CZintrel> runtime, TPtr<CFont> font, const char* module)
    : CReceiver(parent, true),
      runtime_(std::move(runtime)),
      font_(std::move(font)),
      modName_(module ? module : "") {
    SetTypeCode(kType);
}

bool CNittle::OnEvent(CEvent* event) {
    const uint32_t what = event->What();
    if (what == WDE_NRMBUP) return onNTRMBUp(event);
    if (what == WDE_COMPILE) return onCompile(event);
    for (const aStepCommand& step : kSteps) {
        if (what == step.command) {
            tell(kCaption, step.name);
            return true;
        }
    }
    return CReceiver::OnEvent(event);
}

std::string CNittle::findOrWriteSource() {
    CSystem* system = CSystem::GetInstance();
    const std::string path = system ? system->KivsPath() : "";
    const std::string name = modName_ + ".kiv";
    // The whole path is searched, but a new file goes into its first entry: for "lib;more" that is
    // "lib". Without a semicolon find returns npos and substr keeps the entire path.
    std::string found = CZintrel::FindInPath(name.c_str(), path.c_str());
    if (!found.empty()) return found;
    // Never the current directory: a new module goes where the compiler looks first.
    const std::string folder =
        InFolder(path.substr(0, path.find(';')), "", FolderEnd::slashOrBackslash);
    if (folder.empty()) {
        tell(kCaption, "No language source folder for the module " + modName_);
        return "";
    }
    found = folder + name;
    if (!writeSkeleton(found, modName_)) {
        tell(kCaption, "Could not write " + found);
        return "";
    }
    return found;
}

int32_t CNittle::Debug() {
    if (modName_.empty()) {
        tell(kCaption, "No module name");
        return -1;
    }
    // The extension is four characters long, so names of up to sizeString - 5 characters pass and
    // leave room for the terminator.
    if (modName_.size() + std::strlen(".kiv") >= sizeString) {
        tell(kCaption, "The module name is too long");
        return -1;
    }
    const std::string file = findOrWriteSource();
    if (file.empty()) return -1;
    TPtr<CStrList> source = new CStrList;
    source->Load(file.c_str());
    const std::string title = "Debugging " + modName_;
    text_ = new CTextWindow(this, new CRect(0, 0, 640, 480), WDW_FRAME | WDW_ATCENTER, source,
                            title.c_str(), true);
    text_->SetForeground(new CColor(kWindowTextColor), true);
    text_->SetBackground(new CColor(kWindowColor), true);
    text_->SetFont(font_, true);
    text_->Open();
    text_->Activate();
    // Needs the window's handle, so it follows Open.
    System::AcceptDropFiles(text_->GetWindowPtr(), true);
    return 0;
}

bool CNittle::OnBreak(const aCodeState&) { return true; }

// The mark and the clipboard are read while the menu is built, so a new popup has to be made for
// each click.
TPtr<CMenu> CNittle::sourceMenu(CTextWindow& text) {
    const bool marked = text.MarkSelected();
    TPtr<CMenu> popup = new CMenu(this, "RMBMenu", WDM_POPUP, 0);
    addItem(*popup, WDE_EDITCUT, "Cut", marked, &text);
    addItem(*popup, WDE_EDITCOPY, "Copy", marked, &text);
    addItem(*popup, WDE_EDITPASTE, "Paste", !System::ClipboardEmpty(text.GetWindowPtr()), &text);
    addItem(*popup, 0, "-", true);
    addItem(*popup, WDE_COMPILE, "Compile", true);
    addItem(*popup, WDE_BREAKPOINT, "Breakpoint", true);
    addItem(*popup, WDE_VALUEPOINT, "Valuepoint", true);
    addItem(*popup, 0, "-", true);
    addItem(*popup, WDE_EXECUTE, "Execute", true);
    addItem(*popup, WDE_STEPOVER, "Step over", true);
    addItem(*popup, WDE_STEPIN, "Step into", true);
    addItem(*popup, WDE_EXECOUT, "Execute Out", true);
    return popup;
}

bool CNittle::onNTRMBUp(CEvent* event) {
    CAtom* item = event->Item();
    auto* notice = tlAs<CNotify>(item);
    // The event counts as handled even when no menu is shown, here and for a sender that is not a
    // text window.
    if (!notice) return true;
    CReceiver* sender = notice->Sender();
    // The module tree has no menu.
    auto* text = tlAs<CTextWindow>(sender);
    if (!text) return true;
    // The chosen item comes back to the window the menu was shown over: its menu set must
    // know the popup.
    TPtr<CMenus> menus = new CMenus;
    text->SetMenus(menus);
    const TPtr<CPoint> at = notice->Point();
    menus->Open(text, sourceMenu(*text), int16_t(at ? at->X() : 0), int16_t(at ? at->Y() : 0));
    return true;
}

bool CNittle::onCompile(CEvent*) {
    // A new container each time, so chunks of the last compile cannot mix with this one. It is
    // replaced even if the compile fails, while tree_ still holds the last tree that was built.
    compiled_ = new CRifList;
    // The window's text as it stands: edits are what gets compiled.
    TPtr<CStrList> source = text_ ? text_->GetList() : TPtr<CStrList>(new CStrList);
    // A debugger without a runtime gives the same message as a failed compile.
    if (!runtime_ || !runtime_->Compile(source, compiled_, true)) {
        tell("Compile Module", "Errors detected");
        return true;
    }
    if (buildModTree(*compiled_) > 0) showModTree();
    return true;
}

int32_t CNittle::buildModTree(CRifList& compiled) {
    TPtr<CChunk> chunk = compiled.FindChunk(kChunkDebug);
    // Counts whole records within the bytes really held. With records of, say, 100 bytes, a chunk
    // sized 500 that holds 250 gives 2, and the odd 50 bytes are ignored.
    const uint32_t count = chunk ? std::min(chunk->GetSize(), chunk->HeldSize()) / kDebugRecordSize
                                 : 0;
    if (count == 0) {
        tell(kCaption, "The compiled module " + modName_ + " holds no debug names");
        return 0;
    }
    const auto* records = reinterpret_cast<const uint8_t*>(chunk->Lock());
    const std::string label = "module " + modName_;
    // Record 0 becomes the root, which is why the loop starts at 1; its label uses modName_ rather
    // than the record's name.
    TPtr<CModTree> root = new CModTree(label.c_str(), dbIdent::Decode(records));
    std::string lost;
    for (uint32_t i = 1; i < count && lost.empty(); ++i) {
        const dbIdent record = dbIdent::Decode(records + i * kDebugRecordSize);
        TPtr<CModTree> node = new CModTree(getName(record).c_str(), record);
        if (!root->ModInsert(node)) lost = record.name;
    }
    // The loop ends by its condition rather than a return, so a lost name still comes through here
    // and the chunk is unlocked on both outcomes.
    chunk->Unlock();
    if (!lost.empty()) {
        tell(kCaption, "The name " + lost + " belongs to no procedure of the module tree");
        return 0;
    }
    // Reached only when every record has a place, so a half-built tree does not replace the
    // previous one.
    tree_ = root;
    return int32_t(count);
}

// Needs tree_ to be set, which onCompile ensures by calling this only after buildModTree returned
// more than 0.
void CNittle::showModTree() {
    tree_->SetImage(1);
    tree_->SetVisible(true);
    tree_->SetOpen(false);
    // The new tree replaces the window of the previous one.
    if (treeWindow_) treeWindow_->Close();
    treeWindow_ = new CTreeWindow(this, new CRect(100, 100, 147, 407), WDW_FRAME, tree_, kCaption);
    if (openLines()) {
        treeWindow_->SetShowBox(true);
        treeWindow_->SetShowLines(true);
    } else {
        treeWindow_->SetShowBox(false);
    }
    treeWindow_->SetFont(font_, true);
    images_ = new CImgList;
    for (const char* image : {"closed", "opened", "leaf"}) images_->ImgInsert(image, atTail);
    treeWindow_->SetImageList(images_);
    treeWindow_->Open();
    treeWindow_->Activate();
}

std::string CNittle::getName(const dbIdent& record) {
    const char* prefix = "??? ";
    // A kind outside this list is still shown, marked with question marks.
    switch (record.kind) {
        case objCon: prefix = "con "; break;
        case objVar: prefix = "var "; break;
        case objGlb: prefix = "glb "; break;
        case objPrm: prefix = "prm "; break;
        case objPrc: prefix = "proc"; break;
        case objFnc: prefix = "proc "; break;
        default: break;
    }
    return prefix + std::string(record.name);
}

TPtr<CNittle> BeginDebug(CReceiver* parent, TPtr<CZintrel> runtime, TPtr<CFont> font,
                         const char* module) {
    TPtr<CNittle> nittle = new CNittle(parent, std::move(runtime), std::move(font), module);
    if (nittle->Debug() == 0) return nittle;
    // The constructor has already put the debugger among the parent's children, so dropping the
    // pointer alone would leave it there.
    if (parent) parent->RemoveChild(nittle);
    return TPtr<CNittle>();
}
