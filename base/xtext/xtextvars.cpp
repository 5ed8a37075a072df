// The variable commands of the template processor: SET, SETTXT, SETXML, DEFER, DROP, PUSH, POP,
// MATCH and VARS.
#include <cstdlib>

#include "base/core/args.h"
#include "base/core/block.h"
#include "base/core/strings.h"
#include "base/core/strlist.h"
#include "base/core/var.h"
#include "base/dom/document.h"
#include "base/xtext/xtext.h"

bool CXText::variableCommand(const std::string& word, const std::string& name,
                             const std::string& arg) {
    // A gated command is still recognised: its word returns true, but its arguments are never
    // resolved and nothing changes. False is returned only for a word that is not in this chain.
    const bool run = !gated();
    if (word == "SET") {
        if (run) cSet(name, arg);
    } else if (word == "SETTXT") {
        if (run) cSetTXT(name, arg);
    } else if (word == "SETXML") {
        if (run) cSetXML(name, arg);
    } else if (word == "DEFER") {
        if (run) cDefer(name, arg);
    } else if (word == "DROP") {
        if (run) cDrop(arg);
    } else if (word == "PUSH") {
        if (run) cPush(name, arg);
    } else if (word == "POP") {
        if (run) cPop(name);
    } else if (word == "MATCH") {
        if (run) match(name.c_str(), arg.c_str());
    } else if (word == "VARS") {
        if (run) cVars(arg);
    } else {
        return false;
    }
    return true;
}

// The name "random", in any letter case, is no variable: setting it reseeds the C library's
// generator from the tick count. The null returned then tells the SET commands that there is
// nothing to store.
TPtr<CVar> CXText::setTarget(const std::string& name) {
    if (EqualNoCase(name, "random")) {
        std::srand(GetTicks());
        return TPtr<CVar>();
    }
    return vars->Variable(name.c_str(), "");
}

void CXText::cSet(const std::string& name, const std::string& arg) {
    const std::string resolved = resolveName(name.c_str());
    if (resolved.empty()) fail("Invalid variable name in Set command");
    // The argument is resolved before the target is looked up, so an argument that refers to the
    // same variable is read before this command touches it. It is resolved for "random" too, where
    // the result is dropped.
    TPtr<CVar> value = argValue(arg.c_str());
    TPtr<CVar> target = setTarget(resolved);
    if (!target) return;
    if (!value->Value()) fail("Value corrupt in Set command");
    target->Value(value->Value());
    // The anchor is handed over with each new value: the owner document for a node or a list of
    // nodes, null for a text or a whole document.
    target->Anchor(TPtr<CAtom>(getDoc(value->Value()).Ptr()));
}

void CXText::cSetTXT(const std::string& name, const std::string& arg) {
    const std::string resolved = resolveName(name.c_str());
    if (resolved.empty()) fail("Invalid variable name in Set command");
    TPtr<CVar> value = argValue(arg.c_str());
    TPtr<CVar> target = setTarget(resolved);
    // Stores the value's text form, whatever kind of value the argument produced, so the variable
    // receives no node or list.
    if (target) target->Value(toString(value).c_str());
}

void CXText::cSetXML(const std::string& name, const std::string& arg) {
    const std::string resolved = resolveName(name.c_str());
    if (resolved.empty()) fail("Invalid variable name in Set command");
    TPtr<CVar> value = argValue(arg.c_str());
    TPtr<CVar> target = setTarget(resolved);
    if (!target) return;
    if (!value->Value()) fail("Value corrupt in Set command");
    TPtr<CDocument> document(new CDocument);
    // This has to be set before loading, since it governs whether the parser keeps text that is
    // only white space.
    document->PreserveWhiteSpace(true);
    CAtom* source = value->Value().Ptr();
    bool loaded = false;
    // Text comes either as a block or as a string list, and each has its own load call. Any other
    // kind, such as a document parsed earlier, is refused.
    if (source->Isa(iBlock)) {
        TPtr<CBlock> block(static_cast<CBlock*>(source));
        // A debugging copy of what was parsed, under the debug switch only.
        if (CArgs::FArg('Z')) block->Save("setXML.lst");
        loaded = document->LoadEx(block);
    } else if (source->Isa(iStrList)) {
        loaded = document->LoadEx(TPtr<CStrList>(static_cast<CStrList*>(source)));
    } else {
        fail("Value is not text");
    }
    if (!loaded) fail("Value not valid XML");
    // The target receives the document only here, after a successful load, so text that fails to
    // parse is never stored as a document.
    target->Value(TPtr<CAtom>(document.Ptr()));
}

