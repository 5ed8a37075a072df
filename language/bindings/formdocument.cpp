// Module "CFORMDOCUMENT": the document of a XUL form, CFormDocument, whose elements are widgets
// of its window.
//
// Its widgets need the window: a document without one is none.
#include "language/bindings/modules.h"
#include "language/bindings/table.h"
#include "window/xul/formwind.h"

using namespace binding;

namespace {

using FormDocumentBind = Bind<CFormDocument>;

CFormDocument* newFormDocument(CWindow* window) {
    return window ? MakeNew<CFormDocument>(window) : nullptr;
}

const aSlot kFormDocumentSlots[] = {
    FormDocumentBind::Make<&newFormDocument>(),
    FormDocumentBind::Ima(),
    FormDocumentBind::IAm(),
    FormDocumentBind::Isa(),
    FormDocumentBind::Fn<&CFormDocument::CreateElement>("CreateElement"),
    FormDocumentBind::Fn<&CFormDocument::CreateElementNS>("CreateElementNS"),
    FormDocumentBind::Fn<Pick<void(TPtr<CDOMImplementation>)>(&CDocument::Implementation)>(
        "Implementation"),
};

}  // namespace

const aTable kFormDocumentTable = FormDocumentBind::Table(kFormDocumentSlots);
