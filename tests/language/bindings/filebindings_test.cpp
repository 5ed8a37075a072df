// The file modules through scripts: files written, read back and compared, the file-name and
// directory services, file-set entries, remote files against a stub book server, and the
// console on a pseudo-terminal.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <iterator>
#include <string>
#include <vector>

#include "base/book/remotefile.h"
#include "base/comm/commresult.h"
#include "base/core/args.h"
#include "base/core/console.h"
#include "base/core/errors.h"
#include "tests/base/book/kivserver.h"
#include "tests/language/scripttest.h"
#include "tests/support/pty.h"
#include "tests/support/scratch.h"

namespace {

using booktest::KivAck;
using booktest::KivReply;
using booktest::KivRequest;
using booktest::KivServer;
using tltest::ReadText;
using tltest::WriteText;
using zintratest::ScriptTest;

// A script, what it leaves in out, and the file a.txt it leaves (none when null).
struct aScriptCase {
    const char* name;
    const char* body;
    const char* out;
    // With null here a.txt is not looked at, whether or not the script left one.
    const char* file = nullptr;
};

class FileBindings : public ScriptTest {
protected:
    // Works through a plain array, which is why the callers pass its size along. DIR in a script
    // and in its expected text stands for the scratch directory, and InDir fills it in on both
    // sides.
    void RunCases(const aScriptCase* cases, size_t n) {
        for (size_t k = 0; k < n; ++k) {
            const aScriptCase& c = cases[k];
            SCOPED_TRACE(c.name);
            // The scratch directory is shared by the cases of one test. Several scripts depend on
            // starting without a.txt, such as the first one, which expects Exists to be False.
            std::filesystem::remove(dir / "a.txt");
            runtime->SetStrGlb("OUT", "");
            ASSERT_TRUE(Run(InDir(c.body))) << errorText;
            EXPECT_EQ(Out(), InDir(c.out));
            if (c.file) {
                // Read straight from the disk and not through the script's file object, so line
                // ends and byte counts are checked as they were stored.
                EXPECT_EQ(ReadText(dir / "a.txt"), c.file);
            }
        }
    }
};

// The first file comes to 11 bytes: "one" and its CR LF make 5, "two" 3, WriteChar(-1) writes the
// delimiter for 2 more, and WriteChar(321) keeps the low byte, 321 - 256 = 65, an "A". A block
// length is an upper limit: 99 writes the 5 bytes of "block", 3 writes "abc" and the empty text
// nothing, so the position is 8.
TEST_F(FileBindings, FilesAreWrittenReadBackAndPositioned) {
    std::filesystem::create_directory(dir / "sub");
    // Six bytes for the search-path case. ReadChar(true) gives letters in upper case, so "a" comes
    // back as 65 and "b" at offset 1 as 66, with the position then at 2. One byte back from the
    // end is "d", 100, and the read after it gives -1.
    WriteText(dir / "sub/c.txt", "abc\r\nd");
    const aScriptCase cases[] = {
        {"written and read back",
         "var f : CFile := CFile('DIR/a.txt')\n"
         "out := string(f.Exists) + ' ' + string(f.Create) + ' ' + string(f.IsOpen)\n"
         "f.OpenOutput\n"
         "out := out + ' ' + string(f.IsOpen) + ' '\n"
         "f.WriteString('one')\n"
         "f.WriteSubStr('two')\n"
         "f.WriteChar(-1)\n"
         "f.WriteChar(321)\n"
         "f.Close\n"
         "f.OpenInput\n"
         "out := out + f.ReadString + '|' + f.ReadString + '|' + f.ReadString + '|' + f.Size\n"
         "out := out + ' ' + string(f.atEOF) + ' ' + string(f.Close) + ' ' + string(f.IsOpen)\n",
         "False True False True one|two|A|11 True True False", "one\r\ntwo\r\nA"},
        {"a block is written up to the end of its text",
         "var f : CFile := CFile('DIR/a.txt')\n"
         "f.OpenOutput\n"
         "out := string(f.WriteBlock('block', 99)) + string(f.WriteBlock('abcdef', 3))\n"
         "out := out + string(f.WriteBlock('', 5)) + f.Where\n"
         "f.Close\n",
         "TrueTrueTrue8", "blockabc"},
        {"a delimiter of its own",
         "var f : CFile := CFile('DIR/a.txt')\n"
         "f.SetEOLDelim(';')\n"
         "f.OpenOutput\n"
         "f.WriteString('x')\n"
         "f.WriteChar(-1)\n"
         "f.Close\n"
         "out := CFile:GetDefaultDelim()\n",
         "\r\n", "x;;"},
        {"the default delimiter is the script's own copy",
         "var d$ := CFile:GetDefaultDelim()\n"
         "d := d + 'x'\n"
         "out := d + CFile:GetDefaultDelim()\n",
         "\r\nx\r\n"},
        {"an error is handed out once",
         "var f : CFile := CFile()\n"
         "f.Error(7)\n"
         "out := '' + f.Error + ' ' + f.Error\n"
         "f.SetError(5)\n"
         "out := out + ' ' + f.Error + ' ' + string(f.Backup)\n",
         "7 0 5 True"},
        {"an open that fails leaves its code",
         "var f : CFile := CFile('DIR/none/a.txt')\n"
         "out := string(f.OpenInput) + ' ' + string(f.Error <> 0) + ' ' + f.Error\n",
         "False True 0"},
        {"found on a search path, positioned and read by characters",
         "var f : CFile := CFile('c.txt', 'DIR/none;DIR/sub', false)\n"
         "out := f.Name + ' ' + f.Path + ' ' + string(f.Exists) + ' '\n"
         "f.OpenInput\n"
         "out := out + f.ReadChar(true) + ' ' + string(f.Seek(1, 0)) + ' ' + f.ReadChar(true)\n"
         "out := out + ' ' + f.Where + ' ' + string(f.Seek(-1, 2)) + ' ' + f.ReadChar(false)\n"
         "out := out + ' ' + f.ReadChar(false) + ' ' + string(f.atEOF)\n"
         "f.Close\n",
         "DIR/sub/c.txt DIR/sub/ True 65 True 66 2 True 100 -1 True"},
        {"a copy shares the open file",
         "var f : CFile := CFile('DIR/a.txt')\n"
         "f.OpenOutput\n"
         "var g : CFile := CFile(f)\n"
         "out := string(g.IsOpen) + ' ' + string(g.WriteString('shared'))\n"
         "f.Close\n"
         "out := out + ' ' + g.Name\n",
         "True True DIR/a.txt", "shared\r\n"},
        {"locked, renamed and deleted",
         "var f : CFile := CFile('DIR/a.txt')\n"
         "f.Create\n"
         "f.OpenUpdate\n"
         "out := string(f.Lock(0, 10)) + ' ' + string(f.Unlock(0, 10)) + ' ' + string(f.Flush)\n"
         "f.Close\n"
         "out := out + ' ' + string(f.Rename('DIR/b.txt')) + ' ' + f.Name\n"
         "out := out + ' ' + string(f.Delete) + ' ' + string(f.Exists)\n",
         "True True True True DIR/b.txt True False"},
    };
    RunCases(cases, std::size(cases));
    // The last case renamed a.txt to b.txt and then deleted it through the same object, so the
    // file object must have followed the new name. RunCases clears a.txt alone and would not hide
    // a leftover.
    EXPECT_FALSE(std::filesystem::exists(dir / "b.txt"));
}

TEST_F(FileBindings, FileNamesAndDirectories) {
    // The folders one and two hold the pairs to compare, three starts empty as the target of the
    // copy, and sub is the folder a search path has to find.
    for (const char* folder : {"one", "two", "three", "sub"}) {
        std::filesystem::create_directory(dir / folder);
    }
    // Three pairs give three answers from CompareFile: equal files 0, files of different length 7,
    // and files of equal length with another byte 8. With none.txt, which is in neither folder,
    // answering 1, the script's text becomes 0781.
    WriteText(dir / "one/same.txt", "12345");
    WriteText(dir / "two/same.txt", "12345");
    WriteText(dir / "one/size.txt", "12345");
    WriteText(dir / "two/size.txt", "1234");
    WriteText(dir / "one/diff.txt", "12345");
    // Same length as its partner, with the fourth byte changed, so the difference shows up only
    // when the contents are compared.
    WriteText(dir / "two/diff.txt", "12375");
    WriteText(dir / "sub/c.txt", "c");
    WriteText(dir / "r1.txt", "r");
    // The search for c.txt answers True, yet the variable b still reads "kept". A buffer size of
    // 4, 0 or -5 makes the same search answer False. MakeFileName creates the file it names, which
    // is why FileExists is True straight away, and a pattern without %d gives an empty name.
    const aScriptCase cases[] = {
        {"names taken apart",
         "var o : CFileOps := CFileOps()\n"
         "out := o.GetExtension('a/b.txt') + '|' + o.CutExtension('a/b.txt') + '|'\n"
         "out := out + o.GetExtension('a/noext') + '|' + o.CutExtension('a/noext') + '|'\n"
         "out := out + o.CutFilePath('/a/b.txt') + '|' + o.GetFilePath('/a/b.txt') + '|'\n"
         "out := out + string(o.MatchPattern('*.txt', 'b.txt'))\n"
         "out := out + string(o.MatchPattern('*.txt', 'b.kiv'))\n",
         "txt|a/b||a/noext|b.txt|/a/|TrueFalse"},
        {"names put together, and none for an empty name",
         "var o : CFileOps := CFileOps()\n"
         "out := o.CatFileName('/a', 'b', 'txt') + '[' + o.CatFileName('/a', '', 'txt') + ']'\n",
         "/a/b.txt[]"},
        {"a new file's name",
         "var o : CFileOps := CFileOps()\n"
         "var n$ := o.MakeFileName('DIR/t%d.tmp')\n"
         "out := string(o.FileExists(n)) + ' ' + o.GetExtension(n) + ' ' + o.GetFilePath(n)\n"
         "out := out + '[' + o.MakeFileName('DIR/none') + ']'\n",
         "True tmp DIR/[]"},
        {"files compared",
         "var o : CFileOps := CFileOps()\n"
         "out := '' + o.CompareFile('DIR/one', 'DIR/two', 'same.txt')\n"
         "out := out + o.CompareFile('DIR/one', 'DIR/two', 'size.txt')\n"
         "out := out + o.CompareFile('DIR/one', 'DIR/two', 'diff.txt')\n"
         "out := out + o.CompareFile('DIR/one', 'DIR/two', 'none.txt')\n",
         "0781"},
        {"a file copied",
         "var o : CFileOps := CFileOps()\n"
         "out := '' + o.CopyFileA('DIR/one', 'DIR/three', 'diff.txt') + ' '\n"
         "out := out + o.CompareFile('DIR/one', 'DIR/three', 'diff.txt')\n",
         "0 0"},
        {"found in a path that does not reach the script",
         "var o : CFileOps := CFileOps()\n"
         "var b$ := 'kept'\n"
         "out := string(o.FindFileInPath('c.txt', 'DIR/none;DIR/sub', b, 260)) + b\n"
         "out := out + string(o.FindFileInPath('c.txt', 'DIR/none', b, 260))\n"
         "out := out + string(o.FindFileInPath('c.txt', 'DIR/sub', b, 4))\n"
         "out := out + string(o.FindFileInPath('c.txt', 'DIR/sub', b, 0))\n"
         "out := out + string(o.FindFileInPath('c.txt', 'DIR/sub', b, -5))\n",
         "TruekeptFalseFalseFalseFalse"},
        {"empty names",
         "var o : CFileOps := CFileOps()\n"
         "out := '[' + o.CutFilePath('') + o.GetFilePath('') + o.CutExtension('')\n"
         "out := out + o.GetExtension('') + o.CatFileName('', '', '') + o.MakeFileName('')\n"
         "out := out + o.FindFile('', '') + '] ' + string(o.FindFileInPath('', '', '', 10))\n"
         "out := out + string(o.ChangeDisk('')) + string(o.MakeDir('')) + string(o.RemoveDir(''))\n"
         "out := out + string(o.ChangeDir('')) + string(o.FileExists(''))\n"
         "out := out + string(o.RenameFile('', '')) + string(o.BackupFile('', ''))\n"
         "out := out + ' ' + string(o.CopyFileA('', '', '') <> 0) + ' ' + o.CompareFile('', '', "
         "'')\n",
         "[] FalseFalseFalseFalseFalseFalseFalseFalse True 1"},
        {"directories made and removed",
         "var o : CFileOps := CFileOps()\n"
         "out := string(o.MakeDir('DIR/made')) + string(o.FileExists('DIR/made'))\n"
         "out := out + string(o.RemoveDir('DIR/made')) + string(o.FileExists('DIR/made'))\n"
         "out := out + string(o.ChangeDisk('/a')) + ' ' + string(o.CurrentDir <> '')\n",
         "TrueTrueTrueFalseFalse True"},
        {"files renamed, backed up and removed",
         "var o : CFileOps := CFileOps()\n"
         "out := string(o.RenameFile('DIR/r1.txt', 'DIR/r2.txt')) + ' '\n"
         "out := out + string(o.FileExists('DIR/r1.txt')) + string(o.FileExists('DIR/r2.txt'))\n"
         "out := out + ' ' + string(o.BackupFile('DIR/r2.txt', 'bak'))\n"
         "out := out + string(o.FileExists('DIR/r2.bak'))\n"
         "out := out + ' ' + string(o.RemoveFile('DIR/r2.txt')) + "
         "string(o.FileExists('DIR/r2.txt'))\n"
         // A file that is not there counts as removed; the system's error number stays.
         "out := out + ' ' + string(o.RemoveFile('DIR/r2.txt')) + ' ' + string(o.Error <> 0)\n",
         "True FalseTrue TrueTrue TrueFalse True True"},
    };
    RunCases(cases, std::size(cases));
}

// A nil object and an object of another class are the script's run-time errors, whichever way
// the method is called.
TEST_F(FileBindings, NilAndWrongReceiversStopTheScript) {
    // The first three call a member on nil: as a value, as a statement of its own, and for a text
    // result. The last one gives a plain CAtom the type CFile and then calls through it.
    const char* const bodies[] = {
        "var f : CFile\nout := string(f.Exists)\n",
        "var f : CFile\nf.Close\n",
        "var f : CFile\nout := f.ReadString\n",
        "var a : CAtom := CAtom()\nvar f : CFile := a : CFile\nout := f.Name\n",
    };
    for (const char* body : bodies) {
        SCOPED_TRACE(body);
        EXPECT_FALSE(Run(body));
        // Only a code other than 0 is asked for, so the test does not tie down which run-time
        // error each form of call gives.
        EXPECT_NE(code, 0) << errorText;
    }
}

// Calls that the file's state or the script's values would make stop the process at the
// library's assertions are refused with the file's error code.
TEST_F(FileBindings, CallsTheFileCannotServeAreRefused) {
    // A refused call answers False, -1, 0 or an empty text and leaves its code in Error: 2021 for
    // the closed file, 2020 for opening a file that is already open, 2019 for creating it and 2032
    // for deleting it. The 200-character delimiter is not taken over, so the line still ends in CR
    // LF. A 20-digit count of seconds is too long for an entry: the constructor yields no object,
    // and the setter leaves zeros.
    const aScriptCase cases[] = {
        {"a closed file",
         "var f : CFile := CFile('DIR/a.txt')\n"
         "out := string(f.Close) + ' ' + f.Error + ' ' + f.ReadChar(false) + ' [' + f.ReadString\n"
         "out := out + '] ' + f.Size + f.Where + string(f.atEOF) + string(f.Flush)\n"
         "out := out + string(f.Seek(0, 0)) + string(f.Lock(0, 1)) + string(f.Unlock(0, 1)) + ' '\n"
         "out := out + string(f.WriteChar(65)) + string(f.WriteString('x'))\n"
         "out := out + string(f.WriteSubStr('x')) + string(f.WriteBlock('x', 1))\n"
         "f.GetFileData(nil)\n"
         "out := out + ' ' + f.Error\n",
         "False 2021 -1 [] 00FalseFalseFalseFalseFalse FalseFalseFalseFalse 2021"},
        {"a file open here",
         "var f : CFile := CFile('DIR/a.txt')\n"
         "f.OpenOutput\n"
         "out := string(f.OpenInput) + ' ' + f.Error + ' ' + string(f.OpenUpdate)\n"
         "out := out + string(f.OpenAppend) + string(f.OpenOutput) + ' ' + string(f.Create)\n"
         "out := out + ' ' + f.Error + ' ' + string(f.Delete) + ' ' + f.Error\n"
         "var g : CFile := CFile(f)\n"
         "out := out + ' ' + string(g.OpenInput) + string(f.WriteSubStr('open')) + "
         "string(f.Close)\n",
         "False 2020 FalseFalseFalse False 2019 False 2032 FalseTrueTrue", "open"},
        {"a standard stream",
         "var f : CFile := CFile('stdout')\n"
         "out := string(f.Create) + ' ' + f.Error + ' ' + string(f.OpenUpdate) + ' ' + f.Error\n",
         "False 2019 False 2023"},
        {"a copy of no file",
         "var none : CFile\n"
         "var g : CFile := CFile(none)\n"
         "out := string(valid(g))\n",
         "False"},
        {"a delimiter longer than a file keeps",
         "var f : CFile := CFile('DIR/a.txt')\n"
         "f.SetEOLDelim(pad(';', 200))\n"
         "f.OpenOutput\n"
         "f.WriteString('x')\n"
         "f.Close\n",
         "", "x\r\n"},
        {"texts a file-set entry cannot hold",
         "var i : CFileItem := CFileItem('/a/', 'n', '12345678901234567890', '', 1, 1)\n"
         "out := string(valid(i))\n"
         "i := CFileItem('/a/', 'n', '', '7', 1, 1)\n"
         "i.SetCreateSecs('')\n"
         "i.SetCreateSecs('12345678901234567890')\n"
         "i.SetCreateTime('')\n"
         "i.SetModifyDate('')\n"
         "out := out + ' ' + i.GetCreateSecs + ' ' + i.GetModifySecs\n"
         "out := out + ' [' + i.GetCreateTime + i.GetModifyDate + ']'\n",
         "False 0000000000000000000 0000000000000000007 []"},
    };
    RunCases(cases, std::size(cases));
}

// Two folders synchronised: the later of each pair is copied over the other.
TEST_F(FileBindings, FileSetsKeepTheLaterFile) {
    std::filesystem::create_directory(dir / "src");
    std::filesystem::create_directory(dir / "dst");
    WriteText(dir / "src/x.txt", "new text");
    WriteText(dir / "dst/x.txt", "old");
    // Has no partner in dst, so there is no pair in which it could be the later file.
    WriteText(dir / "src/only.txt", "only here");
    // Taken once, so that both stamps below are measured from the same moment and lie exactly one
    // hour apart.
    const auto now = std::filesystem::file_time_type::clock::now();
    // The stamps are set by hand, since files written moments apart could look equally old. This
    // has to follow the writing, which would refresh the times.
    std::filesystem::last_write_time(dir / "dst/x.txt", now - std::chrono::hours(2));
    std::filesystem::last_write_time(dir / "src/x.txt", now - std::chrono::hours(1));
    // Both folders must be listed before Later can match them, and CopyFiles then works on what
    // Later left in a. The source file is one hour old and the other two, so x.txt goes from src
    // to dst.
    ASSERT_TRUE(
        Run(InDir("var a : CFileOps := CFileOps()\n"
                  "var b : CFileOps := CFileOps()\n"
                  "a.GetFileNames('DIR/src', '*.txt', 1, false)\n"
                  "b.GetFileNames('DIR/dst', '*.txt', 1, false)\n"
                  "a.Later(b, false)\n"
                  "a.Dump\n"
                  "out := string(a.CopyFiles)\n")))
        << errorText;
    EXPECT_EQ(Out(), "True");
    EXPECT_EQ(ReadText(dir / "dst/x.txt"), "new text");
    // Checks that the copy was limited to the matched pair and did not carry over everything found
    // in src.
    EXPECT_FALSE(std::filesystem::exists(dir / "dst/only.txt"));
}

// Seconds are kept as text filled up with zeros on the left, so "12" reads back as a long run of
// zeros ending in 12. SetFromDir keeps the directory part alone: "/x/y/z.txt" becomes "/x/y/". An
// entry made without arguments has type 1.
TEST_F(FileBindings, FileSetEntries) {
    const aScriptCase cases[] = {
        {"made with its fields",
         "var i : CFileItem := CFileItem('/a/b/', 'n.txt', '12', '34', 42, 2)\n"
         "out := i.GetFromDir + ' ' + i.GetName + ' ' + i.GetSize + ' ' + i.GetType + ' '\n"
         "out := out + i.GetCreateSecs + ' ' + i.GetModifySecs + ' [' + i.GetToDir + ']'\n",
         "/a/b/ n.txt 42 2 0000000000000000012 0000000000000000034 []"},
        {"set and read back",
         "var i : CFileItem := CFileItem()\n"
         "i.SetFromDir('/x/y/z.txt')\n"
         "i.SetToDir('/t/')\n"
         "i.SetCreateSecs('5')\n"
         "i.SetCreateTime('10:11:12')\n"
         "i.SetCreateDate('2024-02-29')\n"
         "i.SetModifySecs('6')\n"
         "i.SetModifyTime('13:14:15')\n"
         "i.SetModifyDate('2025-01-01')\n"
         "out := i.GetFromDir + ' ' + i.GetToDir + ' ' + i.GetCreateSecs + ' ' + i.GetCreateTime\n"
         "out := out + ' ' + i.GetCreateDate + ' ' + i.GetModifySecs + ' ' + i.GetModifyTime\n"
         "out := out + ' ' + i.GetModifyDate + ' ' + i.GetType + ' ' + i.Ima + ' ' + "
         "string(i.Isa(82))\n",
         "/x/y/ /t/ 0000000000000000005 10:11:12 2024-02-29 0000000000000000006 13:14:15 "
         "2025-01-01 1 82 True"},
    };
    RunCases(cases, std::size(cases));
}

// The remote file's cache goes beside the program that the command line names.
class RemoteFileBindings : public FileBindings {
protected:
    // The scratch directory comes from the base class, so that runs first. The argument instance
    // must then name a program inside it before any remote file is made, or the cache would land
    // elsewhere.
    void SetUp() override {
        FileBindings::SetUp();
        // The program itself is never created; only its folder has to exist, for the cache to go
        // there.
        std::filesystem::create_directory(dir / "bin");
        const std::string program = dir / "bin/tolvane";
        const char* argv[] = {program.c_str()};
        ASSERT_TRUE(CArgs::CreateInstance(1, argv));
        ASSERT_TRUE(comm->OpenComm(new CCommResult(false)));
    }
    void TearDown() override {
        // Built-in modules are shared by every runtime of the process: the load that the
        // global's registration made is given back.
        if (file) {
            // The global is released before the module that describes its class. Tests that never
            // called Register have neither to give back, which is what the check on file tells.
            runtime->ReleaseGlb("REMOTE");
            runtime->releaseModB("CREMOTEFILE");
        }
        // Undone in the reverse order of SetUp: the comm, then the process-wide argument instance,
        // then the base class with its directory.
        comm->CloseComm(new CCommResult(false));
        CArgs::DeleteInstance();
        FileBindings::TearDown();
    }
    // A remote file the host made with its comm, as the script's global remote.
    void Register(uint16_t port, const char* path) {
        const std::string url = "kiv://127.0.0.1:" + std::to_string(port) + "/" + path;
        // The global gets a bare pointer, so this member keeps the object alive for the whole
        // test. It also tells TearDown that a registration may have to be undone.
        file = new CRemoteFile(comm, "ann", url.c_str());
        ASSERT_TRUE(
            runtime->SetGlobal("REMOTE", "CREMOTEFILE", reinterpret_cast<uintptr_t>(file.Ptr())));
    }
    // Adds the declaration that makes the host's global visible to the script, so a body can use
    // remote directly. Register has to come first.
    bool RunWith(const std::string& body) { return Run(InDir(body), "glb remote : CRemoteFile\n"); }

