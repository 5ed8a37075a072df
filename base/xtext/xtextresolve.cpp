// Variables and inline resolution of the template processor.

#include <algorithm>
#include <cctype>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "base/core/args.h"
#include "base/core/block.h"
#include "base/core/console.h"
#include "base/core/process.h"
#include "base/core/regx.h"
#include "base/core/strings.h"
#include "base/core/strlist.h"
#include "base/core/syslog.h"
#include "base/core/var.h"
#include "base/dom/document.h"
#include "base/dom/nodelist.h"
#include "base/dom/xpath.h"
#include "base/xtext/ppvar.h"
#include "base/xtext/xtext.h"
#include "platform/os/syscalls.h"

namespace {

// A text being resolved, with a mark on every character that a value put there: marked
// characters are data, so no marker inside them opens or closes an expression.
struct MarkedText {
    // text and data have the same length at all times, one mark for each character; replace
    // changes both together.
    std::string text;
    std::vector<bool> data;

    explicit MarkedText(const std::string& own) : text(own), data(own.size(), false) {}
    // Both characters must belong to the template: a dollar from a value next to a dollar of the
    // template makes no marker.
    bool ownPair(size_t i, char a, char b) const {
        return i + 1 < text.size() && text[i] == a && text[i + 1] == b && !data[i] && !data[i + 1];
    }
    // The first closer of the template's own text at position 0 or beyond.
    size_t closer(size_t from = 0) const {
        for (size_t i = from; i + 1 < text.size(); ++i)
            if (ownPair(i, '$', '$')) return i;
        return std::string::npos;
    }
    // The first complete expression: opener and closer positions.
    bool find(size_t& open, size_t& close) const {
        close = closer();
        if (close == std::string::npos || close < 2) return false;
        // Searching backwards from the first closer finds the innermost expression. In $?a$?b$$$$
        // the closer is at 6 and the opener at 3, so b is resolved first; if its value is 1, the
        // text becomes $?a1$$ and a1 is looked up next.
        for (size_t i = close - 1; i-- > 0;) {
            if (ownPair(i, '$', '?') || ownPair(i, '$', '!')) {
                open = i;
                return true;
            }
        }
        return false;
    }
    // Starts one character behind the dollar, so the ? or ! stays in front and resolveExp can read
    // the kind from it.
    std::string expression(size_t open, size_t close) const {
        return text.substr(open + 1, close - open - 1);
    }
    void replace(size_t open, size_t close, const std::string& value) {
        text.replace(open, close + 2 - open, value);
        // close + 2 covers both dollars of the closer. The new characters are marked as data, so a
        // value containing $?x$$ is not resolved again in this text.
        data.erase(data.begin() + long(open), data.begin() + long(close) + 2);
        data.insert(data.begin() + long(open), value.size(), true);
    }
};

TPtr<CVar> textVar(const std::string& text) { return TPtr<CVar>(new CPPVar("", text.c_str())); }

// Holds an empty block and not a null value, so callers can test and convert the result like any
// other text.
TPtr<CVar> emptyVar() { return TPtr<CVar>(new CPPVar("", TPtr<CAtom>(new CBlock))); }

std::string environment(const std::string& name) {
    const char* value = os::sys.getenv(name.c_str());
    return value ? std::string(value).substr(0, CXText::kLine) : std::string();
}

std::string savedMarkup(CNode* node) {
    TPtr<CBlock> block(new CBlock);
    if (node->Isa(iDocument))
        static_cast<CDocument*>(node)->SaveEx(block);
    else
        node->SaveEx(block);
    return block->ToString();
}

// Node value of text and attribute nodes; markup of documents and elements.
bool nodeText(CNode* node, std::string& text) {
    if (node->Isa(iText) || node->Isa(iAttr)) {
        text = node->NodeValue().value_or("");
        return true;
    }
    // An element or a document gives its saved markup; any other kind of node returns false and
    // leaves text alone.
    if (node->Isa(iDocument) || node->Isa(iElement)) {
        text = savedMarkup(node);
        return true;
    }
    return false;
}

// Trimmed, and every run of '0' made one '0': the form the false words are tested in.
std::string switchForm(const std::string& text) {
    std::string form;
    for (char c : Trimmed(text))
        if (c != '0' || form.empty() || form.back() != '0') form += c;
    return form;
}

// A value's lines joined by line feeds: the line end behind the last line (a line list has one)
// goes, so that the text behind the value continues that line.
std::string valueLines(const std::string& value) {
    const std::vector<std::string> lines = CXText::splitLines(value);
    std::string joined;
    for (size_t i = 0; i < lines.size(); ++i) joined += (i > 0 ? "\n" : "") + lines[i];
    return joined;
}

// isSecretName looks for these anywhere in a name and in any case, so dbPassword matches. A new
// word here also widens what dumpVars hides.
const char* const kSecretWords[] = {"password",   "passwd", "pwd",     "secret", "token",
                                    "credential", "apikey", "api_key", "private"};

}  // namespace

