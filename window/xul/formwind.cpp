// The form window's life: its document, opening a form, data binding, painting and sizing,
// and the end of its script module.
#include "window/xul/formwind.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <functional>

#include "base/config/fileset.h"
#include "base/config/prefs.h"
#include "base/core/args.h"
#include "base/core/paths.h"
#include "base/core/strings.h"
#include "base/core/syslog.h"
#include "base/dom/xpath.h"
#include "window/system/controls/dialog.h"
#include "window/system/events/helpers.h"
#include "window/system/events/system.h"
#include "window/system/menus/menus.h"
#include "window/system/windows/app.h"

namespace {

// The namespace of the form vocabulary; the documents bind it to the prefix "xul".
constexpr const char* kXulNamespace = "http://tolvane.org/xul";
constexpr const char* kOpeningTitle = "Opening Form Window";
// A warning with an OK button, centred.
constexpr uint32_t kOpeningFlags = 0x8400001;
// An OK box, centred.
constexpr uint32_t kBindingFlags = 0x400001;
constexpr uint32_t kButtonFace = 0x8000000F;
// The question before typing is dropped: Yes and No, with the question icon.
constexpr const char* kClosingTitle = "Closing Form Window";
constexpr uint32_t kClosingFlags = 0x21000001;

// The text with "%s" replaced by the name.
std::string formText(const char* format, const std::string& name) {
    // Just the first "%s" is replaced, and the name goes in as plain text, so a percent sign in a
    // path is not taken for another placeholder. A format without "%s" comes back unchanged.
    std::string text = format;
    const size_t at = text.find("%s");
    if (at != std::string::npos) text.replace(at, 2, name);
    return text;
}

}  // namespace

// ---- the form document and its implementation ----

CFormDocument::CFormDocument(CWindow* window) : window_(window) { SetTypeCode(kType); }

TPtr<CElement> CFormDocument::CreateElement(const char* tagName) {
    clearError();
    if (StrEmpty(tagName)) return TPtr<CElement>();
    // The factory is given the window and the tag but not the document, so the owner document is
    // set here, before anyone else gets the widget.
    TPtr<CElement> widget = CWidget::NewWidget(window_, tagName);
    widget->setOwnerDocument(this);
    return widget;
}

TPtr<CElement> CFormDocument::CreateElementNS(const char* namespaceURI, const char* qualifiedName) {
    // The prefix is matched with its case: "xul:box" makes a widget, while "XUL:box" goes on to
    // the base class.
    if (qualifiedName && std::strncmp(qualifiedName, "xul:", 4) == 0) {
        TPtr<CElement> widget = CreateElement(qualifiedName);
        // The names keep their namespace, so that the document is written back as it was read.
        if (widget && !StrEmpty(namespaceURI)) {
            // The widget is made from the whole name, so the parts are filled in afterwards. For
            // "xul:window" the prefix is "xul" and the local name, which starts four characters
            // in, is "window".
            widget->SetNamespaceURI(namespaceURI);
            widget->SetPrefix("xul");
            widget->SetLocalName(qualifiedName + 4);
        }
        return widget;
    }
    return CDocument::CreateElementNS(namespaceURI, qualifiedName);
}

CFormWindow::CFormDOMImp::CFormDOMImp(TPtr<CNamespace> namespaces)
    : CDOMImplementation(namespaces) {
    SetTypeCode(kType);
}

TPtr<CFormDocument> CFormWindow::CFormDOMImp::CreateFormDocument(CWindow* window) {
    TPtr<CFormDocument> document = new CFormDocument(window);
    document->Implementation(TPtr<CDOMImplementation>(this));
    return document;
}

// ---- construction ----

CFormWindow::CFormWindow(CReceiver* parent, TPtr<CRect> place, uint32_t attributes,
                         const char* text, const char* formName)
    : CWindow(parent, place, attributes | WDW_BACKDROP, text), formName_(formName ? formName : "") {
    SetTypeCode(kType);
    SetBackground(new CColor(kButtonFace), true);
    SetMenus(new CMenus);
}