    // Made together with the fixture but opened only in SetUp. Register hands this same comm to
    // the remote file.
    TPtr<CComm> comm = new CComm(TPtr<CAtom>(), "u", "", 0, 100, 8);
    TPtr<CRemoteFile> file;
};

// A script can make the object with a nil comm, but no transfer can start from it: ReceiveFile
// answers False with errRemoteSession, and Exists, Backup and Lock answer False. The type checks
// place it under codes 22 and 85 and not under 83.
TEST_F(RemoteFileBindings, MadeByScriptsWithoutAComm) {
    ASSERT_TRUE(Run(
        InDir("var r : CRemoteFile := CRemoteFile(nil, 'ann', 'kiv://127.0.0.1:1/x')\n"
              "out := r.IAm + ' ' + r.Ima + ' ' + string(r.Isa(22)) + string(r.Isa(85))\n"
              "out := out + string(r.Isa(83)) + ' ' + string(r.IsOpen) + ' '\n"
              "out := out + string(r.ReceiveFile('DIR/got.txt', '')) + ' ' + r.Error\n"
              "out := out + ' ' + string(r.Exists) + string(r.Backup) + string(r.Lock(0, 1))\n")))
        << errorText;
    EXPECT_EQ(Out(), "#type 85 TrueTrueFalse False False " + std::to_string(errRemoteSession) +
                         " FalseFalseFalse");
    // A refused transfer must not leave an empty local file behind.
    EXPECT_FALSE(std::filesystem::exists(dir / "got.txt"));
}

TEST_F(RemoteFileBindings, ATransferToAClosedPortFails) {
    uint16_t port = 0;
    // Opening a listener on the loopback interface gets a port number that is free. Closing it
    // again before the transfer leaves a port where nobody answers.
    const int listener = tltest::ListenOnLoopback(port);
    ASSERT_GE(listener, 0);
    close(listener);
    Register(port, "store/x.txt");
    // The file to send does exist, so the failure of SendFile comes from the connection and not
    // from a missing source.
    WriteText(dir / "up.txt", "up");
    ASSERT_TRUE(RunWith(
        "out := string(remote.ReceiveFile('DIR/got.txt', '')) + ' ' + remote.Error\n"
        "out := out + ' ' + string(remote.SendFile('DIR/up.txt', '')) + ' ' + remote.Error\n"
        "out := out + ' ' + remote.GetTransferCode\n"))
        << errorText;
    const std::string failed = std::to_string(errRemoteSession);
    // Both directions report the same session error. The transfer code stays 0 because no server
    // ever replied with a status.
    EXPECT_EQ(Out(), "False " + failed + " False " + failed + " 0");
    EXPECT_FALSE(std::filesystem::exists(dir / "got.txt"));
}

TEST_F(RemoteFileBindings, FilesAreSentAndReceived) {
    // Answers every request with success. The command is named from the server's side: SF, for
    // which the stub returns the text, belongs to the script's ReceiveFile, and RF to its
    // SendFile.
    KivServer server([](const KivRequest& request) {
        if (request.Command() == "SF") return KivReply{KivAck("200 OK", "remote text", true), true};
        return KivReply{KivAck("200 OK", "", true), true};
    });
    Register(server.Port(), "store/x.txt");
    WriteText(dir / "up.txt", "sent text");
    ASSERT_TRUE(
        RunWith("out := string(remote.ReceiveFile('DIR/got.txt', '')) + ' '\n"
                "out := out + remote.GetTransferCode + ' ' + remote.GetTransferMessage + ' '\n"
                "out := out + string(remote.SendFile('DIR/up.txt', ''))\n"))
        << errorText;
    // The status line of the reply reaches the script in two parts, 200 as the transfer code and
    // OK as the message. The last True is the answer of SendFile.
    EXPECT_EQ(Out(), "True 200 OK True");
    EXPECT_EQ(ReadText(dir / "got.txt"), "remote text");
    // The upload's one message: its request element, a NUL, the file's bytes.
    const std::vector<KivRequest> requests = server.Requests();
    // One request for each transfer, in the order the script made them, so the upload is at index
    // 1. The assertion also keeps the indexing below within the vector.
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[1].Command(), "RF");
    // Everything after the first NUL is the file's content, so the comparison fails both for
    // missing bytes and for anything added at the end.
    EXPECT_EQ(requests[1].body.substr(requests[1].body.find('\0') + 1), "sent text");
}

