// Module "CXMLFILE": an XML file read one top-level element at a time, CXMLFile.
#include <cstring>

#include "base/core/block.h"
#include "base/core/errors.h"
#include "base/core/file.h"
#include "base/core/syslog.h"
#include "base/xtext/xmlfile.h"
#include "language/bindings/modules.h"
#include "language/bindings/table.h"

using namespace binding;

namespace {

using XMLFileBind = Bind<CXMLFile>;

// The reader raises its errors to a native caller; a script gets false and the error code that
// GetXML leaves for the same error.
int32_t XMLFileReadInto(aVar*& sp) {
    Arg<TPtr<CBlock>> block;
    block.Pop(sp);
    anObject self;
    CXMLFile* reader = nullptr;
    if (const int32_t answer = popReceiver<CXMLFile>(sp, self, reader)) return answer;
    bool read = false;
    try {
        read = reader->getXML(block.Get());
    } catch (const char* message) {
        reader->SetError(std::strcmp(message, CXMLFile::kNotOpen) == 0 ? errReaderNotOpen
                                                                       : errXMLRead);
        SysLog::Log('X', "XML File Read Error: %s", message);
    }
    pushBool(sp, read);
    return 0;
}

const aSlot kXMLFileSlots[] = {
    XMLFileBind::New<const char*, const char*>(),
    XMLFileBind::New<TPtr<CFile>>(),
    XMLFileBind::Ima(),
    XMLFileBind::IAm(),
    XMLFileBind::Isa(),
    XMLFileBind::Fn<&CXMLFile::GetXML>("GetXML"),
    XMLFileBind::Own<Ret<bool>, Arg<TPtr<CBlock>>>(XMLFileReadInto, "getXML"),
};

}  // namespace

const aTable kXMLFileTable = XMLFileBind::Table(kXMLFileSlots);