CFormWindow::~CFormWindow() {
    // Nobody is asked any more: the window goes with whatever it holds.
    closeForm();
    // closeForm has already unloaded the script and reset the module's name, so the second
    // unloadScript inside release returns at once. What is left for release is to clear the widget
    // pointers and let the documents go.
    release();
    // The system publishes the window of the script in hand: never a freed one.
    CSystem* system = CSystem::GetInstance();
    if (system && system->Window() == this) system->Window(nullptr);
}

const char* CFormWindow::XULNamespaceURI() { return kXulNamespace; }

void CFormWindow::SetTopic(CAtom* topic) {
    // The type test must come before the cast. Null is ignored as well, so a topic once set can be
    // replaced but not cleared through this method.
    if (topic && topic->Isa(iTopic)) topic_ = static_cast<CTopic*>(topic);
}

TPtr<CTopic> CFormWindow::Topic() const { return topic_; }

bool CFormWindow::DebugOn() {
    // The form's own "debug" attribute, read by ValidateForm, is enough by itself; without it the
    // application's setting decides.
    if (debug_) return true;
    CApplication* app = CApplication::App();
    return app && app->GetDebug();
}

void CFormWindow::SetCursor(int16_t kind) {
    SetCursorKind(kind);
    System::SetAppCursor(kind);
}

void CFormWindow::ModName(const char* name, bool generated) {
    // A null name is stored as an empty string, which still counts as a module name: Script
    // answers true and unloadScript does its work.
    modName_ = name ? name : "";
    generatedModule_ = generated;
}

void CFormWindow::message(const char* title, const std::string& text, uint32_t flags) {
    SysLog::Log('D', "%s: %s", title, text.c_str());
    TPtr<CMessageBox> box = new CMessageBox(title, text.c_str(), flags);
    box->Run();
}

// ---- opening ----

bool CFormWindow::Open() {
    // Calling Open on a window that is already open answers false and leaves its form untouched.
    if (IsOpen()) return false;
    // A form closed before is left behind for a new one.
    release();
    readColors();
    std::string path;
    if (findForm(path) && openForm(path)) return true;
    // Both kinds of failure end here. openForm returns with its document, root pointer and script
    // module half set up, and this one call takes them down again so that the next Open starts
    // clean.
    release();
    return false;
}

void CFormWindow::readColors() {
    CPreferences* preferences = CPreferences::GetInstance();
    if (!preferences) return;
    preferences->Enter();
    std::string fore = preferences->GetStringPref("windows/formwindow", "colors/text/@color");
    std::string back = preferences->GetStringPref("windows/formwindow", "colors/text/@bgcolor");
    // An empty preference falls back to a system colour name. These colours are the starting
    // point; ValidateForm replaces them when the root has "color" or "bgcolor".
    if (fore.empty()) fore = "windowtext";
    if (back.empty()) back = "window";
    SetColors(new CColor(fore.c_str()), new CColor(back.c_str()), false);
    preferences->Leave();
}

bool CFormWindow::findForm(std::string& path) {
    // For example, "XUL:forms\login" loses its prefix, becomes "forms/login" and is split into the
    // folder "forms/" and the file "login.xul". The folder keeps its slash, so that folder and
    // file can simply be joined.
    std::string name = formName_;
    if (name.size() >= 4 && EqualNoCase(std::string_view(name).substr(0, 4), "XUL:")) {
        name.erase(0, 4);
    }
    // This must come before the split below, which looks for forward slashes alone.
    for (char& c : name) {
        if (c == '\\') c = '/';
    }
    const size_t slash = name.rfind('/');
    const std::string folder = slash == std::string::npos ? "" : name.substr(0, slash + 1);
    std::string file = slash == std::string::npos ? name : name.substr(slash + 1);
    const size_t dot = file.rfind('.');
    // The extension is added when there is no dot, when the dot is the first character or when it
    // is the last. "login" and "login." both become "login.xul", ".login" becomes ".login.xul",
    // and "login.xml" stays as it is.
    if (dot == std::string::npos || dot == 0 || dot + 1 == file.size()) {
        if (dot != std::string::npos && dot + 1 == file.size()) file.pop_back();
        file += ".xul";
    }
    // A bare file name is looked up along the system's path list, which is empty when there is no
    // system. A name with a folder skips the search and is tried exactly as given.
    if (folder.empty()) {
        CSystem* system = CSystem::GetInstance();
        const std::string list = system ? system->XULPath() : "";
        const PathLookup found = LookUpInPathList(file.c_str(), list.c_str(), false, INT16_MAX);
        if (found.found) {
            path = found.path;
            return true;
        }
        message(kOpeningTitle, formText("Could not find the form document (%s)", file),
                kOpeningFlags);
        return false;
    }
    path = folder + file;
    if (CFileOps::FileExists(path.c_str())) return true;
    message(kOpeningTitle, formText("Could not find the form document (%s)", path), kOpeningFlags);
    return false;
}

