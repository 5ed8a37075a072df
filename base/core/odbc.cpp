/*
 * Runs SQL through the ODBC 3 driver manager and hands rows back as a list of column objects.
 * Connect or DriverConnect obtains the environment and connection handles through beginConnect and
 * endConnect; Execute then makes a statement, BindColumns builds the column list and gives the
 * driver its buffers, and Fetch refills those same buffers row by row. The driver writes into
 * memory the list owns, so the statement is unbound or freed before the list is emptied. Failure
 * states are read by readDiagnostic, which needs the failing handle still allocated.
 */
#include "base/core/odbc.h"

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstring>
#include <type_traits>

#include "base/core/record.h"
#include "base/core/strings.h"
#include "platform/os/odbclib.h"

// The header carries the handles and the indicator without the ODBC headers; these are the
// types it stands in for on a 64-bit driver manager.
static_assert(std::is_same_v<SQLHENV, void*> && std::is_same_v<SQLHDBC, void*> &&
              std::is_same_v<SQLHSTMT, void*>);
// BindColumn passes the address of the int64_t indicator_ to the driver, so both types must match
// exactly.
static_assert(std::is_same_v<SQLLEN, int64_t>);
static_assert(std::is_same_v<SQLRETURN, int16_t>);
// Timestamp copies the driver's bytes straight into an ODBCTimestamp; the offset check catches
// padding that equal sizes alone would hide.
static_assert(sizeof(ODBCTimestamp) == sizeof(SQL_TIMESTAMP_STRUCT) &&
              offsetof(ODBCTimestamp, fraction) == offsetof(SQL_TIMESTAMP_STRUCT, fraction));

namespace {

// Driver-given column names are read into buffers of this size.
constexpr SQLSMALLINT kNameSize = 512;
constexpr char kColumnNameDelimiter = char(0xFF);

// SQL_SUCCESS_WITH_INFO counts as success: a value cut to its buffer, for one, is reported that
// way.
bool succeeded(SQLRETURN r) { return r == SQL_SUCCESS || r == SQL_SUCCESS_WITH_INFO; }

// The smallest buffer of each type letter, which is also its default size.
int32_t minimumSize(char type) {
    switch (type) {
        case 'D': return int32_t(sizeof(SQL_TIMESTAMP_STRUCT));
        case 'F': return int32_t(sizeof(SQLDOUBLE));
        case 'I': return int32_t(sizeof(SQLINTEGER));
        // One byte gives a text column room for its terminating zero.
        default: return 1;
    }
}

// An ODBC text length: the texts handed over are counted, never longer than SQLSMALLINT holds.
bool textLength(const char* text, SQLSMALLINT& length) {
    const size_t n = text ? std::strlen(text) : 0;
    // A null text counts as length 0; 32767 bytes pass and 32768 are refused, before the cast
    // could wrap.
    if (n > size_t(SHRT_MAX)) return false;
    length = SQLSMALLINT(n);
    return true;
}

// The ODBC prototypes take non-const text even for input, so use this for input arguments only.
SQLCHAR* odbcText(const char* text) { return reinterpret_cast<SQLCHAR*>(const_cast<char*>(text)); }

}  // namespace

// "S200" gives S and 200, "d" gives D and 16, and "I2" is refused because 2 is below 4. The
// outputs may already be changed when the answer is false.
bool CODBCBindCol::ParseType(const char* type, char& letter, int32_t& size) {
    letter = 'S';
    const char* digits = "";
    if (!StrEmpty(type)) {
        letter = type[0];
        CapChr(letter);
        digits = type + 1;
    }
    if (std::strlen(digits) >= sizeLine) return false;
    if (letter != 'S' && letter != 'D' && letter != 'F' && letter != 'I') return false;
    size = minimumSize(letter);
    if (*digits) {
        if (!IsNumber(digits)) return false;
        size = StrToLong(digits);
    }
    // Zero passes for S alone, where it asks for reading the value whole.
    return (letter == 'S' && size == 0) || size >= minimumSize(letter);
}

