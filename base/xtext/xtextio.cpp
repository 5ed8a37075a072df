// The input and output commands of the template processor: INPUT, INPUTB and INPUTP read a
// file or an "http://" URL into a variable, OUT and OUTA write output lines or a variable, OPEN
// opens a file with its program, EXEC runs a program.
#include <string>
#include <string_view>
#include <vector>

#include "base/comm/httpreader.h"
#include "base/core/args.h"
#include "base/core/block.h"
#include "base/core/file.h"
#include "base/core/paths.h"
#include "base/core/process.h"
#include "base/core/strings.h"
#include "base/core/strlist.h"
#include "base/core/syslog.h"
#include "base/core/var.h"
#include "base/dom/document.h"
#include "base/dom/htmlclean.h"
#include "base/xtext/xtext.h"

namespace {

// What a text holds, by its first characters.
enum class TextKind { Plain, Html, Markup };

// Skips a byte order mark, blanks and control characters, then judges by what follows. The result
// decides whether storeInput keeps a text or parses a document.
TextKind kindOf(const std::string& text) {
    size_t i = text.compare(0, 3, "\xEF\xBB\xBF") == 0 ? 3 : 0;  // a UTF-8 byte order mark
    while (i < text.size() && uint8_t(text[i]) <= 32) ++i;
    // Markup needs "<" and at least five more bytes: "<a/>" alone is plain text, "<ab/>" with a
    // line end is markup. The first test also keeps the subtraction from wrapping below zero.
    if (i >= text.size() || text[i] != '<' || text.size() - i <= 5) return TextKind::Plain;
    // Pages that declare themselves HTML are cleaned like pages that start with the element.
    const std::string_view rest = std::string_view(text).substr(i);
    // string_view::substr shortens a range that runs past the end, so a text of fewer than 14
    // bytes is compared without an error.
    if (EqualNoCase(rest.substr(0, 5), "<html") ||
        EqualNoCase(rest.substr(0, 14), "<!doctype html"))
        return TextKind::Html;
    return TextKind::Markup;
}

bool isURL(const std::string& source) {
    return source.size() > 6 && EqualNoCase(std::string_view(source).substr(0, 7), "HTTP://");
}

TPtr<CStrList> listOf(const std::vector<std::string>& lines) {
    TPtr<CStrList> list(new CStrList);
    for (const std::string& line : lines) list->StrInsert(line.c_str(), atTail);
    return list;
}

// An empty name means standard output too, the same convention that Output follows.
bool isStdout(const std::string& file) { return file.empty() || EqualNoCase(file, "stdout"); }

}  // namespace

// As in the other command families, true means that the word was recognised, even when the
// condition gate kept it from running.
bool CXText::ioCommand(const std::string& word, const std::string& name, const std::string& arg,
                       TPtr<CStrList> out) {
    const bool run = !gated();
    if (word == "INPUT" || word == "INPUTB") {
        if (run) cInput(name, arg, word == "INPUTB");
    } else if (word == "INPUTP") {
        if (run) cInputP(name, arg);
    } else if (word == "OUT" || word == "OUTA") {
        if (run) cOut(name, arg, out, word == "OUTA");
    } else if (word == "OPEN") {
        if (run) cOpen(name, arg);
    } else if (word == "EXEC") {
        if (run) cExec(name, arg);
    } else {
        return false;
    }
    return true;
}

// ---- input ----

void CXText::cInput(const std::string& name, const std::string& arg, bool asBlock) {
    const std::string resolved = resolveName(name.c_str());
    if (resolved.empty()) fail("Invalid variable name in Input command");
    const std::string source = argText(arg.c_str(), false);
    // The block flag matters for files only; the body of an HTTP reply is taken as it comes in
    // both INPUT and INPUTB.
    TPtr<CBlock> block = isURL(source) ? getHTTP(source, TPtr<CVar>()) : getFile(source, asBlock);
    storeInput(resolved, block, "Input");
}

// One variable serves both ways: its text is posted to the URL, then the reply replaces it. It
// must therefore exist beforehand. With a file as the source nothing is posted and the command
// reads like INPUT.
void CXText::cInputP(const std::string& name, const std::string& arg) {
    const std::string resolved = resolveName(name.c_str());
    if (resolved.empty()) fail("Invalid variable name in InputP command");
    TPtr<CVar> posted = vars->Variable(resolved.c_str());
    if (!posted) fail("Undefined variable in InputP command");
    const std::string source = argText(arg.c_str(), false);
    storeInput(resolved, isURL(source) ? getHTTP(source, posted) : getFile(source, false),
               "InputP");
}