// CR LF and LF CR each count as one line end, while two equal characters are two ends. Empty lines
// inside the text are kept and those at its end are dropped, so an empty text gives no lines at
// all.
std::vector<std::string> CXText::splitLines(const std::string& text) {
    std::vector<std::string> out;
    std::string line;
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '\n' || c == '\r') {
            const char pair = c == '\n' ? '\r' : '\n';
            // Skips the second half of a two-character line end, which would otherwise add an
            // empty line.
            if (i + 1 < text.size() && text[i + 1] == pair) ++i;
            out.push_back(line);
            line.clear();
        } else {
            line += c;
        }
    }
    out.push_back(line);
    while (!out.empty() && out.back().empty()) out.pop_back();
    return out;
}

std::string XTextFormat(const char* format, ...) {
    va_list args;
    va_start(args, format);
    std::string text = FormatV(format, args);
    va_end(args);
    return text;
}

// Never returns: callers rely on the throw, and some end with this call where a result would be
// due. The public entry points such as Output catch XTextFailure and turn it into failure_ and a
// log entry.
void CXText::fail(const char* format, ...) {
    va_list args;
    va_start(args, format);
    std::string message = FormatV(format, args);
    va_end(args);
    throw XTextFailure{message.substr(0, kLine)};
}

bool CXText::isSecretName(const char* name) {
    if (!name) return false;
    for (const char* word : kSecretWords)
        if (FindNoCase(name, word) != std::string::npos) return true;
    return false;
}

// False means that there is no text to be had: no variable, no value, an empty block or an
// unsupported type. text is then empty. A line list without lines returns true with empty text.
bool CXText::toString(TPtr<CVar> var, std::string& text) {
    text.clear();
    if (!var || !var->Value()) return false;
    CAtom* value = var->Value().Ptr();
    if (value->Isa(iBlock)) {
        if (static_cast<CBlock*>(value)->Empty()) return false;
        text = value->ToString();
        return true;
    }
    if (value->Isa(iStrList)) {
        auto* list = static_cast<CStrList*>(value);
        // Each line gets a line end, the last one too; valueLines takes that one off again where a
        // value is put into a line.
        for (int32_t i = 1; i <= list->Number(); ++i) text += list->StrItem(i) + "\r\n";
        return true;
    }
    if (value->Isa(iNodeList)) {
        auto* list = static_cast<CNodeList*>(value);
        for (uint32_t i = 0; i < list->Length(); ++i) {
            TPtr<CNode> node = list->Item(i);
            // A list joins the node values, unlike a single element, for which nodeText gives the
            // markup.
            if (node->Isa(iText) || node->Isa(iAttr) || node->Isa(iElement))
                text += node->NodeValue().value_or("");
        }
        return true;
    }
    if (value->Isa(iNode)) return nodeText(static_cast<CNode*>(value), text);
    return false;
}

std::string CXText::toString(TPtr<CVar> var) {
    std::string text;
    toString(var, text);
    return text;
}

// A variable hides the environment entry of the same name, even when its own text is empty.
std::string CXText::toString(const char* name) {
    TPtr<CVar> var = vars->Variable(name);
    if (var) return toString(var);
    return environment(name);
}

// The first character of the text is its delimiter, so each record can bring its own. In
// ,red,green field 1 is red, field 2 is green and field 3 is empty; n of 0 or less gives the whole
// text, delimiter included.
std::string CXText::getField(const std::string& text, int32_t n) {
    if (n <= 0 || text.empty()) return text;
    const char delimiter = text[0];
    size_t start = 1;
    for (int32_t field = 1;; ++field) {
        const size_t end = text.find(delimiter, start);
        if (field == n) return text.substr(start, end == std::string::npos ? end : end - start);
        if (end == std::string::npos) return "";
        start = end + 1;
    }
}

