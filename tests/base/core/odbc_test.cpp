#include <gtest/gtest.h>

#include <sql.h>
#include <sqlext.h>

#include <dlfcn.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "base/core/odbc.h"
#include "tests/support/child.h"
#include "tests/support/sqlite.h"
#include "tests/support/syscallfault.h"

namespace fs = std::filesystem;

namespace {

using Rows = std::vector<std::vector<std::string>>;

// 300 characters whose cut point can be read off.
std::string longNote() {
    std::string s;
    while (s.size() < 300) s += "0123456789";
    return s;
}

using tltest::SplitAt;
using tltest::SqliteDriverLibrary;

// Every column of every row fetched, as text.
Rows fetchAll(ODBCInterface& db) {
    Rows rows;
    for (TPtr<CList> row = db.Fetch(); row; row = db.Fetch()) {
        std::vector<std::string> values;
        for (int32_t i = 1; i <= row->Number(); ++i)
            values.push_back(tlCast<CODBCBindCol>(row->Item(i))->Text());
        rows.push_back(values);
    }
    return rows;
}

class Odbc : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        char pattern[] = "/tmp/tolvane-odbc-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        dir_ = new fs::path(pattern);
        const std::string driver = SqliteDriverLibrary();
        ASSERT_FALSE(driver.empty()) << "libsqliteodbc is not installed";
        database_ = new std::string((*dir_ / "test.db").string());
        std::ofstream(*dir_ / "odbcinst.ini") << "[SQLite3]\nDriver=" << driver << "\n";
        std::ofstream(*dir_ / "odbc.ini")
            << "[TolvaneTest]\nDriver=SQLite3\nDatabase=" << *database_ << "\n";
        // The SQLite driver loads the ODBC configuration library to read a data source's
        // settings and unloads it on disconnect, losing its settings cache each time (about
        // 4 KB per connection by name). Held here, the cache lives as long as the process.
        dlopen("libodbcinst.so.2", RTLD_NOW | RTLD_NODELETE);
        // The driver manager reads these before its first call; no user file is looked at.
        setenv("ODBCSYSINI", dir_->c_str(), 1);
        setenv("ODBCINI", (*dir_ / "none.ini").c_str(), 1);

        std::ofstream(*dir_ / "setup.sql")
            << "CREATE TABLE people(id INTEGER, name TEXT, note TEXT);\n"
               "INSERT INTO people VALUES(1, 'Ada', 'first');\n"
               "INSERT INTO people VALUES(2, 'Gr\xC3\xBC\xC3\x9F"
               "e', '"
            << longNote()
            << "');\n"
               "INSERT INTO people VALUES(3, 'Nobody', NULL);\n"
               "INSERT INTO people VALUES(4, 'O''Brien', 'a|b ''quoted''');\n"
               "CREATE TABLE typed(i INTEGER, f REAL, t TIMESTAMP, s TEXT);\n"
               "INSERT INTO typed VALUES(-42, 2.5, '2001-01-05 13:05:09', 'abcdefghij');\n";
        tltest::CommandOutput("sqlite3 -batch " + *database_ + " < " +
                              (*dir_ / "setup.sql").string());
    }

    static void TearDownTestSuite() {
        if (dir_) fs::remove_all(*dir_);
        delete dir_;
        delete database_;
        dir_ = nullptr;
        database_ = nullptr;
    }

    static std::string connection() { return "DRIVER=SQLite3;Database=" + *database_; }

    // What the sqlite3 program prints for the query, cut to what a 200-byte column holds.
    static Rows sqliteRows(const std::string& query) {
        Rows rows;
        const std::string out =
            tltest::CommandOutput("sqlite3 -batch -ascii " + *database_ + " \"" + query + "\"");
        for (const std::string& line : SplitAt(out, '\x1E')) {
            std::vector<std::string> values = SplitAt(line + '\x1F', '\x1F');
            for (std::string& v : values) v = v.substr(0, 198);
            rows.push_back(values);
        }
        return rows;
    }

    static fs::path* dir_;
    static std::string* database_;
};

fs::path* Odbc::dir_ = nullptr;
std::string* Odbc::database_ = nullptr;