CODBCBindCol::CODBCBindCol(int32_t column, const char* name, const char* type)
    : column_(column), name_(name ? name : ""), type_('S') {
    SetTypeCode(kType);
    int32_t size = 0;
    const bool valid = ParseType(type, type_, size);
    TL_ASSERT(valid);
    whole_ = type_ == 'S' && size == 0;
    // One zero byte lets Text return an empty text before the first fetch.
    if (whole_) size = 1;
    buffer_.assign(size_t(size), '\0');
}

int16_t CODBCBindCol::BindColumn(void* statement) {
    if (column_ == 0 || whole_) return SQL_SUCCESS;
    SQLSMALLINT cType = SQL_C_CHAR;
    SQLLEN length = 0;
    switch (type_) {
        case 'D': cType = SQL_C_TYPE_TIMESTAMP; break;
        case 'F': cType = SQL_C_DOUBLE; break;
        case 'I': cType = SQL_C_SLONG; break;
        case 'S':
            // The last byte is never written, so the text always ends inside the buffer.
            length = SQLLEN(buffer_.size()) - 1;
            break;
        default: TL_ASSERT(false);
    }
    // The driver keeps both addresses until the column is unbound or the statement freed, so until
    // then this object must stay alive and its buffer must not be resized.
    return os::SQLBindCol(statement, SQLUSMALLINT(column_), cType, buffer_.data(), length,
                          &indicator_);
}

bool CODBCBindCol::IsNull() const { return indicator_ == SQL_NULL_DATA; }

void CODBCBindCol::clearIfNull() {
    if (IsNull()) std::fill(buffer_.begin(), buffer_.end(), '\0');
}

// Each SQLGetData call continues where the last one stopped, and the indicator tells what was left
// before that call. A value of 2500 bytes arrives as 1023, 1023 and 454, with indicators 2500,
// 1477 and 454.
void CODBCBindCol::readWhole(void* statement) {
    std::string value;
    char piece[1024];
    SQLLEN indicator = 0;
    for (;;) {
        const SQLRETURN r = os::SQLGetData(statement, SQLUSMALLINT(column_), SQL_C_CHAR, piece,
                                           sizeof piece, &indicator);
        // SQL_NO_DATA also ends the loop, which matters when the driver gives no total and the
        // last piece looked cut.
        if (!succeeded(r) || indicator == SQL_NULL_DATA) break;
        // A piece that did not fit fills the buffer but for its terminating zero.
        const bool cut = indicator == SQL_NO_TOTAL || indicator >= SQLLEN(sizeof piece);
        value.append(piece, cut ? sizeof piece - 1 : size_t(indicator));
        if (!cut) break;
    }
    indicator_ = indicator == SQL_NULL_DATA ? SQL_NULL_DATA : SQLLEN(value.size());
    // Resizing is allowed here because the driver holds no address of an unbound column; a pointer
    // taken from Text earlier may dangle afterwards.
    buffer_.assign(value.begin(), value.end());
    buffer_.push_back('\0');
}

const char* CODBCBindCol::Text() const {
    TL_ASSERT(type_ == 'S');
    return buffer_.data();
}

int32_t CODBCBindCol::Integer() const {
    TL_ASSERT(type_ == 'I');
    SQLINTEGER v;
    std::memcpy(&v, buffer_.data(), sizeof v);
    return v;
}

double CODBCBindCol::Double() const {
    TL_ASSERT(type_ == 'F');
    SQLDOUBLE v;
    std::memcpy(&v, buffer_.data(), sizeof v);
    return v;
}

ODBCTimestamp CODBCBindCol::Timestamp() const {
    TL_ASSERT(type_ == 'D');
    ODBCTimestamp v;
    std::memcpy(&v, buffer_.data(), sizeof v);
    return v;
}

ODBCInterface::ODBCInterface() : columns_(new CList) {}

ODBCInterface::~ODBCInterface() {
    if (henv_ || hdbc_ || hstmt_) Disconnect();
}