// Replaces the variable's value in place, so it must be given a variable of its own, as
// resolvePath makes one for each result. n counts from 1 and picks a field of a text, a line of a
// list or a node of a node list; 0 or less changes nothing.
void CXText::getPart(TPtr<CVar> var, int32_t n) {
    if (n <= 0 || !var || !var->Value()) return;
    CAtom* value = var->Value().Ptr();
    if (value->Isa(iBlock)) {
        var->Value(getField(value->ToString(), n).c_str());
    } else if (value->Isa(iStrList)) {
        var->Value(static_cast<CStrList*>(value)->StrItem(n).c_str());
    } else if (value->Isa(iNodeList)) {
        auto* list = static_cast<CNodeList*>(value);
        // Item counts from 0, hence n - 1. Beyond the end the variable is left with a null value.
        TPtr<CNode> node = uint32_t(n) <= list->Length() ? list->Item(uint32_t(n - 1)) : nullptr;
        var->Value(TPtr<CAtom>(node.Ptr()));
    }
}

// The names random and uniqueID come before everything else, so variables with these names are not
// reached here. Then the variables are searched, and last the environment. An unknown name gives
// empty text and is no failure.
TPtr<CVar> CXText::resolveVariable(const std::string& name, int32_t n, bool wantText,
                                   bool keepLines) {
    if (name.empty()) fail("Name required to identify variable");
    if (EqualNoCase(name.c_str(), "random")) return textVar(std::to_string(std::rand() & 0x7fff));
    if (EqualNoCase(name.c_str(), "uniqueID")) {
        char id[64];
        GetID(id, sizeof id);
        return textVar(id);
    }
    TPtr<CVar> var = vars->Variable(name.c_str());
    if (!var) {
        // Environment values may hold anything the user keeps there: never logged.
        const char* value = os::sys.getenv(name.c_str());
        if (!value) return emptyVar();
        // Remembered whatever its name is, so that dumpVars also hides variables into which such a
        // value was copied.
        remember(value);
        return textVar(std::string(value).substr(0, kLine));
    }
    if (isSecretName(name.c_str())) remember(toString(var));
    // Objects pass as they are; a line list only where keepLines asks and no subscript picks
    // from its text.
    const bool passed = var->Itsa(iStrList) ? keepLines && n == 0 : !var->Itsa(iBlock);
    if (!wantText && passed && var->Value()) return TPtr<CVar>(new CPPVar(var));
    std::string text;
    if (!toString(var, text)) return emptyVar();
    // Expansion comes before getField, so the subscript counts the fields of the expanded text.
    if (isDeferred(name, var)) text = expandDeferred(text);
    return textVar(getField(text, n));
}

// The first character is the kind: ? looks up a variable and ! evaluates an XPath from the context
// node. A subscript in braces is split off first, so ?colors{2} becomes the name colors with n 2.
TPtr<CVar> CXText::resolveExp(const std::string& expression, bool wantText, bool keepLines) {
    if (expression.empty()) return emptyVar();
    const char kind = expression[0];
    std::string body = expression.substr(1);
    int32_t n = 0;
    const size_t brace = body.find('{');
    // A brace at the very start does not count as a subscript, since no name would be left in
    // front of it.
    if (brace != std::string::npos && brace > 0) {
        const size_t close = body.find('}', brace);
        if (close == std::string::npos) fail("Subscript badly formed");
        n = StrToShort(body.substr(brace + 1, close - brace - 1).c_str());
        body.resize(brace);
    }
    if (kind == '!') {
        // With wantText the path has already become text, so the subscript picks a field of it;
        // without, it picks a node from the list.
        TPtr<CVar> result = resolvePath(body, wantText);
        getPart(result, n);
        return result;
    }
    if (kind == '?') return resolveVariable(body, n, wantText, keepLines);
    fail("Unknown expression type");
}