TEST_F(Odbc, RowsAreThoseTheSqliteProgramShows) {
    const std::string query = "SELECT id, name, note FROM people ORDER BY id";
    ODBCInterface db;
    ASSERT_TRUE(db.DriverConnect(connection().c_str()));
    const int32_t count = db.Execute(query.c_str());
    ASSERT_EQ(count, 3);
    char names[sizeString] = "";
    EXPECT_TRUE(db.BindColumns(count, names, sizeof names));
    EXPECT_STREQ(names, "\xFFid\xFFname\xFFnote");
    const Rows rows = fetchAll(db);
    EXPECT_EQ(rows, sqliteRows(query));
    ASSERT_EQ(rows.size(), 4u);
    // The long value is cut to 198 characters; the null after it shows nothing of it.
    EXPECT_EQ(rows[1][2], longNote().substr(0, 198));
    EXPECT_EQ(rows[2][2], "");
    EXPECT_EQ(rows[1][1],
              "Gr\xC3\xBC\xC3\x9F"
              "e");
    // Fetching on after the last row stays empty.
    EXPECT_FALSE(db.Fetch());
}

// Without the driver manager (its library does not open) nothing connects, as when the driver
// manager refuses; the same connection string connects with it. The library is opened once per
// process: the case without it runs in a process of its own.
TEST_F(Odbc, WithoutTheDriverManagerNothingConnects) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            tltest::SyscallFault<&os::Syscalls::dlopen> missing;
            missing.FailFrom(1, ENOENT);
            ODBCInterface db;
            const bool refused = !db.DriverConnect(connection().c_str()) &&
                                 db.Execute("SELECT 1") == 0 && !db.Fetch();
            TearDownTestSuite();
            std::_Exit(refused ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
    ODBCInterface db;
    EXPECT_TRUE(db.DriverConnect(connection().c_str()));
}

TEST_F(Odbc, ColumnsReportTheirLengthAndNulls) {
    ODBCInterface db;
    ASSERT_TRUE(db.DriverConnect(connection().c_str()));
    ASSERT_EQ(db.Execute("SELECT note FROM people WHERE id IN (2, 3) ORDER BY id"), 1);
    char names[sizeString] = "";
    db.BindColumns(1, names, sizeof names);
    TPtr<CList> row = db.Fetch();
    ASSERT_TRUE(row);
    TPtr<CODBCBindCol> note = tlCast<CODBCBindCol>(row->Item(1));
    EXPECT_EQ(note->Indicator(), 300);
    EXPECT_EQ(note->Size(), 200);
    EXPECT_EQ(std::string(note->Text()).size(), 198u);
    ASSERT_TRUE(db.Fetch());
    EXPECT_TRUE(note->IsNull());
    EXPECT_STREQ(note->Text(), "");
}

TEST_F(Odbc, WholeTextColumnsReadLongValuesWhole) {
    const std::string query = "SELECT id, name, note FROM people ORDER BY id";
    ODBCInterface db;
    ASSERT_TRUE(db.DriverConnect(connection().c_str()));
    const int32_t count = db.Execute(query.c_str());
    char names[sizeString] = "";
    EXPECT_TRUE(db.BindColumns(count, names, sizeof names, ODBCInterface::kWholeText));
    Rows expected = sqliteRows(query);
    expected[1][2] = longNote();
    const Rows rows = fetchAll(db);
    EXPECT_EQ(rows, expected);
    ASSERT_EQ(rows.size(), 4u);
    EXPECT_EQ(rows[1][2].size(), 300u);
    EXPECT_EQ(rows[2][2], "");
}

TEST_F(Odbc, ColumnNames) {
    ODBCInterface db;
    ASSERT_TRUE(db.DriverConnect(connection().c_str()));
    const char* query = "SELECT id, 7 AS \"\", name FROM people ORDER BY id";

    // A column without a name is called after its number.
    char names[sizeString] = "";
    ASSERT_EQ(db.Execute(query), 3);
    EXPECT_TRUE(db.BindColumns(3, names, sizeof names));
    EXPECT_STREQ(names, "\xFFid\xFFSQLCol2\xFFname");

    // Given names name the columns; the answer is then false.
    char given[] = "|a|b|c";
    ASSERT_EQ(db.Execute(query), 3);
    EXPECT_FALSE(db.BindColumns(3, given, sizeof given));
    TPtr<CList> row = db.Fetch();
    ASSERT_TRUE(row);
    EXPECT_STREQ(tlCast<CODBCBindCol>(row->Item(2))->Name(), "b");
    EXPECT_STREQ(tlCast<CODBCBindCol>(row->Item(3))->Text(), "Ada");

    // Once a name does not fit no later one is added, though "name" would fit: the names
    // must stay in their columns' places. The columns still fetch.
    char small[10] = "";
    ASSERT_EQ(db.Execute(query), 3);
    EXPECT_FALSE(db.BindColumns(3, small, sizeof small));
    EXPECT_STREQ(small, "\xFFid");
    row = db.Fetch();
    ASSERT_TRUE(row);
    EXPECT_EQ(row->Number(), 3);
    EXPECT_STREQ(tlCast<CODBCBindCol>(row->Item(3))->Text(), "Ada");
}

