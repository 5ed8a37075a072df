// Module "CODBCBINDCOL": one result column of an ODBC query and its value buffer.
#include <new>

#include "base/core/odbc.h"
#include "language/bindings/modules.h"
#include "language/bindings/table.h"
#include "language/bindings/tokens.h"

using namespace binding;

namespace {

using ODBCBindColBind = Bind<CODBCBindCol>;

// A type text the column would refuse makes no column.
CODBCBindCol* newColumn(int32_t column, const char* name, const char* type) {
    char letter = 0;
    int32_t size = 0;
    if (!CODBCBindCol::ParseType(type, letter, size)) return nullptr;
    return new (std::nothrow) CODBCBindCol(column, name, type);
}

// No binding makes a statement handle, and no script number is one: only 0, no statement,
// reaches the member.
void bindColumn(CODBCBindCol& column, int32_t statement) {
    if (statement == 0) column.BindColumn(nullptr);
}

uint8_t* columnBytes(CAtom* owner, uint32_t& size) {
    auto* column = static_cast<CODBCBindCol*>(owner);
    size = uint32_t(column->Size());
    return reinterpret_cast<uint8_t*>(column->Data());
}

// The value buffer's address stays here: the script gets a token for the column's bytes.
uint32_t columnData(CODBCBindCol& column) {
    return column.Data() ? IssueToken(&column, columnBytes, 0, uint32_t(column.Size())) : 0;
}

const aSlot kODBCBindColSlots[] = {
    ODBCBindColBind::Make<&newColumn>(),
    ODBCBindColBind::Ima(),
    ODBCBindColBind::IAm(),
    ODBCBindColBind::Isa(),
    ODBCBindColBind::Via<&bindColumn>("BindColumn"),
    ODBCBindColBind::Via<&columnData>("Data"),
};

}  // namespace

const aTable kODBCBindColTable = ODBCBindColBind::Table(kODBCBindColSlots);