// On success henv_ and hdbc_ are both allocated but not yet connected; on failure neither remains.
bool ODBCInterface::beginConnect() {
    if (henv_ || hdbc_ || hstmt_) Disconnect();
    state_[0] = '\0';
    // Without the driver manager no environment can be made.
    if (!os::LibraryTable<os::OdbcLibrary>()) return false;
    if (!succeeded(os::SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &henv_))) {
        henv_ = nullptr;
        return false;
    }
    if (succeeded(os::SQLSetEnvAttr(henv_, SQL_ATTR_ODBC_VERSION,
                                    reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), 0)) &&
        succeeded(os::SQLAllocHandle(SQL_HANDLE_DBC, henv_, &hdbc_)))
        return true;
    // The state must be read before Disconnect frees the environment that carries it.
    readDiagnostic(SQL_HANDLE_ENV, henv_);
    hdbc_ = nullptr;
    Disconnect();
    return false;
}

// A failed connect leaves no handle behind, so that a handle means a live connection.
bool ODBCInterface::endConnect(int16_t result) {
    if (succeeded(result)) return true;
    readDiagnostic(SQL_HANDLE_DBC, hdbc_);
    os::SQLFreeHandle(SQL_HANDLE_DBC, hdbc_);
    // Clearing the handle makes Disconnect skip SQLDisconnect, which is meant for an open
    // connection, and free just the environment.
    hdbc_ = nullptr;
    Disconnect();
    return false;
}

bool ODBCInterface::Connect(const char* dataSource, const char* user, const char* password) {
    SQLSMALLINT dsnLength = 0;
    SQLSMALLINT userLength = 0;
    SQLSMALLINT passwordLength = 0;
    // Lengths are checked first, so a text that is too long returns false with the present
    // connection untouched.
    if (!textLength(dataSource, dsnLength) || !textLength(user, userLength) ||
        !textLength(password, passwordLength) || !beginConnect())
        return false;
    return endConnect(os::SQLConnect(hdbc_, odbcText(dataSource), dsnLength, odbcText(user),
                                     userLength, odbcText(password), passwordLength));
}

bool ODBCInterface::DriverConnect(const char* connection) {
    SQLSMALLINT length = 0;
    if (!textLength(connection, length) || !beginConnect()) return false;
    // No completed connection string is asked for: it would repeat a password.
    return endConnect(os::SQLDriverConnect(hdbc_, nullptr, odbcText(connection), length, nullptr, 0,
                                           nullptr, SQL_DRIVER_NOPROMPT));
}

void ODBCInterface::freeStatement() {
    if (hstmt_) os::SQLFreeHandle(SQL_HANDLE_STMT, hstmt_);
    hstmt_ = nullptr;
    // Only now that no statement writes into them may the bound buffers go.
    columns_->Flush();
}

int32_t ODBCInterface::Execute(const char* statement) {
    // The previous statement and its columns go even when the new text is null or there is no
    // connection.
    freeStatement();
    if (!henv_ || !hdbc_ || !statement) return 0;
    if (!succeeded(os::SQLAllocHandle(SQL_HANDLE_STMT, hdbc_, &hstmt_))) {
        hstmt_ = nullptr;
        readDiagnostic(SQL_HANDLE_DBC, hdbc_);
        return 0;
    }
    const SQLRETURN r = os::SQLExecDirect(hstmt_, odbcText(statement), SQL_NTS);
    // ODBC 3 answers SQL_NO_DATA when an update or delete touches no row; that is no failure, and
    // the column count is then 0.
    if (!succeeded(r) && r != SQL_NO_DATA) {
        readDiagnostic(SQL_HANDLE_STMT, hstmt_);
        freeStatement();
        return 0;
    }
    SQLSMALLINT count = 0;
    if (!succeeded(os::SQLNumResultCols(hstmt_, &count))) return 0;
    return count;
}

std::string ODBCInterface::columnName(int32_t column) {
    SQLCHAR name[kNameSize] = {};
    SQLSMALLINT nameLength = 0;
    SQLSMALLINT dataType = 0;
    SQLULEN columnSize = 0;
    SQLSMALLINT decimals = 0;
    SQLSMALLINT nullable = 0;
    const SQLRETURN r =
        os::SQLDescribeCol(hstmt_, SQLUSMALLINT(column), name, kNameSize, &nameLength, &dataType,
                           &columnSize, &decimals, &nullable);
    if (!succeeded(r)) readDiagnostic(SQL_HANDLE_STMT, hstmt_);
    // A failed description still yields a usable name: column 3 becomes "SQLCol3", so binding goes
    // on.
    if (succeeded(r) && name[0]) return reinterpret_cast<char*>(name);
    char numbered[sizeWord];
    std::snprintf(numbered, sizeof numbered, "SQLCol%d", column);
    return numbered;
}

