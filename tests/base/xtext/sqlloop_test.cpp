/*
 * Runs "$#FOREACH SQL(...)" loops through ODBC against a small SQLite database and compares their
 * output with fixed texts or with what the sqlite3 program prints. The suite setup writes the
 * database and both ODBC configuration files into a scratch folder and points the environment
 * there, which has to happen before a loop connects. Each test then starts with fresh variables
 * that carry the data source name and the login. Scripts go either through evaluate, as a whole
 * template, or through withColumns, as lines inside a run that has already begun.
 */
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "base/core/block.h"
#include "base/core/strlist.h"
#include "base/core/var.h"
#include "base/xtext/xtext.h"
#include "tests/base/xtext/commandtest.h"
#include "tests/support/child.h"
#include "tests/support/scratch.h"
#include "tests/support/sqlite.h"

namespace fs = std::filesystem;

namespace {

using tltest::SplitAt;
using tltest::SqliteDriverLibrary;

using xtexttest::Joined;

// A SQLite database registered as the data source "TolvaneLoops" for this process only.
class SqlLoop : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        dir_ = new tltest::ScratchDir;
        const std::string driver = SqliteDriverLibrary();
        // A fatal assertion returns from this function at once, so database_ is still null when
        // the driver is absent.
        ASSERT_FALSE(driver.empty()) << "libsqliteodbc is not installed";
        database_ = new std::string(*dir_ / "loops.db");
        // Each of these streams is a temporary, closed at the end of its statement, so the file is
        // complete before anything reads it.
        std::ofstream(*dir_ / "odbcinst.ini") << "[SQLite3]\nDriver=" << driver << "\n";
        std::ofstream(*dir_ / "odbc.ini")
            << "[TolvaneLoops]\nDriver=SQLite3\nDatabase=" << *database_ << "\n";
        // The driver unloads the configuration library on disconnect and loses its cache each
        // time; held here, the cache lives as long as the process.
        dlopen("libodbcinst.so.2", RTLD_NOW | RTLD_NODELETE);
        // unixODBC looks for odbcinst.ini in the folder ODBCSYSINI and takes ODBCINI as the path
        // of the data source file itself.
        setenv("ODBCSYSINI", dir_->Path().c_str(), 1);
        setenv("ODBCINI", (*dir_ / "odbc.ini").c_str(), 1);
        // Thirty rounds of ten digits give exactly 300 characters, the size the first test checks.
        std::string note;
        while (note.size() < 300) note += "0123456789";
        // The literal is split before the "e" because a hex escape takes every hex digit that
        // follows it. The doubled quote in O''Brien is SQL for one quote, and the last note looks
        // like an expression to show that column values are not expanded.
        std::ofstream(*dir_ / "setup.sql")
            << "CREATE TABLE people(id INTEGER, name TEXT, note TEXT);\n"
               "INSERT INTO people VALUES(1, 'Ada', 'first');\n"
               "INSERT INTO people VALUES(2, 'Gr\xC3\xBC\xC3\x9F"
               "e', '"
            << note
            << "');\n"
               "INSERT INTO people VALUES(3, 'Nobody', NULL);\n"
               "INSERT INTO people VALUES(4, 'O''Brien', '$?password$$ stays data');\n";
        tltest::CommandOutput("sqlite3 -batch " + *database_ + " < " + (*dir_ / "setup.sql"));
    }

    static void TearDownTestSuite() {
        unsetenv("ODBCSYSINI");
        unsetenv("ODBCINI");
        delete dir_;
        // Deleting a null pointer does nothing, so this also holds when the setup stopped early.
        delete database_;
        dir_ = nullptr;
        database_ = nullptr;
    }

    void SetUp() override {
        vars = new CVars;
        vars->Variable("dsn", "TolvaneLoops");
        vars->Variable("userName", "someone");
        vars->Variable("password", "hunter2");
    }

    // The rows the sqlite3 program prints for the query, as fields.
    static std::vector<std::vector<std::string>> sqliteRows(const std::string& query) {
        std::vector<std::vector<std::string>> rows;
        const std::string out =
            tltest::CommandOutput("sqlite3 -batch -ascii " + *database_ + " \"" + query + "\"");
        // In this mode sqlite3 ends rows with 0x1E and parts fields with 0x1F. The separator added
        // to each line closes its last field, so an empty one, such as the NULL note of row 3,
        // still counts as a field.
        for (const std::string& line : SplitAt(out, '\x1E'))
            rows.push_back(SplitAt(line + '\x1F', '\x1F'));
        return rows;
    }

    // The script goes into the XML unescaped, so it must not hold "<" or "&". The variables are
    // those of the test, so what one call sets is there for the next.
    std::string evaluate(const std::string& script) {
        TPtr<CStrList> source(new CStrList);
        const std::string text = "<t script='/t/run'><run>" + script + "</run></t>";
        source->BlockTo(TPtr<CAtom>(new CBlock(text.c_str(), 0)));
        TPtr<CXText> xtext(new CXText(source, vars));
        if (!xtext->Evaluate("")) return "failed: " + xtext->FailureText();
        return Joined(xtext->GetOutput());
    }

    // The output of the lines run inside a started run with "SQLColumns" set (a run starts with
    // it empty), or "failed: " and the failure.
    std::string withColumns(const std::string& names, const std::string& script) {
        TPtr<CStrList> source(new CStrList);
        source->StrInsert("<t script='/t/run'><run>started</run></t>", atTail);
        TPtr<CXText> xtext(new CXText(source, vars));
        EXPECT_TRUE(xtext->Evaluate(""));
        vars->Variable("SQLColumns", names.c_str());
        return xtexttest::RunLines(xtext, script);
    }

    TPtr<CVars> vars;
    // Shared by the tests of the suite, since the database is built once.
    static tltest::ScratchDir* dir_;
    static std::string* database_;
};