// The kind is judged once, on the text as it was read. HTML is cleaned within the block and then
// goes on to the parser like other markup.
void CXText::storeInput(const std::string& name, TPtr<CBlock> block, const char* command) {
    const TextKind kind = kindOf(block->ToString());
    if (kind == TextKind::Html) TPtr<HTMLCleaner>(new HTMLCleaner)->Clean(block);
    const bool debug = CArgs::FArg('Z');
    // Saved after the cleaning, so the copy shows what the parser gets, not what was read.
    if (debug && !block->Empty()) block->Save((name + ".dbg").c_str());
    // Emptied before the parse: when the document fails to load, the variable holds an empty text
    // and not its former value.
    TPtr<CVar> target = vars->Variable(name.c_str(), "");
    // Tested again because the kind was judged before the cleaning, which may change the block.
    // The variable gets a block of its own, so that it still has a value.
    if (block->ToString().empty()) return target->Value(TPtr<CAtom>(new CBlock));
    if (kind == TextKind::Plain) return target->Value(TPtr<CAtom>(block.Ptr()));
    // INPUT and INPUTB both pass "Input" and write this copy; INPUTP does not.
    if (debug && std::string(command) == "Input") block->Save("input.lst");
    TPtr<CDocument> document(new CDocument);
    document->PreserveWhiteSpace(true);
    if (!document->LoadEx(block)) {
        TPtr<CDOMException> error = document->GetError();
        fail("%s: Failed to load document <%s> into the DOM.\nError at line %u", command,
             error ? error->Message().c_str() : "", error ? error->Line() : 0);
    }
    target->Value(TPtr<CAtom>(document.Ptr()));
}

TPtr<CBlock> CXText::getFile(const std::string& name, bool asBlock) {
    // Read anew for each file, from the variable or else the environment, so a template that sets
    // tagsPath changes where its next INPUT looks.
    tagsPath = toString("tagsPath").substr(0, kLine);
    char found[kLine + 1] = {};
    uint32_t error = 0;
    // Along the include path first, then as named (from the current folder or absolute).
    std::string file = FindFileInPath(name.c_str(), tagsPath.c_str(), found, sizeof found)
                           ? std::string(found)
                           : name;
    TPtr<CBlock> block(new CBlock);
    // An empty name is settled here without asking the file system.
    if (file.empty() || !FileExists(file.c_str(), error)) {
        // Templates read optional files this way: a file that is nowhere reads as empty text.
        SysLog::Log('X', "XText: load file <%s> not found along the include path, read as empty",
                    name.c_str());
        return block;
    }
    if (asBlock) {
        // The bytes as they stand; an empty file is an empty text.
        if (!block->Load(file.c_str()) && block->Error() != errEndOfFile)
            fail("Could not load the load file %s", file.c_str());
        return block;
    }
    TPtr<CStrList> lines(new CStrList);
    if (!lines->Load(file.c_str())) fail("Could not load the load file %s", file.c_str());
    // Joined with "\n" between the lines and none behind the last: the lines "a" and "b" give
    // "a\nb", whatever line ends the file had.
    std::string text;
    for (int32_t i = 1; i <= lines->Number(); ++i) {
        if (i > 1) text += '\n';
        text += lines->StrItem(i);
    }
    block->Copy(text.c_str());
    return block;
}

// Posts only when a variable is given and has a value; otherwise the request is a GET. The
// template's HTTPHeaders variable, when defined, supplies the headers, and without it a null
// pointer is passed. A failed request throws, so callers get a block only after success.
TPtr<CBlock> CXText::getHTTP(const std::string& url, TPtr<CVar> posted) {
    std::string body;
    const bool post = posted && posted->Value();
    if (post) body = toString(posted);
    TPtr<CVar> headerVar = vars->Variable("HTTPHeaders");
    const std::string headers = headerVar ? toString(headerVar) : "";
    TPtr<CBlock> block(new CBlock);
    HTTPReader reader;
    if (!reader.Request(url.c_str(), headerVar ? headers.c_str() : nullptr,
                        post ? body.c_str() : nullptr, int32_t(body.size()), block))
        fail(body.empty() ? "HTTP Get request failed for %s" : "HTTP Put request failed for %s",
             url.c_str());
    return block;
}