bool CFormWindow::openForm(const std::string& path) {
    const auto fail = [&](const char* format) {
        message(kOpeningTitle, formText(format, path), kOpeningFlags);
        return false;
    };
    // The order matters from here on: the implementation is built on the namespaces, the document
    // is made by the implementation, and loading needs the document to create widgets for this
    // window.
    namespaces_ = new CNamespace;
    namespaces_->AddNamespace("xul", kXulNamespace, false);
    implementation_ = new CFormDOMImp(namespaces_);
    form_ = implementation_->CreateFormDocument(this);
    form_->PreserveWhiteSpace(false);
    if (!form_->Load(path.c_str())) return fail("Could not load the form document (%s)");
    root_ = form_->DocumentElement();
    // The widget test is what permits the cast below; the window test then refuses a form whose
    // root is some other widget.
    if (!root_ || !root_->Isa(iWidget) || !root_->Isa(iWWindow)) {
        return fail("The form document (%s) improperly formed");
    }
    // This is a plain pointer into the tree that root_ and form_ keep alive, so release has to
    // clear it together with them.
    rootWidget_ = static_cast<CWidget*>(root_.Ptr());
    CSystem* system = CSystem::GetInstance();
    if (system) system->Window(this);
    rootWidget_->InitTemplates();
    // The expanded form is a debugging aid: kept only when debugging is asked for.
    if (system && CArgs::FArg('D')) {
        form_->Save(InFolder(system->CachePath(), "builder.xml").c_str());
    }
    // On a first opening formWide_ and formHigh_ are still 0. A box lays its children out in the
    // larger of its minimum and the size it is given, so this pass works with the minimum size.
    layOut();
    if (!rootWidget_->Open()) return fail("Could not open the form document (%s)");
    runOnLoad();
    // The onload script has run in between and may have taken the form apart, so the root is
    // tested again before it is used.
    if (!rootWidget_) return fail("The form document (%s) improperly formed");
    const std::string title = rootWidget_->getTitleAttribute();
    if (!title.empty()) SetText(title.c_str());
    linkData(path);
    // A form may ask for any size; the window takes no more than the screen, and the root
    // scrolls what does not fit.
    formWide_ = std::clamp(rootWidget_->GetMinWide(), 0, System::GetScreenWide());
    formHigh_ = std::clamp(rootWidget_->GetMinHigh(), 0, System::GetScreenHigh());
    SetSize(new CRect(0, 0, formWide_, formHigh_));
    if (!CWindow::Open()) {
        message(kOpeningTitle, "Could not open the form window", kOpeningFlags);
        return false;
    }
    return true;
}

void CFormWindow::layOut() {
    if (!rootWidget_) return;
    // The three passes build on each other: validation reads the attributes, SetMinSize works out
    // minimums and flex sums from the leaves up, and SetSize shares the room out by those numbers.
    rootWidget_->ValidateForm();
    rootWidget_->SetMinSize();
    rootWidget_->SetSize(formWide_, formHigh_);
}

void CFormWindow::runOnLoad() {
    std::string code;
    for (uint32_t i = 0;; ++i) {
        TPtr<CAttr> attribute = root_->GetAttributeNodeByNdx(i);
        // The attributes end with the first null. A root without "onload" leaves here, and the
        // layout made before the widgets were opened stands.
        if (!attribute) return;
        if (EqualNoCase(attribute->NodeNamePtr(), "onload")) {
            code = attribute->Value().value_or("");
            break;
        }
    }
    SysLog::Log('F', "onload='%s'", code.c_str());
    CSystem* system = CSystem::GetInstance();
    CZintra* runtime = system ? system->Zintra() : nullptr;
    if (runtime) {
        system->Window(this);
        // The code runs in the module that a script element has named. GetModName answers null
        // when none has.
        runtime->Run(code.c_str(), GetModName(), false, false, nullptr);
    }
    // The script may have added widgets or changed attributes, so everything is validated,
    // measured and placed again. layOut does nothing if the script has removed the root.
    layOut();
}

