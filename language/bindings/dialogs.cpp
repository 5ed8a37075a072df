// Modules "CEDITWINDOW", "CDIALOG", "CDIALOGS", "CMESSAGEBOX" and "CACCEPTDIALOG": single-line
// edit fields, modal dialogs and their result, the common dialogs, message boxes and entry
// dialogs.
//
// The windows are made and opened as every window is (windowguards.h). A dialog's result reads
// as the 16 bits a script sets. A font the font dialog makes is a native object: the script
// gets a token for it and the choice in its record, and the font itself is let go at once.
// The colour dialog writes the choice into the script's colour, which is left as it was after
// Cancel.
#include <cstdint>
#include <memory>

#include "base/config/prefs.h"
#include "language/bindings/eventguards.h"
#include "language/bindings/modules.h"
#include "language/bindings/native.h"
#include "language/bindings/table.h"
#include "language/bindings/windowguards.h"
#include "platform/gui/dc.h"
#include "window/editing/editwin.h"
#include "window/system/controls/accept.h"
#include "window/system/controls/dialog.h"
#include "window/system/controls/dialogs.h"

using namespace binding;

namespace {

using EditWindowBind = Bind<CEditWindow>;
using DialogBind = Bind<CDialog>;
using DialogsBind = Bind<CDialogs>;
using MessageBoxBind = Bind<CMessageBox>;
using AcceptBind = Bind<CAcceptDialog>;

template <typename W>
bool dialogOnEvent(W& window, CEvent* event) {
    return Deliverable(event) && window.OnEvent(event);
}

int16_t dialogResult(CDialog& dialog) { return int16_t(dialog.GetResult()); }

// The key names a recall list, as the list's own constructor row takes it; another leaves the
// dialog's store as it was.
void acceptSetRecall(CAcceptDialog& dialog, const char* key) {
    if (CRecall::IsName(key)) dialog.SetRecall(key);
}

// A token for the font made, which goes at once; 0 after Cancel.
template <gui::HFONT (CDialogs::*Member)(CWindow*, TPtr<CRecord>)>
uint32_t dialogsFont(CDialogs& dialogs, CWindow* owner, TPtr<CRecord> font) {
    const gui::HFONT made = (dialogs.*Member)(owner, std::move(font));
    if (!made) return 0;
    gui::DeleteObject(made);
    return NativeToken();
}

using aFileDialog = std::unique_ptr<char[]>(CWindow*, const char*, const char*);

const aSlot kEditWindowSlots[] = {
    EditWindowBind::Make<&NewPlacedWindow<CEditWindow, WDW_CHILD, CReceiver*, const char*>>(),
    EditWindowBind::Make<
        &NewPlacedWindow<CEditWindow, WDW_CHILD, CReceiver*, const char*, int16_t, bool>>(),
    EditWindowBind::Ima(),
    EditWindowBind::IAm(),
    EditWindowBind::Isa(),
    EditWindowBind::Fn<&CEditWindow::SetValidator>("SetValidator"),
    EditWindowBind::Fn<&CEditWindow::GetCursor>("GetCursor"),
    EditWindowBind::Fn<&CEditWindow::SetCursor>("SetCursor"),
    EditWindowBind::Fn<Pick<void(const char*)>(&CEditWindow::SetText)>("SetText"),
    EditWindowBind::Fn<Pick<void(const char*, int16_t)>(&CEditWindow::SetText)>("SetText"),
    EditWindowBind::Fn<&CEditWindow::Select>("Select"),
    EditWindowBind::Fn<&CEditWindow::SelectAll>("SelectAll"),
    EditWindowBind::Fn<&CEditWindow::GetSize>("GetSize"),
    EditWindowBind::Fn<&CEditWindow::GetMinSize>("GetMinSize"),
    EditWindowBind::Fn<&CEditWindow::Close>("Close"),
    EditWindowBind::Fn<&CEditWindow::IsModified>("IsModified"),
    EditWindowBind::Via<&dialogOnEvent<CEditWindow>>("OnEvent"),
};

const aSlot kDialogSlots[] = {
    DialogBind::Make<&NewPlacedWindow<CDialog, 0, CReceiver*, const char*>>(),
    DialogBind::Ima(),
    DialogBind::IAm(),
    DialogBind::Isa(),
    DialogBind::Via<&OpenWindow>("Open"),
    DialogBind::Fn<&CDialog::Run>("Run"),
    DialogBind::Via<&dialogOnEvent<CDialog>>("OnEvent"),
    DialogBind::Fn<&CDialog::FindFirstTabWindow>("FindFirstTabWindow"),
    DialogBind::Fn<&CDialog::FindActiveWindow>("FindActiveWindow"),
    DialogBind::Fn<&CDialog::FindNextTabWindow>("FindNextTabWindow"),
    DialogBind::Fn<&CDialog::SetResult>("SetResult"),
    DialogBind::Via<&dialogResult>("GetResult"),
};

const aSlot kDialogsSlots[] = {
    DialogsBind::New<>(),
    DialogsBind::Ima(),
    DialogsBind::IAm(),
    DialogsBind::Isa(),
    DialogsBind::Fn<Pick<aFileDialog>(&CDialogs::GetOpenFileNameA)>("GetOpenFileNameA"),
    DialogsBind::Fn<Pick<aFileDialog>(&CDialogs::GetSaveFileNameA)>("GetSaveFileNameA"),
    DialogsBind::Via<&dialogsFont<&CDialogs::GetFontFromUser>>("GetFontFromUser"),
    DialogsBind::Via<&dialogsFont<&CDialogs::GetNamedFontFromUser>>("GetNamedFontFromUser"),
    DialogsBind::Fn<&CDialogs::GetColorFromUser>("GetColorFromUser"),
};

const aSlot kMessageBoxSlots[] = {
    MessageBoxBind::Make<&NewWindowOf<CMessageBox, const char*, const char*>>(),
    MessageBoxBind::Make<&NewWindowOf<CMessageBox, const char*, const char*, uint32_t>>(),
    MessageBoxBind::Ima(),
    MessageBoxBind::IAm(),
    MessageBoxBind::Isa(),
    MessageBoxBind::Via<&OpenWindow>("Open"),
};

const aSlot kAcceptSlots[] = {
    AcceptBind::Make<&NewWindowOf<CAcceptDialog, CReceiver*>>(),
    AcceptBind::Ima(),
    AcceptBind::IAm(),
    AcceptBind::Isa(),
    AcceptBind::Via<&acceptSetRecall>("SetRecall"),
    AcceptBind::Fn<Pick<void(const char*, const char*, const char*, int16_t, bool)>(
        &CAcceptDialog::SetEntry)>("SetEntry"),
    AcceptBind::Fn<Pick<void(const char*, const char*, const char*, int16_t, const char*, bool)>(
        &CAcceptDialog::SetEntry)>("SetEntry"),
    AcceptBind::Fn<Pick<std::unique_ptr<char[]>(const char*)>(&CAcceptDialog::GetAcceptValue)>(
        "GetAcceptValue"),
    AcceptBind::Fn<Pick<bool(const char*)>(&CAcceptDialog::Accept)>("Accept"),
    AcceptBind::Fn<Pick<bool(TPtr<CStrList>)>(&CAcceptDialog::Accept)>("Accept"),
    AcceptBind::Fn<Pick<bool(const char*, TPtr<CStrList>)>(&CAcceptDialog::Accept)>("Accept"),
    AcceptBind::Fn<&CAcceptDialog::Close>("Close"),
    AcceptBind::Via<&dialogOnEvent<CAcceptDialog>>("OnEvent"),
};

}  // namespace

const aTable kEditWindowTable = EditWindowBind::Table(kEditWindowSlots);
const aTable kDialogTable = DialogBind::Table(kDialogSlots);
const aTable kDialogsTable = DialogsBind::Table(kDialogsSlots);
const aTable kMessageBoxTable = MessageBoxBind::Table(kMessageBoxSlots);
const aTable kAcceptDialogTable = AcceptBind::Table(kAcceptSlots);