// Boolean, number and string results become text. A node set stays an object, unless wantText asks
// for the text of its first node.
TPtr<CVar> CXText::resolvePath(const std::string& path, bool wantText) {
    if (path.empty()) fail("XPath search expression empty");
    TPtr<CVar> context = vars->Variable("contextNode");
    if (!context) fail("Node variable missing");
    if (context->Itsa(iNodeList)) {
        auto* list = static_cast<CNodeList*>(context->Value().Ptr());
        // Evaluation needs one node, so a list in contextNode is replaced by its first node. An
        // empty list stays as it is and fails in the check below.
        if (list->Length() > 0) context->Value(TPtr<CAtom>(list->Item(0).Ptr()));
    }
    if (!context->Itsa(iNode)) fail("Node variable must be node or nodeset");
    TPtr<CNode> node(static_cast<CNode*>(context->Value().Ptr()));
    TPtr<CXPath> xpath(new CXPath(vars));
    TPtr<CXPathItem> item = xpath->Evaluate(node, path.c_str());
    if (xpath->Error())
        fail("XPath error %u encountered in expression <%s>", xpath->Error(),
             path.substr(0, 512).c_str());
    if (!item) return emptyVar();
    switch (item->Type()) {
        case 1: return textVar(item->Boolean() ? "true" : "false");
        case 2: {
            // The fixed form has six decimals: 2.500000 becomes 2.5 and 100.000000 becomes 100.
            // The decimal point stops the removal, so the zeros of 100 itself are kept.
            std::string number = XTextFormat("%f", item->Number());
            while (number.size() > 1 && number.back() == '0') number.pop_back();
            if (number.size() > 1 && number.back() == '.') number.pop_back();
            return textVar(number);
        }
        case 3: return textVar(item->String());
        default: break;
    }
    TPtr<CNodeList> nodes = item->NodeSet();
    // nodes may be null here; the variable then has no value, which isTrue reads as false.
    if (!wantText) return TPtr<CVar>(new CPPVar("", TPtr<CAtom>(nodes.Ptr())));
    if (!nodes || nodes->Length() == 0) return emptyVar();
    std::string text;
    nodeText(nodes->Item(0).Ptr(), text);
    return textVar(text);
}

// Expressions are replaced from the inside out until none is left. An argument that is one
// expression and nothing else can come back as an object, such as a node list; wantText forces
// text.
TPtr<CVar> CXText::resolveArg(const char* arg, bool wantText, bool keepLines) {
    if (!arg || !*arg) return emptyVar();
    MarkedText work(arg);
    TPtr<CVar> v;
    size_t open = 0, close = 0;
    while (work.find(open, close)) {
        v = resolveExp(work.expression(open, close), false, keepLines);
        // Checked on the current text, so in a nested expression the outer one can still count as
        // alone after the inner one has been replaced.
        const bool alone = open == 0 && close + 2 == work.text.size();
        if (alone && !wantText) return v;
        work.replace(open, close, toString(v));
        const size_t more = work.closer();
        // A closer at position 0 can have no opener before it, so only one further on is worth
        // another round.
        if (more != std::string::npos && more > 0) continue;
        // A line list among other text is text, as it is without keepLines.
        if (v->Itsa(iBlock) || v->Itsa(iStrList) || !v->Value() || wantText)
            return textVar(work.text);
        return v;
    }
    return textVar(work.text);
}

void CXText::remember(const std::string& secret) {
    // An empty string is found in every text, so remembering it would make holdsSecret true for
    // everything.
    if (secret.empty()) return;
    if (std::find(secrets_.begin(), secrets_.end(), secret) == secrets_.end())
        secrets_.push_back(secret);
}

bool CXText::holdsSecret(const std::string& text) const {
    for (const std::string& secret : secrets_)
        if (text.find(secret) != std::string::npos) return true;
    return false;
}

// The marks go to the splitter along with the text, so it can tell characters that came from a
// value from those the template wrote.
std::vector<std::string> CXText::resolveCommandLine(const char* arg) {
    MarkedText work(arg ? arg : "");
    size_t open = 0, close = 0;
    while (work.find(open, close))
        work.replace(open, close, toString(resolveExp(work.expression(open, close), true)));
    return CProcess::SplitCommandLine(work.text, work.data);
}

