// ODBC columns, INI lists, manifests, the command line and file listings through scripts.
#include <gtest/gtest.h>

#include <dlfcn.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "base/core/args.h"
#include "base/core/odbc.h"
#include "tests/language/scripttest.h"
#include "tests/support/sqlite.h"

namespace {

using zintratest::ScriptTest;

// Scripts read and write configuration through the runtime and gather their answers in the text
// out, which is compared as a whole. Two tests run tables of scripts, one over files prepared in
// the scratch folder and one with arguments the members must refuse. The other two create an
// object in C++, set it as a global and let a script use it: the process's command line, and a row
// fetched from a SQLite database. Those two keep the script's result in a variable and assert it
// only after the global, the module and the process-wide state are put away, so a failed script
// leaves nothing behind for later tests.
class ConfigBindings : public ScriptTest {
protected:
    // The scratch folder stands in for "@" in a script and in what it writes.
    std::string inDir(std::string text) const {
        // The next search starts at the inserted path itself, so the loop ends only when the
        // scratch path has no "@" in it. Both bodies and expected texts pass through here, since a
        // file listing answers full paths.
        for (size_t at = text.find('@'); at != std::string::npos; at = text.find('@', at))
            text.replace(at, 1, dir.Path());
        return text;
    }
};

struct aConfigScript {
    // Names the entry in a failure message; the loops attach it to every check made for that
    // script.
    const char* name;
    const char* body;
    // Compared character for character, blanks included: "Name =second" keeps the blank that stood
    // before the separator in the source file.
    const char* out;
};

// Order in the table matters. The first script changes a.ini and writes it, and the second opens
// the same file and expects those changes: two values replaced, 'Added' appended to its section,
// and [Other] left without its only item.
TEST_F(ConfigBindings, ScriptsReadAndWriteConfiguration) {
    // The comment line and the blanks around the first "=" are there on purpose. The rewritten
    // file must still have the comment, and 'Name' must be found although blanks follow it.
    tltest::WriteText(dir / "a.ini", "; settings\n[Main]\nName = first\nCount=3\n[Other]\nx=1\n");
    // Creates files and files/sub in one call; both must exist before the loop writes into them.
    std::filesystem::create_directories(dir / "files/sub");
    // Four files lie directly in files and one in sub, so a flat listing counts 4 and a recursive
    // one 5. The mask '*.kiv,-test*' keeps a.kiv and b.kiv: c.txt does not match the first part,
    // and test1.kiv is taken out by the part with the minus sign.
    for (const char* name : {"a.kiv", "b.kiv", "test1.kiv", "c.txt", "sub/d.kiv"})
        tltest::WriteText(dir / ("files/" + std::string(name)), "x");
    // Number fields are cut to the width asked for: 70000 read by IntField gives 4464, which is
    // 70000 - 65536, and 4294967295 read by LongField gives -1. Access lists let everyone in until
    // they are set. After SetEdit(',alice,carol') bob can no longer edit, ' Carol ' still can
    // despite case and blanks, and reading stays open to bob until SetRead names only dave. Clear
    // empties the title but leaves the field present.
    const aConfigScript scripts[] = {
        {"an INI file",
         "var ini : CIniList := CIniList('@/a.ini', '=')\n"
         "out := '' + ini.Error + ' ' + ini.FindSection('main') + ini.GetSectionName\n"
         "out := out + ' ' + ini.FindFirstName('name') + ini.GetName + '=' + ini.GetValue\n"
         "out := out + ' ' + ini.ItemName + '=' + ini.ItemValue\n"
         "out := out + ' ' + ini.SetValue('second') + ini.InsertItem('Added', 42, 3)\n"
         "out := out + ini.FindFirstName('count') + ini.SetValue(CRecord('|7|8'))\n"
         "out := out + ' ' + ini.GotoNextSection + ini.GetSectionName + ini.GotoFirstItem\n"
         "out := out + ini.GetName + ini.RemoveItem + ' ' + ini.Write\n"
         "out := out + ' ' + CIniList('@/none.ini', '=').Error + CIniList(';').Error",
         "1 TrueMain TrueName=first Name=first TrueTrueTrueTrue TrueOtherTruexTrue True 00"},
        {"the INI file written back",
         "var ini : CIniList := CIniList('@/a.ini', '=')\n"
         "ini.FindSection('Main')\n"
         "out := ini.ToString",
         "; settings\n[Main]\nName =second\nCount=|7|8\nAdded=42\n[Other]"},
        {"manifest access keys",
         "var m : CManifest := CManifest()\n"
         "out := '' + m.SetField('Title', 'x') + m.InsertSection('Manifest')\n"
         "out := out + ' ' + m.CanEdit(',bob') + m.CanRead(',bob') + m.SetEdit(',alice,carol')\n"
         "out := out + ' ' + m.CanEdit(',bob') + m.CantEdit(',bob') + m.CanEdit(',x, Carol ')\n"
         "out := out + m.CanRead(',carol') + m.CanLink(',carol') + m.CanRead(',bob')\n"
         "out := out + m.SetRead(',dave') + m.CanRead(',bob') + m.CanRead(',dave')\n"
         "out := out + m.CanEdit(',dave') + m.CantLink(',dave')",
         "FalseTrue TrueTrueTrue FalseTrueTrueTrueTrueTrueTrueFalseTrueFalseFalse"},
        {"manifest fields",
         "var m : CManifest := CManifest()\n"
         "m.InsertSection('Manifest')\n"
         "m.Title('Hello')\n"
         "m.Note('a note')\n"
         "out := m.Title + '|' + m.Field('title') + '|' + m.GetManifestField('Missing') + '|'\n"
         "out := out + m.LongField('Missing') + m.IntField('Missing') + "
         "m.IsFieldPresent('Missing')\n"
         "out := out + m.SetNrField('Count', 70000) + m.GetManifestLongField('Count')\n"
         "out := out + ' ' + m.IntField('Count') + ' ' + m.PutManifestNrField('Big', 4294967295)\n"
         "out := out + m.LongField('Big') + ' ' + m.Note + '|' + m.IsFieldPresent('title')\n"
         "var r : CRecord := CRecord()\n"
         "out := out + m.Field('Note', r) + r.GetField(1) + m.SetField('Tags', CRecord(',a,b'))\n"
         "out := out + m.Tags + '|' + CManifest(m).Title + '|' + CManifest(nil).Title + '|'\n"
         "m.Clear\n"
         "out := out + m.Title + m.IsFieldPresent('Title')",
         "Hello|Hello||00FalseTrue70000 4464 True-1 a note|TrueTruea noteTrue,a,b|Hello||True"},
        {"a file list by mask",
         "var f : CFileList := CFileList()\n"
         "out := '' + f.Empty + f.Number\n"
         "f.GetFileNames('@/files', false, 1)\n"
         "out := out + ' ' + f.Empty + f.Number + ' ' + f.SetMask('*.kiv,-test*')\n"
         "var n$ := f.GetFirstName\n"
         "while n <> '' do\n"
         "  out := out + ' ' + n\n"
         "  n := f.GetNextName\n"
         "endwhile\n"
         "out := out + ' ' + f.MaskName('X.KIV') + f.MaskName('test2.kiv') + f.MaskName('c.txt')\n"
         "out := out + f.TestName('@/files/a.kiv', '*/files/*.kiv') + f.SetMask('')\n"
         "out := out + f.MaskName('c.txt')\n"
         "f.GetFileNames('@/files', true, 1)\n"
         "out := out + ' ' + f.Number + f.Save('@/list.txt')\n"
         "var g : CFileList := CFileList()\n"
         "out := out + g.Load('@/list.txt') + g.Number",
         "True0 False4 True @/files/a.kiv @/files/b.kiv TrueFalseFalseTrueTrueTrue 5TrueTrue5"},
    };
    for (const aConfigScript& s : scripts) {
        SCOPED_TRACE(s.name);
        // A script that fails to run stops the table, which also keeps the later scripts from
        // reading a file that was not written as expected.
        ASSERT_TRUE(Run(inDir(s.body))) << code << " " << errorText;
        EXPECT_EQ(Out(), inDir(s.out));
    }
}

// The command line is the process's: the script reads and changes the one state through
// whatever object it is given.
TEST_F(ConfigBindings, ScriptsReadAndChangeTheCommandLine) {
    // There is one instance for the process, so whatever an earlier test or the start of the
    // program left is dropped before a known line is set.
    CArgs::DeleteInstance();
    // Each part lands in a different place: 'prog' is argument 0, 'notes.txt' argument 1, -x a
    // flag, -42 the number read by IArg, and Run=main a named value. That is why Number answers 1.
    ASSERT_TRUE(CArgs::CreateInstance("prog -x -42 notes.txt Run=main"));
    ASSERT_TRUE(
        runtime->SetGlobal("ARGS", "CARGS", reinterpret_cast<uintptr_t>(CArgs::GetInstance())));
    // The script passes numbers wider than the members use. SetFArg(321) sets the flag for 'A', as
    // 321 - 256 = 65, and SetArg(65537, ...) changes argument 1, as 65537 - 65536 = 1. Flags
    // ignore case: 120 and 88 both find -x, and 97 finds the flag set as 65.
    const bool ran = Run(
        "out := '' + args.Number + ' ' + args.Arg(0) + ' ' + args.Arg(1) + '|' + args.Arg(5)\n"
        "out := out + '|' + args.Arg(-1) + ' ' + args.VArg('run', 'x') + args.VArg('none', 'x')\n"
        "out := out + ' ' + args.FArg(120) + args.FArg(88) + args.FArg(121) + ' ' + args.IArg\n"
        "args.SetFArg(321)\n"
        "args.ClrFArg(120)\n"
        "args.SetFArg(49)\n"
        "args.SetIArg(-7)\n"
        "args.SetArg(65537, 'other.txt')\n"
        "out := out + ' ' + args.FArg(97) + args.FArg(120) + ' ' + args.IArg + ' ' + args.Arg(1)\n"
        "out := out + ' ' + args.GetParentSignature + ' ' + args.Ima",
        "glb args : CArgs\n");
    // The global goes before the module and before the instance it points to is deleted below.
    runtime->ReleaseGlb("ARGS");
    // The load that gave the global its class.
    EXPECT_TRUE(runtime->Unload("CARGS"));
    // Read before the instance is deleted, for the check at the end.
    const uint32_t flags = CArgs::Flags();
    CArgs::DeleteInstance();
    // Later tests in the same process find a command line without arguments instead of this
    // test's.
    CArgs::NewArgs(0, nullptr);
    ASSERT_TRUE(ran) << errorText;
    EXPECT_EQ(Out(),
              "1 prog notes.txt||prog -x -42 notes.txt Run=main main TrueTrueFalse 42 TrueFalse -7 "
              "other.txt 0 1");
    // Equality with a single bit proves two things at once: -x was cleared, and SetFArg(49), the
    // digit '1', set no flag.
    EXPECT_EQ(flags, CArgs::SwitchBit('A'));
}

// A row of a query over a SQLite file, fetched by the library, read by a script: its columns
// and the bytes of their buffers, copied through a token.
TEST_F(ConfigBindings, AnOdbcQueryOverASqliteFile) {
    const std::string driver = tltest::SqliteDriverLibrary();
    // A missing driver fails the test rather than skipping it, so the SQLite ODBC driver is
    // required to run this suite.
    ASSERT_FALSE(driver.empty()) << "libsqliteodbc is not installed";
    tltest::WriteText(dir / "odbcinst.ini", "[SQLite3]\nDriver=" + driver + "\n");
    // The driver loads the configuration library and unloads it on disconnect, losing its cache:
    // held here, the cache lives as long as the process.
    dlopen("libodbcinst.so.2", RTLD_NOW | RTLD_NODELETE);
    // unixODBC looks for odbcinst.ini in this folder, so the variable must be set before the
    // connection is made; it stays set until after Disconnect.
    setenv("ODBCSYSINI", dir.Path().c_str(), 1);
    ODBCInterface db;
    // The path is joined first, as / binds tighter than +. The database file does not exist yet;
    // SQLite creates it.
    ASSERT_TRUE(db.DriverConnect(("DRIVER=SQLite3;Database=" + dir / "q.db").c_str()));
    db.Execute("CREATE TABLE people(id INTEGER, name TEXT)");
    db.Execute("INSERT INTO people VALUES(1, 'Ada'), (2, 'Grace')");
    // Sorting by id makes Ada's row the first one fetched, and the column order puts name at
    // Item(1) and id at Item(2) in the script.
    ASSERT_EQ(db.Execute("SELECT name, id FROM people ORDER BY id"), 2);
    char names[sizeString] = "";
    ASSERT_TRUE(db.BindColumns(2, names, sizeof names, "S16"));
    // Keeps the row alive while the script's global refers to it.
    TPtr<CList> row = db.Fetch();
    ASSERT_TRUE(row);
    ASSERT_TRUE(runtime->SetGlobal("ROW", "CLIST", reinterpret_cast<uintptr_t>(row.Ptr())));
    // PutBlock asks for 100 bytes but gets 16, the size the columns were bound with by "S16", and
    // the text ends at the zero byte after 'Ada'. The chunk asks for 3 bytes, fewer than its
    // buffer has, and gets exactly 3.
    const bool ran = Run(
        "var name : CODBCBindCol := row.Item(1) : CODBCBindCol\n"
        "var id : CODBCBindCol := row.Item(2) : CODBCBindCol\n"
        "var b : CBlock := CBlock()\n"
        "b.PutBlock(name.Data, 100)\n"
        "out := b.ToString + ' ' + b.GetSize\n"
        "var c : CChunk := CChunk(1, id.Data, 3)\n"
        "c.Lock\n"
        "out := out + ' ' + c.GetSize + c.GetFirstLine('', 8) + ' ' + name.IAm + name.Isa(1000)\n"
        "name.BindColumn(0)",
        "glb row : CList\n");
    runtime->ReleaseGlb("ROW");
    EXPECT_TRUE(runtime->Unload("CLIST"));
    // The row's global is already gone here, and the environment variable is removed only after
    // the driver has finished with it.
    db.Disconnect();
    unsetenv("ODBCSYSINI");
    ASSERT_TRUE(ran) << code << " " << errorText;
    EXPECT_EQ(Out(), "Ada 16 3True #typeTrue");
}

// Script values that would stop the process answer the member's failure value.
TEST_F(ConfigBindings, FaultScriptsLeaveTheProcessRunning) {
    // The last two scripts matter most for a change to the lists. After Flush removes the lines
    // beneath a found section and item, the name and value read as empty and every change is
    // refused, so no position to a removed line is used. The manifest is offered nil as record,
    // file, block and new content, and its title must still read 'kept'. Among column types, 'Q',
    // 'D2' and 'S-1' give no object, while 'S0' and an empty type do.
    const aConfigScript scripts[] = {
        {"statement handles no binding made",
         "var c : CODBCBindCol := CODBCBindCol(1, 'x', 'S20')\n"
         "c.BindColumn(12345)\n"
         "c.BindColumn(-1)\n"
         "c.BindColumn(0)\n"
         "out := '' + valid(c) + c.IAm",
         "True#type"},
        {"column types the column cannot hold",
         "out := '' + valid(CODBCBindCol(1, 'x', 'Q')) + valid(CODBCBindCol(1, 'x', 'D2'))\n"
         "out := out + valid(CODBCBindCol(1, 'x', 'S-1')) + valid(CODBCBindCol(1, 'x', 'S0'))\n"
         "out := out + valid(CODBCBindCol(1, 'x', ''))",
         "FalseFalseFalseTrueTrue"},
        {"empty separators and file names",
         "out := '' + valid(CIniList('')) + valid(CIniList(CStrList(), ''))\n"
         "out := out + valid(CIniList('@/a.ini', '')) + valid(CIniList('', '='))\n"
         "out := out + valid(CIniList(nil, '='))",
         "FalseFalseFalseFalseTrue"},
        {"INI operations without a section",
         "var ini : CIniList := CIniList()\n"
         "out := '' + ini.GetSectionName + ini.FindSection('') + ini.GetName + ini.SetValue('x')\n"
         "out := out + ini.SetValue(nil) + ini.RemoveSection + ini.EndSubSection",
         "FalseFalseFalseFalseFalse"},
        {"INI lines taken out through the list procedures",
         "var ini : CIniList := CIniList()\n"
         "ini.InsertSection('A')\n"
         "ini.FindSection('A')\n"
         "ini.InsertItem('x', 'y', 3)\n"
         "ini.FindFirstName('x')\n"
         "ini.Flush\n"
         "out := '' + ini.GetName + ini.GetValue + ini.SetValue('q') + ini.GotoNextItem\n"
         "out := out + ini.RemoveSection + ini.InsertItem('k', 'v', 0) + ini.Number",
         "FalseFalseFalseFalse0"},
        {"manifest members given nothing",
         "var m : CManifest := CManifest()\n"
         "m.InsertSection('Manifest')\n"
         "m.Title('kept')\n"
         "m.NewManifest(nil)\n"
         "out := '' + m.Field('Title', nil) + m.GetManifestField('Title', nil)\n"
         "out := out + m.SetField('Title', nil) + m.PutManifestField('Title', nil)\n"
         "out := out + m.WriteFile(nil, false) + m.WriteFile(m, true) + m.BlockTo(nil)\n"
         "out := out + m.ToBlock(nil) + m.Field('') + m.Title",
         "FalseFalseFalseFalseFalseFalseFalseFalsekept"},
    };
    for (const aConfigScript& s : scripts) {
        SCOPED_TRACE(s.name);
        ASSERT_TRUE(Run(inDir(s.body))) << code << " " << errorText;
        // The joined truth values are counted by position: an empty name or title adds no
        // characters, so seven calls on an INI list without a section leave only five times
        // "False".
        EXPECT_EQ(Out(), inDir(s.out));
    }
}

}  // namespace
