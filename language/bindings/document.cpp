// Module "CDOCUMENT": a DOM document, which makes the other nodes and loads and saves them,
// CDocument.
#include "base/comm/comm.h"
#include "base/core/block.h"
#include "base/core/file.h"
#include "base/core/strlist.h"
#include "base/dom/document.h"
#include "language/bindings/modules.h"
#include "language/bindings/table.h"

using namespace binding;

namespace {

using DocumentBind = Bind<CDocument>;

// CreateEventA is the one row bound with Static; the other members go through Fn and work on a
// document. Loading and saving are split by source and target, told apart by argument types under
// one script name: LoadEx takes a CFile, a CBlock, a CStrList, or a CComm with two texts, and
// LoadHTML takes the same four or a single text. SaveEx has no CComm form. A member bound without
// Pick, such as Load or Save, must stay free of overloads: a second one makes its address
// ambiguous and the row stops compiling. The load and save rows bound with Pick answer with a
// bool, and GetError is the row to ask for the error record. PreserveWhiteSpace is a pair, where
// the form with a bool sets and the const form reads.
const aSlot kDocumentSlots[] = {
    DocumentBind::Static<&CDocument::CreateEventA>("CreateEventA"),
    DocumentBind::New<>(),
    DocumentBind::Ima(),
    DocumentBind::IAm(),
    DocumentBind::Isa(),
    DocumentBind::Fn<&CDocument::DocType>("DocType"),
    DocumentBind::Fn<Pick<TPtr<CDOMImplementation>()>(&CDocument::Implementation)>(
        "Implementation"),
    DocumentBind::Fn<&CDocument::DocumentElement>("DocumentElement"),
    DocumentBind::Fn<&CDocument::CreateElement>("CreateElement"),
    DocumentBind::Fn<&CDocument::CreateAttribute>("CreateAttribute"),
    DocumentBind::Fn<&CDocument::CreateTextNode>("CreateTextNode"),
    DocumentBind::Fn<&CDocument::CreateCDATASection>("CreateCDATASection"),
    DocumentBind::Fn<&CDocument::CreateEntityReference>("CreateEntityReference"),
    DocumentBind::Fn<&CDocument::CreateEntity>("CreateEntity"),
    DocumentBind::Fn<&CDocument::CreateProcessingInstruction>("CreateProcessingInstruction"),
    DocumentBind::Fn<&CDocument::CreateComment>("CreateComment"),
    DocumentBind::Fn<&CDocument::CreateDocumentFragment>("CreateDocumentFragment"),
    DocumentBind::Fn<&CDocument::CreateNode>("CreateNode"),
    DocumentBind::Fn<&CDocument::GetElementsByTagName>("GetElementsByTagName"),
    DocumentBind::Fn<&CDocument::ImportNode>("ImportNode"),
    DocumentBind::Fn<&CDocument::CreateElementNS>("CreateElementNS"),
    DocumentBind::Fn<&CDocument::CreateAttributeNS>("CreateAttributeNS"),
    DocumentBind::Fn<&CDocument::GetElementsByTagNameNS>("GetElementsByTagNameNS"),
    DocumentBind::Fn<&CDocument::GetElementById>("GetElementById"),
    DocumentBind::Fn<&CDocument::AdoptNode>("AdoptNode"),
    DocumentBind::Fn<&CDocument::NormalizeDocument>("NormalizeDocument"),
    DocumentBind::Fn<&CDocument::RenameNode>("RenameNode"),
    DocumentBind::Fn<Pick<void(bool)>(&CDocument::PreserveWhiteSpace)>("PreserveWhiteSpace"),
    DocumentBind::Fn<Pick<bool() const>(&CDocument::PreserveWhiteSpace)>("PreserveWhiteSpace"),
    DocumentBind::Fn<Pick<bool(TPtr<CFile>)>(&CDocument::LoadEx)>("LoadEx"),
    DocumentBind::Fn<&CDocument::Load>("Load"),
    DocumentBind::Fn<Pick<bool(TPtr<CComm>, const char*, const char*)>(&CDocument::LoadEx)>(
        "LoadEx"),
    DocumentBind::Fn<Pick<bool(TPtr<CBlock>)>(&CDocument::LoadEx)>("LoadEx"),
    DocumentBind::Fn<Pick<bool(TPtr<CStrList>)>(&CDocument::LoadEx)>("LoadEx"),
    DocumentBind::Fn<Pick<bool(TPtr<CFile>)>(&CDocument::LoadHTML)>("LoadHTML"),
    DocumentBind::Fn<Pick<bool(const char*)>(&CDocument::LoadHTML)>("LoadHTML"),
    DocumentBind::Fn<Pick<bool(TPtr<CComm>, const char*, const char*)>(&CDocument::LoadHTML)>(
        "LoadHTML"),
    DocumentBind::Fn<Pick<bool(TPtr<CBlock>)>(&CDocument::LoadHTML)>("LoadHTML"),
    DocumentBind::Fn<Pick<bool(TPtr<CStrList>)>(&CDocument::LoadHTML)>("LoadHTML"),
    DocumentBind::Fn<&CDocument::Loading>("Loading"),
    DocumentBind::Fn<Pick<bool(TPtr<CFile>)>(&CDocument::SaveEx)>("SaveEx"),
    DocumentBind::Fn<&CDocument::Save>("Save"),
    DocumentBind::Fn<Pick<bool(TPtr<CBlock>)>(&CDocument::SaveEx)>("SaveEx"),
    DocumentBind::Fn<Pick<bool(TPtr<CStrList>)>(&CDocument::SaveEx)>("SaveEx"),
    DocumentBind::Fn<&CDocument::GetError>("GetError"),
};

}  // namespace

// This stands outside the unnamed namespace so that other source files can name it, while the
// slots stay private to this one. A const object at namespace scope is visible elsewhere only if
// an extern declaration comes before it.
const aTable kDocumentTable = DocumentBind::Table(kDocumentSlots);
