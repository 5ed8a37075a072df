// CNittle: the language debugger's window. It opens one source module in an editable text
// window, compiles it with debug names on request and shows the compiled module's names as a
// tree in a second window; its right-button menu offers editing, compiling, breakpoints and
// stepping, of which breakpoints and stepping only say their names, and its break hook lets
// execution go on. A host makes one through BeginDebug.
//
// It lives in the language library because it compiles through the runtime itself and its break
// hook reads the interpreter's code state: the windowing library reaches neither.
//
// CModTree: a node of the module tree, labelled, holding one debug record of the "DBUG" chunk.
// Names hang under the procedure whose number they carry, procedures under the procedure (or
// the module) that holds them.
//
// What goes wrong (a refused module name, a module without debug names, a name whose procedure
// is not in the tree) is told in a message box, and the previous tree stays. GUI thread.
#pragma once
#include <cstdint>
#include <string>

#include "base/core/ptr.h"
#include "base/core/riff.h"
#include "language/compiler/modfile.h"
#include "window/editing/textwin.h"
#include "window/editing/treewind.h"
#include "window/system/events/receiver.h"

class aCodeState;
class CEvent;
class CFont;
class CImgList;
class CMenu;
class CZintrel;

// Type codes of the debugger's classes.
enum : int16_t { iNittle = 1002, iModTree = 1003 };

// Commands of the debugger's menu.
constexpr uint32_t WDE_BREAKPOINT = 65638;
constexpr uint32_t WDE_VALUEPOINT = 65639;
constexpr uint32_t WDE_EXECUTE = 65640;
constexpr uint32_t WDE_STEPOVER = 65641;
constexpr uint32_t WDE_STEPIN = 65642;
constexpr uint32_t WDE_EXECOUT = 65643;

class CModTree : public CTree {
    TL_TYPE(ModTree, CTree)
public:
    // State word 0.
    CModTree(const char* label, const dbIdent& record);

    // Appends the node to this one when its procedure is this node's own number, else offers
    // it to the procedures among the children, depth first in child order; false when none
    // takes it.
    bool ModInsert(TPtr<CModTree> node);
    const dbIdent& Record() const { return record_; }

private:
    dbIdent record_;
};

class CNittle : public CReceiver {
    TL_TYPE(Nittle, CReceiver)
public:
    // The last child of the parent, enabled, on the module of that name (a null name is empty).
    CNittle(CReceiver* parent, TPtr<CZintrel> runtime, TPtr<CFont> font, const char* module);

    // Compile, the step commands and the right button of its windows; others go on.
    bool OnEvent(CEvent* event) override;
    // Opens the module's source window: the module is found along the language source path,
    // and a new one's skeleton is written into the path's first folder first. 0; -1 when the
    // name or the path is refused (a message box says why).
    virtual int32_t Debug();
    // The interpreter's break hook: true, execution goes on.
    virtual bool OnBreak(const aCodeState& state);

    const std::string& ModuleName() const { return modName_; }
    TPtr<CTextWindow> TextWindow() const { return text_; }
    TPtr<CTreeWindow> TreeWindow() const { return treeWindow_; }
    TPtr<CModTree> ModuleTree() const { return tree_; }

    // The label of a debug record: its kind's prefix and its name.
    static std::string getName(const dbIdent& record);

protected:
    // The popup of the source window over the text window: its editing items follow the mark
    // and the clipboard.
    TPtr<CMenu> sourceMenu(CTextWindow& text);
    // Builds the module tree from the container's "DBUG" chunk and makes it the tree; the
    // number of records, or 0 when the chunk is missing or empty or a name has no procedure
    // in the tree (told in a message box; the previous tree stays).
    int32_t buildModTree(CRifList& compiled);

private:
    bool onNTRMBUp(CEvent* event);
    bool onCompile(CEvent* event);
    // The window of the module tree, over the tree just built.
    void showModTree();
    // The path of the module's source: found along the language source path, else a new file
    // in its first folder holding the skeleton; empty (told) when there is none.
    std::string findOrWriteSource();

    TPtr<CZintrel> runtime_;
    TPtr<CFont> font_;
    TPtr<CTextWindow> text_;
    TPtr<CTreeWindow> treeWindow_;
    TPtr<CImgList> images_;
    std::string modName_;
    TPtr<CRifList> compiled_;
    TPtr<CModTree> tree_;
};

// Opens the debugger on the module, as the last child of the parent: its source window, in the
// font, compiled by the runtime. Empty when the module could not be opened (a message box says
// why); the parent then holds nothing of it.
TPtr<CNittle> BeginDebug(CReceiver* parent, TPtr<CZintrel> runtime, TPtr<CFont> font,
                         const char* module);