tltest::ScratchDir* SqlLoop::dir_ = nullptr;
std::string* SqlLoop::database_ = nullptr;

// For row 1 the expected text is "1/-1 ", then each field behind a 0xFF byte, then "1|Ada|first".
// The position counts from 1, and "last" stays -1 on each row. After the loop "SQLColumns" holds
// the column names in the same 0xFF form.
TEST_F(SqlLoop, RowsAreThoseTheSqliteProgramPrints) {
    const std::string query = "SELECT id, name, note FROM people ORDER BY id";
    std::string expected;
    int32_t position = 0;
    for (const std::vector<std::string>& row : sqliteRows(query)) {
        ASSERT_EQ(row.size(), 3u);
        expected += std::to_string(++position) + "/-1 ";
        for (const std::string& value : row) expected += "\xFF" + value;
        expected += "\n" + row[0] + "|" + row[1] + "|" + row[2] + "\n";
    }
    expected += "\xFFid\xFFname\xFFnote\n";
    EXPECT_EQ(evaluate("$#FOREACH SQL( " + query + " )\n$?position$$/$?last$$ $?forEach$$\n" +
                       "$?id$$|$?name$$|$?note$$\n$#END\n$?SQLColumns$$"),
              expected);
    // The long value came whole.
    EXPECT_EQ(sqliteRows(query)[1][2].size(), 300u);
}

// The names found by the first loop must not carry over to the second, which has other columns.
// "name" still holds Ada at the end because the second loop sets "number" and "who" instead.
TEST_F(SqlLoop, EachLoopNamesItsOwnColumns) {
    EXPECT_EQ(
        evaluate("$#FOREACH SQL(SELECT name FROM people WHERE id = 1)\n$#END\n"
                 "$#FOREACH SQL(SELECT id AS number, name AS who FROM people WHERE id IN (1, 2))\n"
                 "$?number$$ $?who$$\n$#END\n[$?name$$]"),
        "1 Ada\n2 Gr\xC3\xBC\xC3\x9F"
        "e\n[Ada]\n");
}

// The first character of the list is its separator, and blanks around a name are dropped. The
// query gives two columns, so a list with one name fails at position 2.
TEST_F(SqlLoop, GivenNamesNameTheColumns) {
    const std::string script =
        "$#FOREACH SQL(SELECT id, name FROM people WHERE id = 4)\n$?first$$ $?second$$\n$#END";
    EXPECT_EQ(withColumns(",first, second ", script), "4 O'Brien\n");
    EXPECT_EQ(withColumns(",first", script), "failed: name expected at 2 in first.");
}

TEST_F(SqlLoop, FailuresSayWhatFailedAndHideSecrets) {
    // An empty result skips the body and is no failure, while a statement that yields no result
    // set is one. A query text that contains the password is hidden as a whole, not just the
    // password in it.
    struct Case {
        const char* name;
        const char* script;
        const char* output;
    } cases[] = {
        {"no rows", "$#FOREACH SQL(SELECT id FROM people WHERE id > 9)\nnever\n$#END\nafter",
         "after\n"},
        {"bad query", "$#FOREACH SQL(SELEKT 1)\n$#END",
         "failed: forEach-SQL query failed with <SELEKT 1>"},
        {"bad query holding the password", "$#FOREACH SQL(SELEKT '$?password$$')\n$#END",
         "failed: forEach-SQL query failed with <(hidden)>"},
        {"a statement without rows", "$#FOREACH SQL(CREATE TEMP TABLE t(x))\n$#END",
         "failed: forEach-SQL query failed with <CREATE TEMP TABLE t(x)>"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(evaluate(c.script), c.output);
    }
    // This replaces the working data source for the rest of the test, so it comes last.
    vars->Variable("dsn", "NoSuchSource");
    EXPECT_EQ(evaluate("$#FOREACH SQL(SELECT 1)\n$#END"),
              "failed: forEach-SQL could not connect to DB with NoSuchSource");
}

}  // namespace
