// Module "CXMLFILE": an XML file read one top-level element at a time, CXMLFile.
#include <cstring>
#include <utility>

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
bool xmlFileReadInto(CXMLFile& reader, TPtr<CBlock> block) {
    try {
        return reader.getXML(std::move(block));
    } catch (const char* message) {
        reader.SetError(std::strcmp(message, CXMLFile::kNotOpen) == 0 ? errReaderNotOpen
                                                                      : errXMLRead);
        SysLog::Log('X', "XML File Read Error: %s", message);
        return false;
    }
}

const aSlot kXMLFileSlots[] = {
    XMLFileBind::New<const char*, const char*>(),
    XMLFileBind::New<TPtr<CFile>>(),
    XMLFileBind::Ima(),
    XMLFileBind::IAm(),
    XMLFileBind::Isa(),
    XMLFileBind::Fn<&CXMLFile::GetXML>("GetXML"),
    XMLFileBind::Via<&xmlFileReadInto>("getXML"),
};

}  // namespace

const aTable kXMLFileTable = XMLFileBind::Table(kXMLFileSlots);