// The result tells whether at least one expression was replaced, not whether the text changed.
// Objects that are not text fail here, as they have no place inside a line.
bool CXText::expandText(const std::string& text, std::string& result, bool asLines) {
    MarkedText work(text);
    size_t open = 0, close = 0;
    bool any = false;
    while (work.find(open, close)) {
        TPtr<CVar> v = resolveExp(work.expression(open, close), true);
        if (v->Value() && !v->Itsa(iBlock)) fail("String expected");
        work.replace(open, close, asLines ? valueLines(toString(v)) : toString(v));
        any = true;
    }
    result = work.text;
    return any;
}

bool CXText::expandLine(const std::string& line, std::vector<std::string>& produced) {
    std::string text;
    // False means that the line holds no complete expression; produced is then not touched.
    if (!expandText(line, text, true)) return false;
    produced = splitLines(text);
    // splitLines gives nothing for an empty text, but a line whose expressions are all empty must
    // still produce one empty line.
    if (produced.empty()) produced.push_back("");
    return true;
}

// A null result means that there was nothing to expand, which differs from an empty list. With
// reprocess the produced lines run through resolve again, so commands that came out of values are
// carried out.
TPtr<CStrList> CXText::resolveString(const char* line, bool reprocess) {
    if (!line || !*line) return TPtr<CStrList>();
    std::vector<std::string> split;
    if (!expandLine(line, split)) return TPtr<CStrList>();
    TPtr<CStrList> produced(new CStrList);
    for (const std::string& each : split) produced->StrInsert(each.c_str(), atTail);
    if (!reprocess) return produced;
    // Stops a value that keeps producing itself before it uses up the stack.
    if (depth_ >= kDeepestResolve) fail("Expansion nested deeper than %d levels", kDeepestResolve);
    TPtr<CStrList> out(new CStrList);
    ++depth_;
    try {
        resolve(produced, out);
    } catch (...) {
        // The count must go back on a failure too, or later calls on this object would reach the
        // limit too early.
        --depth_;
        throw;
    }
    --depth_;
    return out;
}

// Compares the text exactly as given, apart from the case of the words; isTrue trims it and
// shortens runs of zeros first.
bool CXText::isFalse(const char* text) {
    return !text || !*text || strcmp(text, "0") == 0 || EqualNoCase(text, "no") ||
           EqualNoCase(text, "off") || EqualNoCase(text, "false");
}

bool CXText::isTrue(const char* arg) {
    // keepLines lets a line list arrive as a list, so that its lines can be counted below.
    TPtr<CVar> v = resolveArg(arg, false, true);
    if (!v || !v->Value()) return false;
    CAtom* value = v->Value().Ptr();
    if (value->Isa(iBlock)) return !isFalse(switchForm(value->ToString()).c_str());
    if (value->Isa(iStrList)) {
        auto* list = static_cast<CStrList*>(value);
        if (list->Number() == 0) return false;
        // Two lines or more are true whatever they say; a single line is judged by its text, like
        // a plain value.
        if (list->Number() >= 2) return true;
        return !isFalse(switchForm(list->StrItem(1).substr(0, kLine)).c_str());
    }
    if (value->Isa(iNode)) return true;
    if (value->Isa(iNodeList)) return static_cast<CNodeList*>(value)->Length() > 0;
    return false;
}

bool CXText::match(const char* subject, const char* pattern) {
    const std::string text = toString(resolveArg(subject, true));
    const std::string regex = toString(resolveArg(pattern, true)).substr(0, kLine);
    int32_t count = 0;
    TPtr<CRegX> regx;
    // An empty pattern never matches: regx stays null and count 0, so the loop that uses regx is
    // not entered.
    if (!regex.empty()) {
        regx = new CRegX(regex.c_str(), 0);
        if (regx->Match(text.c_str(), 0)) count = regx->Number();
    }
    // Set on a failed match too. regX variables from an earlier, longer match are not removed, so
    // regXCount tells how many of them are current.
    vars->Variable("regXCount", count);
    for (int32_t i = 0; i < count; ++i) {
        const std::string name = "regX" + std::to_string(i);
        vars->Variable(name.c_str(),
                       regx->SubString(i, text.c_str()).value_or("").substr(0, kLine).c_str());
    }
    return count > 0;
}

