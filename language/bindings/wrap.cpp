// Modules "CWRAPCARET", "CWRAPITEM" and "CWRAPTEXT": positions in a wrapped text, its raw
// lines and the word-wrap model itself.
//
// The three classes share type codes, so their rows test the C++ class (binding.h): a line
// reaches no procedure of the model, nor a path item one of a position. A copy of no position
// is a run-time error, and a row given no position answers false or 0. The raw list a script
// reads (TheList) is the model's own, which keeps only lines of its own class. Names of their
// own: the copy of a line from a plain pointer takes what the copy from a handle takes, so
// scripts call it FromItem, as CSTRITEM's.
#include <cstdint>
#include <string>

#include "language/bindings/modules.h"
#include "language/bindings/table.h"
#include "window/editing/wrap.h"

using namespace binding;

namespace {

using WrapCaretBind = Bind<CWrapCaret>;
using WrapItemBind = Bind<CWrapItem>;
using WrapTextBind = Bind<CWrapText>;

// The position to copy, popped; none ends the script as a call on nil does.
int32_t WrapCaretCopy(aVar*& sp) {
    Arg<CWrapCaret*> other;
    other.Pop(sp);
    if (!other.Get()) return kNoReceiver;
    pushObj(sp, MakeNew<CWrapCaret>(static_cast<const CWrapCaret*>(other.Get())));
    return 0;
}

CWrapItem* wrapItemOfHandle(TPtr<CStrItem> other) { return MakeNew<CWrapItem>(other.Ptr()); }
CWrapItem* wrapItemOfItem(CStrItem* other) { return MakeNew<CWrapItem>(other); }

using aCaretGoto = bool(TPtr<CWrapCaret>);
using aFind = bool(const char*, TPtr<CWrapCaret>, bool, matchPart);

// The model reads and writes the position it is given: without one a row answers false or 0,
// and changes nothing.
template <aCaretGoto CWrapText::*M>
bool wrapAt(CWrapText& text, TPtr<CWrapCaret> caret) {
    return caret && (text.*M)(std::move(caret));
}
template <aFind CWrapText::*M>
bool wrapFind(CWrapText& text, const char* find, TPtr<CWrapCaret> caret, bool ignoreCase,
              matchPart mode) {
    return caret && (text.*M)(find, std::move(caret), ignoreCase, mode);
}
int32_t wrapGetPlace(CWrapText& text, TPtr<CWrapCaret> caret, int32_t& col) {
    return caret ? text.GetPlace(std::move(caret), col) : 0;
}
void wrapWhere(CWrapText& text, TPtr<CWrapCaret> caret) {
    if (caret) text.Where(std::move(caret));
}
// The model copies the lines of a list it is given.
void wrapSetList(CWrapText& text, TPtr<CStrList> lines) {
    if (lines) text.SetList(std::move(lines));
}

const aSlot kWrapCaretSlots[] = {
    WrapCaretBind::New<int32_t, int32_t, int32_t>(),
    WrapCaretBind::Own<Ret<CWrapCaret*>, Arg<CWrapCaret*>>(WrapCaretCopy,
                                                           aClassName<CWrapCaret>::Get()),
    WrapCaretBind::Ima(),
    WrapCaretBind::IAm(),
    WrapCaretBind::Isa(),
    WrapCaretBind::Fn<&CWrapCaret::IsRaw>("IsRaw"),
    WrapCaretBind::Fn<&CWrapCaret::GetLine>("GetLine"),
    WrapCaretBind::Fn<&CWrapCaret::SetLine>("SetLine"),
    WrapCaretBind::Fn<&CWrapCaret::GetColumn>("GetColumn"),
    WrapCaretBind::Fn<&CWrapCaret::SetColumn>("SetColumn"),
};

const aSlot kWrapItemSlots[] = {
    WrapItemBind::New<>(),
    WrapItemBind::New<const char*>(),
    WrapItemBind::Make<&wrapItemOfHandle>(),
    WrapItemBind::Static<&wrapItemOfItem>("FromItem"),
    WrapItemBind::Ima(),
    WrapItemBind::IAm(),
    WrapItemBind::Isa(),
    WrapItemBind::Fn<&CWrapItem::Clear>("Clear"),
    WrapItemBind::Fn<&CWrapItem::GetFlag>("GetFlag"),
    WrapItemBind::Fn<&CWrapItem::SetFlag>("SetFlag"),
};

const aSlot kWrapTextSlots[] = {
    WrapTextBind::New<>(),
    WrapTextBind::Ima(),
    WrapTextBind::IAm(),
    WrapTextBind::Isa(),
    WrapTextBind::Fn<&CWrapText::Wrap>("Wrap"),
    WrapTextBind::Fn<&CWrapText::GetWrap>("GetWrap"),
    WrapTextBind::Fn<&CWrapText::SetFont>("SetFont"),
    WrapTextBind::Fn<&CWrapText::SetWide>("SetWide"),
    WrapTextBind::Fn<&CWrapText::GetWide>("GetWide"),
    WrapTextBind::Fn<&CWrapText::TheList>("TheList"),
    WrapTextBind::Via<&wrapSetList>("SetList"),
    WrapTextBind::Fn<&CWrapText::GetList>("GetList"),
    WrapTextBind::Fn<&CWrapText::SetDirty>("SetDirty"),
    WrapTextBind::Fn<&CWrapText::IsDirty>("IsDirty"),
    WrapTextBind::Fn<&CWrapText::WrapLines>("WrapLines"),
    WrapTextBind::Fn<&CWrapText::IsEmpty>("IsEmpty"),
    WrapTextBind::Fn<&CWrapText::GetLineNr>("GetLineNr"),
    WrapTextBind::Fn<&CWrapText::CurrentLine>("CurrentLine"),
    WrapTextBind::Fn<&CWrapText::IsFirstLine>("IsFirstLine"),
    WrapTextBind::Fn<&CWrapText::IsLastLine>("IsLastLine"),
    WrapTextBind::Fn<&CWrapText::SetPlace>("SetPlace"),
    WrapTextBind::Via<&wrapGetPlace>("GetPlace"),
    WrapTextBind::Via<&wrapAt<&CWrapText::WrapToRaw>>("WrapToRaw"),
    WrapTextBind::Via<&wrapAt<&CWrapText::RawToWrap>>("RawToWrap"),
    WrapTextBind::Fn<Pick<int32_t() const>(&CWrapText::IChar)>("IChar"),
    WrapTextBind::Fn<Pick<void(uint32_t)>(&CWrapText::IChar)>("IChar"),
    WrapTextBind::Fn<Pick<bool()>(&CWrapText::GotoHead)>("GotoHead"),
    WrapTextBind::Fn<Pick<bool()>(&CWrapText::GotoTail)>("GotoTail"),
    WrapTextBind::Fn<Pick<bool()>(&CWrapText::GotoNext)>("GotoNext"),
    WrapTextBind::Fn<Pick<bool()>(&CWrapText::GotoPrev)>("GotoPrev"),
    WrapTextBind::Fn<Pick<bool(int32_t)>(&CWrapText::GotoItem)>("GotoItem"),
    WrapTextBind::Via<&wrapWhere>("Where"),
    WrapTextBind::Via<&wrapAt<Pick<aCaretGoto>(&CWrapText::GotoHead)>>("GotoHead"),
    WrapTextBind::Via<&wrapAt<Pick<aCaretGoto>(&CWrapText::GotoTail)>>("GotoTail"),
    WrapTextBind::Via<&wrapAt<Pick<aCaretGoto>(&CWrapText::GotoNext)>>("GotoNext"),
    WrapTextBind::Via<&wrapAt<Pick<aCaretGoto>(&CWrapText::GotoPrev)>>("GotoPrev"),
    WrapTextBind::Via<&wrapAt<Pick<aCaretGoto>(&CWrapText::GotoItem)>>("GotoItem"),
    WrapTextBind::Via<&wrapFind<Pick<aFind>(&CWrapText::FindString)>>("FindString"),
    WrapTextBind::Via<&wrapFind<Pick<aFind>(&CWrapText::FindFirstString)>>("FindFirstString"),
    WrapTextBind::Via<&wrapFind<Pick<aFind>(&CWrapText::FindNextString)>>("FindNextString"),
    WrapTextBind::Via<&wrapFind<Pick<aFind>(&CWrapText::FindNextSubString)>>("FindNextSubString"),
    WrapTextBind::Fn<&CWrapText::Size>("Size"),
    WrapTextBind::Fn<Pick<std::string()>(&CWrapText::StrItem)>("StrItem"),
    WrapTextBind::Fn<&CWrapText::Insert>("Insert"),
    WrapTextBind::Fn<&CWrapText::Replace>("Replace"),
    WrapTextBind::Via<&wrapAt<&CWrapText::Split>>("Split"),
    WrapTextBind::Via<&wrapAt<&CWrapText::Join>>("Join"),
    WrapTextBind::Via<&wrapAt<&CWrapText::Remove>>("Remove"),
};

}  // namespace

const aTable kWrapCaretTable = WrapCaretBind::Table(kWrapCaretSlots);
const aTable kWrapItemTable = WrapItemBind::Table(kWrapItemSlots);
const aTable kWrapTextTable = WrapTextBind::Table(kWrapTextSlots);