// The console is the host's: the script reaches it through the global term, on a terminal the
// test types at and reads.
TEST_F(FileBindings, TheConsoleThroughTheHostsGlobal) {
    // The body runs in a child process whose terminal is the pseudo-terminal. A failed expectation
    // there would not reach this process, so the child reports by its exit code: 1 to 4 name the
    // step that failed, 0 means all went well.
    tltest::PtyChild child([&] {
        if (!CConsole::CreateInstance()) return 1;
        const uintptr_t console = reinterpret_cast<uintptr_t>(CConsole::GetInstance());
        if (!runtime->SetGlobal("TERM", "CCONSOLE", console)) return 2;
        // ReadString answers True but leaves the script's variable at "xx", so the line shown is
        // [xx]True, not the typed words. WriteChar(65) adds an "A" and WriteChar(-1) ends the
        // line. ReadChar(true) turns the typed "k" into "K", 75, and a ReadString with a size of 1
        // answers False.
        const bool ran =
            Run("out := string(term.OpenInput) + string(term.OpenOutput)\n"
                "out := out + string(term.OpenAppend) + string(term.OpenUpdate)\n"
                "out := out + string(term.Close) + ' ' + term.Ima + ' ' + string(term.Isa(22))\n"
                "term.WriteString('hello from the script')\n"
                "var line$ := 'xx'\n"
                "var ok? := term.ReadString(line, 200)\n"
                "term.WriteSubStr('[' + line + ']' + string(ok))\n"
                "term.WriteChar(65)\n"
                "term.WriteChar(-1)\n"
                "out := out + ' ' + term.ReadChar(true) + ' ' + string(term.ReadString(line, 1))\n",
                "glb term : CConsole\n");
        if (!ran) {
            // Printed so that the reason appears in the text the parent collects from the terminal
            // and shows when the exit code is wrong.
            std::fprintf(stderr, "%s\n", errorText.c_str());
            return 3;
        }
        // The script's out lives in the child's copy of the runtime, so it has to be compared here
        // and not after the child has finished.
        if (Out() != "TrueTrueTrueTrueTrue 19 True 75 False") return 4;
        // The global refers to the console instance, so it is released while that instance still
        // exists.
        runtime->ReleaseGlb("TERM");
        CConsole::DeleteInstance();
        return 0;
    });
    ASSERT_TRUE(child.Started());
    // Typing starts only when the script's greeting has appeared; by then the terminal has been
    // opened and the script is on its way to the first read.
    ASSERT_TRUE(child.WaitFor("hello from the script\r\n")) << child.Finish() << child.Shown();
    // A carriage return is what the Enter key sends, and it ends the line for ReadString.
    child.Type("typed words\r");
    // Waiting for this line shows that the first read is over, so the "k" typed next goes to
    // ReadChar and does not become part of the line.
    ASSERT_TRUE(child.WaitFor("[xx]TrueA\r\n"));
    child.Type("k");
    // Waits for the child to end and takes its exit code, so any of the numbered failures above
    // shows up here together with what the terminal displayed.
    EXPECT_EQ(child.Finish(), 0) << child.Shown();
}

}  // namespace