// Without braces the columns pair with delimited fields; with a brace in the list each column must
// give its width, and the data is cut by position.
void CXText::toVars(const char* columnList, const char* data) {
    const std::string columns = Trimmed(columnList ? columnList : "");
    if (columns.empty()) return;
    std::string line = data ? data : "";
    if (columns.find('{', 1) == std::string::npos) {
        // Data that starts with a letter or digit lacks its leading delimiter and gets that of the
        // columns: for ,a,b the data 1,2 becomes ,1,2 and sets a to 1 and b to 2. Data that starts
        // with another character uses that as its delimiter.
        if (!line.empty() && isalnum(uint8_t(line[0])) && line[0] != columns[0])
            line.insert(line.begin(), columns[0]);
        const int32_t fields =
            line.empty() ? 0 : int32_t(std::count(line.begin(), line.end(), line[0]));
        for (int32_t i = 1; i <= fields; ++i) {
            const std::string name = Trimmed(getField(columns, i));
            // Data fields beyond the last column find an empty name and are left out.
            if (!name.empty())
                vars->Variable(name.c_str(), getField(line, i).substr(0, kLine).c_str());
        }
        return;
    }
    const int32_t fields = int32_t(std::count(columns.begin(), columns.end(), columns[0]));
    // For ,id{3},name{5} and the data 007Alice, id takes 007 at offset 0 and name takes Alice at
    // offset 3.
    size_t offset = 0;
    for (int32_t i = 1; i <= fields; ++i) {
        const std::string field = getField(columns, i);
        const size_t brace = field.find('{');
        if (brace == std::string::npos)
            fail("Size expression required 'name{size}'in field %d of columns variable <%s>", i,
                 columnList);
        const int32_t width = StrToLong(field.c_str() + brace + 1);
        // The data must hold each field in full. A short line fails here, with the variables of
        // the earlier fields already set.
        if (width < 1 || width > int32_t(kLine) || line.size() < offset + size_t(width))
            fail("Specified field size in field %d of columns variable <%s> out of range", i,
                 columnList);
        const std::string name = Trimmed(field.substr(0, brace));
        // A column without a name sets nothing but still moves the offset, so it can skip
        // characters.
        if (!name.empty()) vars->Variable(name.c_str(), line.substr(offset, size_t(width)).c_str());
        offset += size_t(width);
    }
}

// Writes only with the Z option or when forced.
void CXText::dumpVars(TPtr<CVars> table, bool force, const char* title) {
    if (!table || (!force && !CArgs::FArg('Z'))) return;
    const std::string heading = title && *title && strlen(title) <= kLine ? title : "***Vars Dump:";
    writeLine(heading);
    TPtr<CStrList> listing(new CStrList);
    for (int16_t b = 0; b < table->Size(); ++b) {
        TPtr<CList> bucket = table->GetList(b);
        for (CItem* item = bucket ? bucket->HeadRaw() : nullptr; item; item = item->NextRaw()) {
            TPtr<CVar> var(static_cast<CVar*>(item));
            if (!var->Value()) continue;
            const char* name = var->GetName() ? var->GetName() : "";
            std::string text = toString(var);
            if (text.size() > 72) text.resize(71);
            CAtom* value = var->Value().Ptr();
            std::string shown;
            // The name is checked first, then the text, since a remembered value may sit in a
            // variable with a harmless name. This test must stay ahead of the type cases, which
            // all print.
            if (isSecretName(name) || holdsSecret(text))
                shown = "(hidden)";
            else if (value->Isa(iBlock) || value->Isa(iStrList))
                shown = text.empty() ? "variable empty" : "\"" + text + "\"";
            else if (value->Isa(iNodeList))
                shown = XTextFormat("nodeList(%u): %s", static_cast<CNodeList*>(value)->Length(),
                                    text.c_str());
            else if (value->Isa(iText) || value->Isa(iAttr))
                shown = "\"" + text + "\"";
            else if (value->Isa(iElement))
                shown = "Element: " + text;
            else if (value->Isa(iDocument))
                shown = "Document: " + text;
            else
                shown = value->IAm() + " type";
            const std::string entry =
                ("   var " + std::string(name) + " = " + shown).substr(0, 128);
            // The table is walked bucket by bucket, so sorting on insertion gives the listing a
            // readable order.
            listing->StrInsert(entry.c_str(), atSorted);
        }
    }
    for (int32_t i = 1; i <= listing->Number(); ++i) writeLine(listing->StrItem(i));
}