TEST_F(Odbc, EachStatementHasItsOwnColumns) {
    ODBCInterface db;
    ASSERT_TRUE(db.DriverConnect(connection().c_str()));
    char names[sizeString] = "";
    ASSERT_EQ(db.Execute("SELECT id, name, note FROM people"), 3);
    db.BindColumns(3, names, sizeof names);
    ASSERT_TRUE(db.Fetch());

    names[0] = '\0';
    ASSERT_EQ(db.Execute("SELECT name FROM people WHERE id = 4"), 1);
    EXPECT_TRUE(db.BindColumns(1, names, sizeof names));
    // Binding twice does not add the columns twice.
    EXPECT_FALSE(db.BindColumns(1, names, sizeof names));
    EXPECT_EQ(fetchAll(db), Rows({{"O'Brien"}}));
}

TEST_F(Odbc, ConnectsByDataSourceName) {
    ODBCInterface db;
    // SQLite takes no user or password: they are only handed on.
    ASSERT_TRUE(db.Connect("TolvaneTest", "someone", "secret"));
    ASSERT_EQ(db.Execute("SELECT count(*) FROM people"), 1);
    char names[sizeString] = "";
    db.BindColumns(1, names, sizeof names);
    EXPECT_EQ(fetchAll(db), sqliteRows("SELECT count(*) FROM people"));

    // A failed connect leaves no connection behind.
    EXPECT_FALSE(db.Connect("NoSuchSource", "", ""));
    EXPECT_STREQ(db.LastState(), "IM002");
    EXPECT_EQ(db.Execute("SELECT 1"), 0);
    EXPECT_FALSE(db.Fetch());
}

TEST_F(Odbc, FailuresAnswerZeroFalseOrEmpty) {
    ODBCInterface db;
    char names[sizeString] = "";
    EXPECT_EQ(db.Execute("SELECT 1"), 0);
    EXPECT_FALSE(db.BindColumns(1, names, sizeof names));
    EXPECT_FALSE(db.Fetch());

    ASSERT_TRUE(db.DriverConnect(connection().c_str()));
    EXPECT_EQ(db.Execute("SELEKT nothing"), 0);
    EXPECT_NE(db.LastState()[0], '\0');
    EXPECT_FALSE(db.Fetch());
    EXPECT_EQ(db.Execute("SELECT * FROM missing"), 0);

    // A statement without result columns runs and answers 0.
    EXPECT_EQ(db.Execute("CREATE TEMP TABLE scratch(x)"), 0);
    db.Disconnect();
    db.Disconnect();
    EXPECT_EQ(db.Execute("SELECT 1"), 0);
}

TEST(OdbcBindCol, TypeTexts) {
    struct Case {
        const char* type;
        char letter;
        int32_t size;
    };
    const Case cases[] = {
        {"S200", 'S', 200}, {"s50", 'S', 50}, {"D", 'D', 16},    {"F", 'F', 8},
        {"I", 'I', 4},      {"", 'S', 1},     {nullptr, 'S', 1}, {"I8", 'I', 8},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type ? c.type : "(null)");
        TPtr<CODBCBindCol> col = new CODBCBindCol(1, "x", c.type);
        EXPECT_EQ(col->Type(), c.letter);
        EXPECT_EQ(col->Size(), c.size);
        EXPECT_EQ(col->Ima(), iInternal);
        EXPECT_TRUE(col->Isa(iItem));
    }
}