// ---- output ----

void CXText::cOut(const std::string& name, const std::string& arg, TPtr<CStrList> out,
                  bool append) {
    const std::string resolved = name.empty() ? "" : resolveName(name.c_str());
    const std::string file = argText(arg.c_str(), false);
    // Without a variable name the command writes the output lines made so far. A name whose
    // expressions resolve to nothing ends up here too.
    if (resolved.empty()) {
        dumpOutput(out, file.c_str(), append);
        out->Flush();  // written once: no longer part of the run's output
        return;
    }
    TPtr<CVar> var = vars->Variable(resolved.c_str());
    if (!var) fail("Variable for <%s> not found", resolved.c_str());
    CAtom* value = var->Value().Ptr();
    // The type is tested with Isa before each static_cast, and a variable without a value passes
    // all three tests to reach the last two branches.
    if (value && value->Isa(iStrList)) {
        dumpOutput(TPtr<CStrList>(static_cast<CStrList*>(value)), file.c_str(), append);
    } else if (value && value->Isa(iBlock)) {
        // Split into lines so that a block goes the same way as a line list. splitLines drops
        // trailing empty lines, so these are not written.
        dumpOutput(listOf(splitLines(value->ToString())), file.c_str(), append);
    } else if (value && value->Isa(iDocument)) {
        auto* document = static_cast<CDocument*>(value);
        if (isStdout(file)) {
            // For standard output the document is first serialized into a block and then written
            // as lines; for a file it saves itself.
            TPtr<CBlock> text(new CBlock);
            document->SaveEx(text);
            dumpOutput(listOf(splitLines(text->ToString())), file.c_str(), append);
        } else if (!document->Save(file.c_str())) {
            fail("Could not open %s for output.", file.c_str());
        }
    } else if (isStdout(file)) {
        // A node or a variable without a value: its text, as it stands.
        dumpOutput(listOf(splitLines(toString(var))), file.c_str(), append);
    } else {
        TPtr<CFile> target(new CFile(file.c_str()));
        if (!target->OpenOutput()) fail("Could not open %s for output.", file.c_str());
        const std::string text = toString(var);
        // The length is passed along, so the text is written whole and without the post-processing
        // that dumpOutput applies. The file is closed before the result is tested, so a failed
        // write does not leave it open.
        const bool written = target->WriteBlock(text.data(), uint32_t(text.size()));
        target->Close();
        if (!written) fail("Could not write %s.", file.c_str());
    }
}

// ---- programs ----

void CXText::runProgram(const std::vector<std::string>& arguments, bool wait, const char* command) {
    // The first argument is the program. A start that fails ends the run with the process's error
    // number.
    TPtr<CProcess> process(new CProcess);
    if (!process->Run(arguments, wait))
        fail("Could not start <%s> in %s command (error %u)",
             arguments.empty() ? "" : arguments[0].c_str(), command, process->Error());
    // Only a finished program has an exit code. Without waiting, "error" keeps what it held
    // before.
    if (wait) vars->Variable("error", process->ExitCode());
}

void CXText::cOpen(const std::string& name, const std::string& arg) {
    // The name position carries the wait flag here: the run waits unless it resolves to a false
    // word.
    const bool wait = !isFalse(resolveName(name.c_str()).c_str());
    const std::string file = argText(arg.c_str(), false);
    // Looked up before the file is created, so that a file which no program opens is not left
    // behind as a new one.
    const std::string program = TPtr<CProcess>(new CProcess)->FindExecutableA(file.c_str());
    if (program.empty()) fail("No program opens %s", file.c_str());
    // A missing file is created, so the program is started on one that exists.
    TPtr<CFile> document(new CFile(file.c_str()));
    if (!document->Exists() && !document->Create()) fail("Could not create %s", file.c_str());
    // The file's name is one argument of the program, whatever it holds.
    runProgram({program, file}, wait, "Open");
}

void CXText::cExec(const std::string& name, const std::string& arg) {
    const bool wait = !isFalse(resolveName(name.c_str()).c_str());
    // A blank inside a value does not split it: with dir holding "my files", the line "ls $?dir$$"
    // gives the two arguments "ls" and "my files".
    const std::vector<std::string> arguments = resolveCommandLine(arg.c_str());
    // An argument that resolves to nothing stops here, since runProgram needs a first element to
    // start.
    if (arguments.empty()) fail("No command line in Exec command");
    runProgram(arguments, wait, "Exec");
}