// ---- data ----

bool CFormWindow::linkData(const std::string& formPath) {
    // A form without a data document is a success with nothing to bind.
    if (!data_) return true;
    bool linked = true;
    rootWidget_->eachChild([&](CWidget* child) {
        const std::string path = child->getXPathAttribute();
        if (path.empty()) return true;
        if (path[0] != '/') {
            message("Form Window", formText("Path expression (%s) must start at root (/)", path),
                    kBindingFlags);
            linked = false;
            // Answering false ends the walk, so one bad path is reported and the children after it
            // stay unbound.
            return false;
        }
        TPtr<CNode> node = findElementData(path.c_str());
        if (!node) {
            message(kOpeningTitle, formText("The form document (%s) improperly formed", formPath),
                    kOpeningFlags);
            linked = false;
            return false;
        }
        child->SetDataNode(node);
        return true;
    });
    // Binding must not count as typing. holdsTyping reads these same flags, and one left set would
    // make Close ask about text that nobody entered.
    if (linked) SetDirty(false, depthDeep);
    return linked;
}

TPtr<CNode> CFormWindow::findElementData(const char* path) {
    TPtr<CXPath> xpath = new CXPath;
    TPtr<CNode> node = xpath->SelectSingleNode(TPtr<CNode>(data_.Ptr()), path, true);
    if (!node) return node;
    // An attribute holds its value itself.
    if (node->NodeType() == ATTRIBUTE_NODE) return node;
    // An element's value is its first text node. An element without one gets an empty text node
    // added below, so the widget has something to write back to.
    for (CNode* child = node->FirstChildPtr(); child; child = child->NextSiblingPtr()) {
        if (child->NodeType() == TEXT_NODE) return child;
    }
    return node->AppendChild(data_->CreateTextNode(""));
}

TPtr<CDocument> CFormWindow::GetData() {
    if (!rootWidget_) return TPtr<CDocument>();
    rootWidget_->eachChild([](CWidget* child) {
        // Values are written back before the flags are cleared below. After that holdsTyping finds
        // nothing, and Close asks no question until something new is typed.
        child->Update();
        return true;
    });
    // What was typed is the data document's now.
    eachWidget([](CWidget* widget) { widget->SetDirty(false, depthSelf); });
    return data_;
}

void CFormWindow::ValidateForm() {
    if (!rootWidget_) return;
    // The colours are touched just when the attribute is present, so the preferred ones survive
    // otherwise. Title, font and debug state are taken from the root each time.
    if (rootWidget_->GetAttributePtr("color"))
        SetForeground(rootWidget_->getColorAttribute(), true);
    if (rootWidget_->GetAttributePtr("bgcolor")) {
        SetBackground(rootWidget_->getBackColorAttribute(), true);
    }
    debug_ = rootWidget_->getDebugAttribute();
    SetText(rootWidget_->getTitleAttribute().c_str());
    SetFont(rootWidget_->getFont(), true);
    rootWidget_->eachChild([](CWidget* child) {
        child->ValidateForm();
        return true;
    });
}

// ---- painting and size ----

bool CFormWindow::paint(TPtr<CCanvas> canvas) {
    // A true answer from the base class ends the painting here; on false the form is painted.
    if (CWindow::paint(canvas)) return true;
    if (!form_) return true;
    for (CNode* child = form_->FirstChildPtr(); child; child = child->NextSiblingPtr()) {
        // The document may have children that are not widgets, such as comments, and these are
        // passed over. A widget that answers false stops the painting and passes the false on.
        if (child->Isa(iWidget) && !static_cast<CWidget*>(child)->paint(canvas)) return false;
    }
    return true;
}