// The texts the constructor would refuse are told apart before a column is made.
TEST(OdbcBindCol, TypeTextsRefusedBeforeAColumnIsMade) {
    const std::string tooLong = "S" + std::string(sizeLine, '1');
    const char* refused[] = {"X", "S-5", "D8", "I3", "F2", "Sabc", "D0", tooLong.c_str()};
    char letter = 0;
    int32_t size = -1;
    for (const char* type : refused) {
        SCOPED_TRACE(type);
        EXPECT_FALSE(CODBCBindCol::ParseType(type, letter, size));
    }
    EXPECT_TRUE(CODBCBindCol::ParseType("S0", letter, size));
    EXPECT_EQ(size, 0);
    EXPECT_TRUE(CODBCBindCol::ParseType("i", letter, size));
    EXPECT_EQ(letter, 'I');
    EXPECT_EQ(size, 4);
}

// The value buffer is the column's own, as large as its size, and is what a fetch fills.
TEST_F(Odbc, DataIsTheBufferAFetchFills) {
    ODBCInterface db;
    ASSERT_TRUE(db.DriverConnect(connection().c_str()));
    ASSERT_EQ(db.Execute("SELECT name FROM people WHERE id = 1"), 1);
    char names[sizeString] = "";
    db.BindColumns(1, names, sizeof names, "S8");
    TPtr<CList> row = db.Fetch();
    ASSERT_TRUE(row);
    TPtr<CODBCBindCol> col = tlCast<CODBCBindCol>(row->Item(1));
    ASSERT_EQ(col->Size(), 8);
    EXPECT_EQ(std::string(col->Data()), "Ada");
    EXPECT_EQ(col->Data(), col->Text());
}

// The typed columns, bound to a statement of the test's own.
TEST_F(Odbc, TypedColumnsReadTheirValues) {
    SQLHENV env = nullptr;
    SQLHDBC dbc = nullptr;
    SQLHSTMT stmt = nullptr;
    ASSERT_EQ(SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &env), SQL_SUCCESS);
    SQLSetEnvAttr(env, SQL_ATTR_ODBC_VERSION, reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), 0);
    ASSERT_EQ(SQLAllocHandle(SQL_HANDLE_DBC, env, &dbc), SQL_SUCCESS);
    std::string text = connection();
    ASSERT_TRUE(SQL_SUCCEEDED(SQLDriverConnect(dbc, nullptr, (SQLCHAR*)text.data(), SQL_NTS,
                                               nullptr, 0, nullptr, SQL_DRIVER_NOPROMPT)));
    ASSERT_EQ(SQLAllocHandle(SQL_HANDLE_STMT, dbc, &stmt), SQL_SUCCESS);
    ASSERT_TRUE(
        SQL_SUCCEEDED(SQLExecDirect(stmt, (SQLCHAR*)"SELECT i, f, t, s FROM typed", SQL_NTS)));
    {
        TPtr<CODBCBindCol> i = new CODBCBindCol(1, "i", "I");
        TPtr<CODBCBindCol> f = new CODBCBindCol(2, "f", "F");
        TPtr<CODBCBindCol> t = new CODBCBindCol(3, "t", "D");
        TPtr<CODBCBindCol> s = new CODBCBindCol(4, "s", "S8");
        TPtr<CODBCBindCol> unbound = new CODBCBindCol(0, "none", "S8");
        for (CODBCBindCol* col : {i.Ptr(), f.Ptr(), t.Ptr(), s.Ptr(), unbound.Ptr()})
            EXPECT_EQ(col->BindColumn(stmt), SQL_SUCCESS) << col->Name();
        ASSERT_TRUE(SQL_SUCCEEDED(SQLFetch(stmt)));
        EXPECT_EQ(i->Integer(), -42);
        EXPECT_EQ(f->Double(), 2.5);
        const ODBCTimestamp ts = t->Timestamp();
        EXPECT_EQ(ts.year, 2001);
        EXPECT_EQ(ts.month, 1);
        EXPECT_EQ(ts.day, 5);
        EXPECT_EQ(ts.hour, 13);
        EXPECT_EQ(ts.minute, 5);
        EXPECT_EQ(ts.second, 9);
        // Eight bytes hold six characters, the terminating zero and a spare zero.
        EXPECT_STREQ(s->Text(), "abcdef");
        EXPECT_EQ(s->Indicator(), 10);
        EXPECT_STREQ(unbound->Text(), "");
        SQLFreeHandle(SQL_HANDLE_STMT, stmt);
    }
    SQLDisconnect(dbc);
    SQLFreeHandle(SQL_HANDLE_DBC, dbc);
    SQLFreeHandle(SQL_HANDLE_ENV, env);
}

}  // namespace
