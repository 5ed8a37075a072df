// ODBCInterface and CODBCBindCol: a thin layer over the ODBC 3 call interface with which the
// text templates loop over the rows of a query: connect, execute one statement, bind every
// result column, fetch row by row, disconnect. The ODBC headers stay inside odbc.cpp; handles
// cross this header as the untyped pointers that the ODBC handle types are.
#pragma once
#include <string>
#include <vector>

#include "base/core/list.h"

// Small internal classes share one type code.
constexpr int16_t iODBCBindCol = iInternal;

// The value of a "D" column: the ODBC timestamp structure, field for field.
struct ODBCTimestamp {
    int16_t year;
    uint16_t month;
    uint16_t day;
    uint16_t hour;
    uint16_t minute;
    uint16_t second;
    uint32_t fraction;  // billionths of a second
};

// One result column bound to a buffer of its own, which ODBC fills at each fetch.
class CODBCBindCol : public CItem {
    TL_TYPE(ODBCBindCol, CItem)
public:
    // The type text is a letter, "S" text, "D" timestamp, "F" floating point or "I" 32-bit
    // integer (any case), and an optional decimal buffer size; without digits the size is 1,
    // 16, 8 or 4, and an empty text is "S". "S0" is text of any length: the column is not
    // bound but read whole at each fetch (such columns follow every bound column). A size
    // below that of D, F or I, or any other letter, is a programmer's error. Column 0 is never
    // bound.
    CODBCBindCol(int32_t column, const char* name, const char* type);

    // The letter and buffer size the constructor takes from a type text (size 0 for "S0");
    // false for a text it refuses: another letter, digits that are no number or too many, a
    // size below the type's own.
    static bool ParseType(const char* type, char& letter, int32_t& size);

    // Binds the buffer and the length indicator to the column of the statement (an ODBC
    // statement handle); returns the ODBC return code. A text column holds at most size - 2
    // characters and its terminating zero: longer values are cut.
    int16_t BindColumn(void* statement);

    int32_t Column() const { return column_; }
    // Read whole at each fetch, not bound to a buffer.
    bool Whole() const { return whole_; }
    const char* Name() const { return name_.c_str(); }
    char Type() const { return type_; }
    int32_t Size() const { return int32_t(buffer_.size()); }
    // The value buffer itself, Size() bytes, which BindColumn hands to ODBC.
    char* Data() { return buffer_.data(); }
    // The length or null indicator of the last fetch: the value's full length in bytes, or a
    // negative ODBC marker (null data, no total).
    int64_t Indicator() const { return indicator_; }
    bool IsNull() const;

    // The fetched value; a null value reads as an empty text, 0 or a zero timestamp. Each
    // typed reader is for its own type letter only.
    const char* Text() const;
    int32_t Integer() const;
    double Double() const;
    ODBCTimestamp Timestamp() const;

private:
    friend class ODBCInterface;
    // ODBC leaves the buffer alone for a null value: clear it so that no earlier row shows.
    void clearIfNull();
    // Reads the value of a column that is not bound, in pieces, after a fetch.
    void readWhole(void* statement);

    int32_t column_;
    std::string name_;
    char type_;
    bool whole_ = false;
    std::vector<char> buffer_;
    int64_t indicator_ = 0;
};

// One connection with at most one statement at a time. Not a CAtom: it lives inside the one
// template or script that loops over the rows.
class ODBCInterface {
public:
    ODBCInterface();
    ODBCInterface(const ODBCInterface&) = delete;
    ODBCInterface& operator=(const ODBCInterface&) = delete;
    virtual ~ODBCInterface();

    // Connects to a data source by name, after dropping any connection this object holds.
    // The password is handed to the driver manager and neither kept nor logged.
    bool Connect(const char* dataSource, const char* user, const char* password);
    // The same with a connection string such as "DRIVER=SQLite3;Database=file", which needs
    // no data source name.
    bool DriverConnect(const char* connection);

    // Executes a statement and returns its number of result columns, or 0 (also on failure,
    // and without a connection). The columns of the previous statement are dropped.
    int32_t Execute(const char* statement);

    // The column type of a text read whole, however long (see CODBCBindCol).
    static constexpr const char* kWholeText = "S0";

    // Binds columns 1 to count of the current statement as 200-byte text columns (or as the
    // type given, see CODBCBindCol), rebuilding the column list. With an empty names text each
    // column takes the driver's name ("SQLCol" and its number when it has none) and the names are
    // appended to the text, each after the delimiter 0xFF, as long as the text stays under size;
    // the result is true when all fit. A names text that is given is a record whose fields name the
    // columns; the result is then false. False without a statement.
    bool BindColumns(int32_t count, char* names, uint32_t size, const char* type = "S200");

    // The next row: the column list with its buffers filled, or an empty handle after the
    // last row, on an error or without a statement.
    TPtr<CList> Fetch();

    // Drops the columns, the statement and the connection.
    void Disconnect();

    // The five-character SQLSTATE of the last failure that ODBC described ("" when none).
    const char* LastState() const { return state_; }

private:
    bool beginConnect();
    bool endConnect(int16_t result);
    void freeStatement();
    void readDiagnostic(int16_t handleType, void* handle);
    std::string columnName(int32_t column);

    // SQLHENV, SQLHDBC and SQLHSTMT; null when not allocated.
    void* henv_ = nullptr;
    void* hdbc_ = nullptr;
    void* hstmt_ = nullptr;
    TPtr<CList> columns_;
    char state_[6] = {};
};
