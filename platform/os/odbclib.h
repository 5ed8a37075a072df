// The ODBC driver manager (unixODBC), opened on its first call (library.h); the database code
// calls its functions through the names declared below, as `os::SQLConnect(...)`. Without it no
// connection can be made, as when the driver manager refuses one.
#pragma once
#include <sql.h>
#include <sqlext.h>

#include "platform/os/library.h"

namespace os {

struct OdbcLibrary {
    static constexpr const char* kName = "libodbc.so.2";
// clang-format off
#define TL_ODBC_FUNCTIONS(F) \
    F(SQLAllocHandle) F(SQLBindCol) F(SQLConnect) F(SQLDescribeCol) F(SQLDisconnect) \
    F(SQLDriverConnect) F(SQLExecDirect) F(SQLFetch) F(SQLFreeHandle) F(SQLFreeStmt) \
    F(SQLGetData) F(SQLGetDiagRec) F(SQLNumResultCols) F(SQLSetEnvAttr)
    // clang-format on
    TL_ODBC_FUNCTIONS(TL_LIBRARY_SLOT)
    bool Bind(const Library& library) { return true TL_ODBC_FUNCTIONS(TL_LIBRARY_BIND); }
};

#define TL_ODBC_CALL(name) TL_LIBRARY_CALL(OdbcLibrary, name)
TL_ODBC_FUNCTIONS(TL_ODBC_CALL)

}  // namespace os