void CXText::cDefer(const std::string& name, const std::string& arg) {
    const std::string resolved = resolveName(name.c_str());
    if (resolved.empty()) fail("Invalid variable name in AsIs command");
    // The argument goes in as written, unresolved. The value object it became is remembered under
    // the name, for isDeferred to compare with later.
    deferred_[resolved] = vars->Variable(resolved.c_str(), arg.c_str())->Value();
}

bool CXText::isDeferred(const std::string& name, TPtr<CVar> var) const {
    const auto found = deferred_.find(name);
    // Compares identity, not content. Once the variable holds another value object, even one with
    // equal text, it no longer counts as deferred, so the entry need not be erased when the
    // variable is set again.
    return found != deferred_.end() && var->Value() && var->Value().Ptr() == found->second.Ptr();
}

std::string CXText::expandDeferred(const std::string& text) {
    // A deferred text may name itself: the nesting is bounded like any re-processing.
    if (depth_ >= kDeepestResolve) fail("Expansion nested deeper than %d levels", kDeepestResolve);
    // Counted only after the limit test, so a refused expansion leaves the depth as it was.
    ++depth_;
    std::string result;
    try {
        expandText(text, result, false);
    } catch (...) {
        // The level is given back on failure too; otherwise each failed expansion would use up one
        // level of the limit for good.
        --depth_;
        throw;
    }
    --depth_;
    return result;
}

void CXText::cDrop(const std::string& arg) {
    const std::string resolved = resolveName(arg.c_str());
    // Only an empty name is an error. A name that no variable has is passed over silently.
    if (resolved.empty()) fail("Invalid variable name in Drop command");
    // The lookup makes the variable its bucket's current item, which Remove takes.
    if (vars->Variable(resolved.c_str())) vars->Remove(atAfter, true);
}

void CXText::cPush(const std::string& name, const std::string& arg) {
    const std::string resolved = resolveName(name.c_str());
    // Looked up without a default, unlike in SET: the variable must already exist. An empty name
    // skips the lookup and ends in the same error.
    TPtr<CVar> var = resolved.empty() ? TPtr<CVar>() : vars->Variable(resolved.c_str());
    if (!var) fail("Invalid variable name in Push command");
    TPtr<CVar> value = argValue(arg.c_str());
    // Checked before the push, so a bad value leaves the variable's stack untouched.
    if (!value->Value()) fail("Value corrupt in Push command");
    // Every variable keeps a stack of its own, so any variable can be pushed.
    var->Push();
    // Overwrites the current value only after Push; in the reverse order the new value would be
    // saved in place of the old one.
    var->Value(value->Value());
    var->Anchor(TPtr<CAtom>(getDoc(value->Value()).Ptr()));
}

void CXText::cPop(const std::string& name) {
    const std::string resolved = resolveName(name.c_str());
    TPtr<CVar> var = resolved.empty() ? TPtr<CVar>() : vars->Variable(resolved.c_str());
    if (!var) fail("Invalid variable name in Pop command");
    bool popped = false;
    try {
        popped = var->Pop();
    } catch (const char* message) {
        // Pop may throw a plain string, which is turned into the processor's own error here. It
        // goes through "%s" so that a percent sign in it is not read as a format.
        fail("%s", message);
    }
    if (!popped) fail("Nothing to pop in Pop command");
}

void CXText::cVars(const std::string& arg) {
    dumpVars(vars, true, argText(arg.c_str(), true).c_str());
}
