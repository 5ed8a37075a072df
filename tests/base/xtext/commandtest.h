// Helpers of the command tests: a run of a script given as plain lines, in a private current
// folder, over a variables table the test can look into.
#pragma once
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "base/core/args.h"
#include "base/core/block.h"
#include "base/core/strlist.h"
#include "base/core/var.h"
#include "base/xtext/xtext.h"
#include "tests/support/scratch.h"

namespace xtexttest {

// The lines of a list, each followed by a line feed.
inline std::string Joined(TPtr<CStrList> list) {
    std::string text;
    for (int32_t i = 1; i <= list->Number(); ++i) text += list->StrItem(i) + "\n";
    return text;
}

// The output of the lines run inside a run already started, or "failed: " and the failure.
inline std::string RunLines(TPtr<CXText> xtext, const std::string& script) {
    TPtr<CStrList> lines(new CStrList);
    lines->BlockTo(TPtr<CAtom>(new CBlock(script.c_str(), 0)));
    TPtr<CStrList> out(new CStrList);
    try {
        xtext->resolve(lines, out);
    } catch (const XTextFailure& failure) {
        return "failed: " + failure.message;
    }
    return Joined(out);
}

// The script as the text of a template document's element, its markup characters escaped.
inline TPtr<CStrList> TemplateOf(const std::string& script) {
    std::string text;
    for (char c : script) {
        if (c == '<')
            text += "&lt;";
        else if (c == '>')
            text += "&gt;";
        else if (c == '&')
            text += "&amp;";
        else
            text += c;
    }
    TPtr<CStrList> source(new CStrList);
    source->StrInsert(("<t script='/t/run'><run>" + text + "</run></t>").c_str(), atTail);
    return source;
}

struct Outcome {
    bool ok;
    std::string failure;
    std::string output;  // the final output lines
};

class CommandTest : public ::testing::Test {
protected:
    void SetUp() override {
        home_ = std::filesystem::current_path();
        std::filesystem::current_path(dir_.Path());
        vars = new CVars;
    }
    void TearDown() override {
        CArgs::ClrFArg('Z');
        std::filesystem::current_path(home_);
    }

    Outcome Run(const std::string& script) {
        xtext = new CXText(TemplateOf(script), vars);
        const bool ok = xtext->Evaluate("");
        return {ok, xtext->FailureText(), Joined(xtext->GetOutput())};
    }
    std::string Text(const char* name) {
        TPtr<CVar> var = vars->Variable(name);
        return var ? CXText::toString(var) : "(none)";
    }
    std::string Path(const std::string& name) const { return dir_ / name; }

    tltest::ScratchDir dir_;
    std::filesystem::path home_;
    TPtr<CVars> vars;
    TPtr<CXText> xtext;
};

}  // namespace xtexttest