bool ODBCInterface::BindColumns(int32_t count, char* names, uint32_t size, const char* type) {
    if (!hstmt_) return false;
    // Rebuilt for each call: unbind first, so that no dropped buffer stays bound.
    os::SQLFreeStmt(hstmt_, SQL_UNBIND);
    columns_->Flush();
    // Decided once before the loop, since the loop itself fills names.
    const bool describe = StrEmpty(names);
    bool result = describe;
    TPtr<CRecord> given = describe ? nullptr : new CRecord(names);
    for (int32_t column = 1; column <= count; ++column) {
        std::string name;
        if (!describe) {
            // Fields and columns share their numbers; columns beyond the record's limit get an
            // empty name, and the test also keeps the cast in range.
            if (column <= maxNrFields) name = given->GetField(int16_t(column));
        } else {
            name = columnName(column);
            // After the first name that does not fit, none is added: each name must stay
            // at its column's field.
            const size_t length = names ? std::strlen(names) : 0;
            // The strict comparison leaves room for the terminating zero. With size 12, "ID"
            // brings the length to 3 and "NAME" to 8; "CITY" would need 13, so it is left out and
            // the result turns false, though its column is still added under that name.
            if (result && names && length + 1 + name.size() < size) {
                names[length] = kColumnNameDelimiter;
                std::strcpy(names + length + 1, name.c_str());
            } else {
                result = false;
            }
        }
        // Adding at the tail keeps the list in column order, the order in which Fetch later reads
        // whole columns, as many drivers require of SQLGetData.
        columns_->Insert(new CODBCBindCol(column, name.c_str(), type), atTail);
    }
    if (columns_->GotoHead()) {
        do {
            tlCast<CODBCBindCol>(columns_->Item())->BindColumn(hstmt_);
        } while (columns_->GotoNext());
    }
    return result;
}

TPtr<CList> ODBCInterface::Fetch() {
    if (!hstmt_) return TPtr<CList>();
    const SQLRETURN r = os::SQLFetch(hstmt_);
    if (!succeeded(r)) {
        // The end of the rows is not an error, so LastState is left as it was.
        if (r != SQL_NO_DATA) readDiagnostic(SQL_HANDLE_STMT, hstmt_);
        return TPtr<CList>();
    }
    if (columns_->GotoHead()) {
        do {
            TPtr<CODBCBindCol> column = tlCast<CODBCBindCol>(columns_->Item());
            // BindColumns gives one type to all columns, so within a row either all are read here
            // or all were filled by SQLFetch.
            if (column->Whole())
                column->readWhole(hstmt_);
            else
                column->clearIfNull();
        } while (columns_->GotoNext());
    }
    // This is the object's own list, not a copy: the next Fetch overwrites its values, and
    // Execute, BindColumns or Disconnect empties it.
    return columns_;
}

void ODBCInterface::Disconnect() {
    // ODBC wants handles released from the inside out: statement, connection, environment. Null
    // checks make a repeated call harmless.
    freeStatement();
    if (hdbc_) {
        os::SQLDisconnect(hdbc_);
        os::SQLFreeHandle(SQL_HANDLE_DBC, hdbc_);
        hdbc_ = nullptr;
    }
    if (henv_) {
        os::SQLFreeHandle(SQL_HANDLE_ENV, henv_);
        henv_ = nullptr;
    }
}

// Only the SQLSTATE is kept: the message may quote the statement or the connection text.
void ODBCInterface::readDiagnostic(int16_t handleType, void* handle) {
    // Five characters and the terminating zero, the same size as state_. Only the first diagnostic
    // record is read, and when there is none the earlier state is cleared.
    SQLCHAR state[6] = {};
    SQLINTEGER native = 0;
    SQLSMALLINT messageLength = 0;
    if (succeeded(
            os::SQLGetDiagRec(handleType, handle, 1, state, &native, nullptr, 0, &messageLength)))
        std::memcpy(state_, state, sizeof state_);
    else
        state_[0] = '\0';
}