bool CFormWindow::onSize(CEvent* event) {
    if (!IsOpen()) return true;
    CWindow::onSize(event);
    TPtr<CRect> size = event->GetRect();
    SysLog::Log('W', "FormWindow:onSize: %s %d,%d", GetTextPtr(), size->Wide(), size->High());
    if (rootWidget_) {
        formWide_ = size->Wide();
        formHigh_ = size->High();
        // A new size needs no validation, so unlike layOut this measures and places without
        // reading the whole form again.
        rootWidget_->SetMinSize();
        rootWidget_->SetSize(formWide_, formHigh_);
        SysLog::Log('W', "wide=% 3d, high=% 3d FormWindow::onSize", formWide_, formHigh_);
    }
    return true;
}

void CFormWindow::MoveWindow(TPtr<CRect> place) {
    if (!place) return;
    // The copy keeps the caller's rectangle unchanged. With a frame offset of 4 and 23, a place of
    // 400 by 300 becomes 396 by 277 at the same corner.
    TPtr<CRect> inner = new CRect(place);
    TPtr<CPoint> frame = GetFrameOffset();
    inner->SetSize(inner->Wide() - frame->X(), inner->High() - frame->Y());
    CWindow::MoveWindow(inner);
}

// ---- closing ----

bool CFormWindow::Close() {
    return closeAsking([this] {
        // The question is put just for an open window that holds typing. When the user refuses,
        // the answer is true although nothing was closed.
        if (IsOpen() && holdsTyping() && !mayDropTyping()) return true;
        return closeForm();
    });
}

bool CFormWindow::closeForm() {
    const bool closed = CWindow::Close();
    if (rootWidget_) rootWidget_->Close();
    // The module goes last, after the widgets whose scripts live in it have closed. The document
    // is kept until release, which runs at the next Open or in the destructor.
    unloadScript();
    return closed;
}

void CFormWindow::eachWidget(const std::function<void(CWidget*)>& visit) const {
    // A named std::function is needed because the walk passes itself on to each child. It answers
    // true throughout, so no branch is cut short.
    const std::function<bool(CWidget*)> walk = [&](CWidget* widget) {
        visit(widget);
        widget->eachChild(walk);
        return true;
    };
    if (rootWidget_) walk(rootWidget_);
}

bool CFormWindow::holdsTyping() const {
    bool typed = false;
    eachWidget([&](CWidget* widget) { typed = typed || widget->IsDirty(depthSelf); });
    return typed;
}

// Yes closes the form and drops what was typed; No and Escape keep both.
bool CFormWindow::mayDropTyping() {
    const std::string text = "What was typed in \"" + GetText() +
                             "\" has not been stored.\nClose the form and lose it?";
    // The form comes up first, and the box over it, so that the user sees what it speaks of.
    Activate();
    TPtr<CMessageBox> box = new CMessageBox(kClosingTitle, text.c_str(), kClosingFlags);
    return uint32_t(box->Run()) == WDE_YES;
}

void CFormWindow::unloadScript() {
    // closeForm and release both come through here. The name is reset at the end, so a second call
    // finds nothing to do.
    if (!modName_) return;
    CSystem* system = CSystem::GetInstance();
    if (CZintra* runtime = system ? system->Zintra() : nullptr) runtime->Unload(modName_->c_str());
    if (generatedModule_) {
        // The module and the compiled form the loader saved beside it are the window's alone.
        uint32_t error = 0;
        RemoveFile(modName_->c_str(), error);
        // For a module "cache/a.x" the second file is "cache/a.kob". A file that cannot be removed
        // is passed over without a message.
        RemoveFile((CFileOps::CutExtension(modName_->c_str()) + ".kob").c_str(), error);
    }
    modName_.reset();
    generatedModule_ = false;
}

void CFormWindow::release() {
    // The capture and its poll timer are tied to a widget of the tree, so they are given up while
    // that widget still exists.
    if (mouseHolder_) ReleaseMouse(mouseHolder_);
    if (rootWidget_) rootWidget_->Close();
    unloadScript();
    mouseWidget_ = nullptr;
    hoverWidget_ = nullptr;
    menuWidget_ = nullptr;
    keyWidget_ = nullptr;
    mouseDown_ = nullptr;
    // The plain pointers are cleared before the references that keep the tree alive. The topic and
    // the data document are kept on purpose: Open calls release first, and would otherwise lose
    // what SetTopic and SetData had just supplied.
    rootWidget_ = nullptr;
    root_ = nullptr;
    form_ = nullptr;
    implementation_ = nullptr;
    namespaces_ = nullptr;
    debug_ = false;
}
