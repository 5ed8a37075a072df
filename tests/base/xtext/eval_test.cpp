/*
 * Feeds texts to a CEval and compares the value, the error code and, for infix input, the digits
 * printed on standard output. A text takes up to three steps: references written $name^ are
 * replaced from a CVars table, an infix text starting with a question mark is turned into postfix,
 * and the postfix is computed. The two kinds of failure show differently: parse problems print a
 * code and mostly still give a value, while operand and arithmetic problems give no result and set
 * Error(). Most tests run their whole table through one evaluator, so a row also fails if an
 * earlier one leaves state behind.
 */
#include "base/xtext/eval.h"

#include <gtest/gtest.h>

#include <optional>
#include <regex>
#include <string>

#include "base/core/strings.h"
#include "base/core/var.h"

namespace {

constexpr const char* kNone = nullptr;  // the evaluation gives no result

// The quotes keep a result that is empty, or that happens to read (none), apart from no result at
// all, and they make a failed comparison readable.
std::string Shown(const std::optional<std::string>& value) {
    return value ? "\"" + *value + "\"" : std::string("(none)");
}

// The postfix text has one blank between tokens and keeps the quotes of literals, so the
// comparison covers the exact spelling as well as the order.
struct ParseCase {
    const char* infix;
    const char* postfix;
};

// Order in the output shows precedence: in "3 + 4 * 2" the product comes out first, as 4 2 *, and
// the plus last. A leading minus becomes ~ placed after the whole product, so "-2 * 3 + 1" is
// computed as -(2 * 3) + 1. Spellings are normalised on the way: 0x10 becomes 16, 007L becomes 7,
// != becomes <> and a backslash becomes |. An unknown function such as #foo loses its name and
// leaves its argument.
TEST(Eval, ParsesInfixToPostfix) {
    const ParseCase cases[] = {
        {"3 + 4 * 2", "3 4 2 * +"},
        {"'a' ++ 'b'", "'a' 'b' ++"},
        {"!(1 < 2) | 'x' = 'y'", "1 2 < ! 'x' 'y' = |"},
        {"3 > 2 ? 'yes' : 'no'", "3 2 > 'yes' 'no' ?"},
        {"-7 % 3", "7 3 % ~"},
        {"-2 * 3 + 1", "2 3 * ~ 1 +"},
        {"0x10 + 1", "16 1 +"},
        {"007L - 1", "7 1 -"},
        {"#length('abc') > 2", "'abc' #length 2 >"},
        {"'a' 'b'", "'a'"},
        {"'a' 'b' 'c'", "'a' 'c'"},
        {"1.5 + 1", "1 +"},
        {"'a\\'' ++ 'b'", "'a'' 'b' ++"},
        {"\"x y\" != 'z'", "\"x y\" 'z' <>"},
        {"1 <> 2 & 3 >= 4 \\ 5 <= 6", "1 2 <> 3 4 >= & 5 6 <= |"},
        {"#date() ++ #TIME()", "#date #TIME ++"},
        {"#pad('a', '*', 1 + 2)", "'a' '*' 1 2 + #pad"},
        {"#empty()", "#empty"},
        {"#empty('')", "'' #empty"},
        {"#DELETE(#cap('ab'), 0, 1)", "'ab' #cap 0 1 #DELETE"},
        {"#foo('a')", "'a'"},
        {"((1))", "1"},
        {"'open", "'open"},
    };
    TPtr<CEval> eval(new CEval());
    for (const ParseCase& c : cases) {
        SCOPED_TRACE(c.infix);
        EXPECT_EQ(Shown(eval->Parse(c.infix)), Shown(std::string(c.postfix)));
    }
}

// One row for both the infix and the postfix table. The shown field is compared only by the infix
// test; the postfix test captures no output and ignores it.
struct EvalCase {
    const char* text;
    EXPFORM form;
    const char* result;  // kNone: no result
    const char* shown;   // what the parser wrote to the standard output
};

// Text without a leading question mark comes back unchanged. Division drops the fraction, so 7 / 2
// is 3, and -7 % 3 is parsed as 7 3 % ~, giving 1 and then -1. "1.5 + 1" has no result because the
// parser reduces it to "1 +", which leaves the plus one operand short. A negative right operand
// needs parentheses: 3 * (-2) works and 3 * -2 gives nothing. A missing closing parenthesis at the
// end still yields 3 for "(1 + 2", but 32 is printed.
TEST(Eval, EvaluatesInfixTexts) {
    const EvalCase cases[] = {
        {"?3 + 4 * 2", efInfix, "11", ""},
        {"plain text", efInfix, "plain text", ""},
        {"?", efInfix, "", ""},
        {"", efInfix, "", ""},
        {"?'a' 'b'", efInfix, "a", ""},
        {"?'a' 'b' 'c'", efInfix, "?'a' 'b' 'c'", ""},
        {"?(1 + 2", efInfix, "3", "32"},
        {"?a ? 1 : 2", efInfix, "", "29"},
        {"?1 ; 2", efInfix, "30", "30"},
        {"?7 / 2", efInfix, "3", ""},
        {"?-7 % 3", efInfix, "-1", ""},
        {"?0x10 + 1", efInfix, "17", ""},
        {"?3 * -2", efInfix, kNone, ""},
        {"?3 * (-2)", efInfix, "-6", ""},
        {"?#length('abc')", efInfix, "3", ""},
        {"?#length('a', 'b')", efInfix, "34", ""},
        {"?1 + #length('a', 'b')", efInfix, "?1 + #length('a', 'b')", "34"},
        {"?1.5 + 1", efInfix, kNone, ""},
        {"?3 > 2 ? 'yes' : 'no'", efInfix, "yes", ""},
        {"?!(1 < 2) | 'x' = 'X'", efInfix, "TRUE", ""},
        {"?'a' ++ 'b'", efInfix, "a b", ""},
        {"?'a' + 1", efInfix, "a1", ""},
        {"?#cap(#copy('hello', 1, 3))", efInfix, "ELL", ""},
        {"?$", efInfix, "30", ""},
        {"?1 2", efInfix, "", ""},
        {"?1 + (2", efInfix, "?1 + (2", "32"},
        {"?(((((1)))))", efInfix, "1", ""},
    };
    TPtr<CEval> eval(new CEval());
    for (const EvalCase& c : cases) {
        SCOPED_TRACE(c.text);
        // Capturing starts before the call and is ended by GetCapturedStdout in each round,
        // because googletest allows one capture of standard output at a time.
        testing::internal::CaptureStdout();
        const std::optional<std::string> value = eval->Evaluate(c.text, c.form);
        EXPECT_EQ(testing::internal::GetCapturedStdout(), c.shown);
        // The result is tested for null first, since a std::string must not be built from a null
        // pointer.
        EXPECT_EQ(Shown(value), c.result ? Shown(std::string(c.result)) : Shown(std::nullopt));
    }
    // A null text counts as an empty one: the result is present, and comparing an empty optional
    // with this string would fail.
    EXPECT_EQ(eval->Evaluate(nullptr, efPostfix), "");
    EXPECT_EQ(eval->Evaluate("3 4 +", EXPFORM(7)), "7");  // any form but 0 is postfix
}

// The text opens 5000 parentheses and closes none, so a parser that recursed freely would go 5000
// levels down. The test wants 2252 among the printed digits and some value, whose text it leaves
// open.
TEST(Eval, DeepNestingIsRefusedNotCrashed) {
    TPtr<CEval> eval(new CEval());
    const std::string text = "?" + std::string(5000, '(') + "1";
    testing::internal::CaptureStdout();
    const std::optional<std::string> value = eval->Evaluate(text.c_str(), efInfix);
    const std::string shown = testing::internal::GetCapturedStdout();
    EXPECT_NE(shown.find("2252"), std::string::npos);
    EXPECT_TRUE(value);
}

// Operands come first and the operator last. Plus adds two numbers but joins other texts, so 3 'x'
// + is 3x, while ++ joins with a blank between. Ordering compares numbers (2 is below 10), yet
// equality compares text and ignores case: 01 and 1 differ, 'b' and 'B' do not. #EXTRACT and
// #INSERT count fields from 1, with -1 for the last one; #COPY, #DELETE and #POSITION count
// characters from 0. A start past the end of #COPY falls back to the last character, so 'hello' 10
// 3 gives o. #IN ignores case and #POSITION does not.
TEST(Eval, EvaluatesPostfixTexts) {
    const EvalCase cases[] = {
        {"3 4 +", efPostfix, "7", ""},
        {"'a' 'b' +", efPostfix, "ab", ""},
        {"'a' 'b' ++", efPostfix, "a b", ""},
        {"abc def ++", efPostfix, "abc def", ""},
        {"3 'x' +", efPostfix, "3x", ""},
        {"2 10 <", efPostfix, "TRUE", ""},
        {"10 '' >=", efPostfix, "TRUE", ""},
        {"'b' 'B' =", efPostfix, "TRUE", ""},
        {"'b' 'B' <>", efPostfix, "FALSE", ""},
        {"01 1 =", efPostfix, "FALSE", ""},
        {"'x' 1 >", efPostfix, kNone, ""},
        {"3 +", efPostfix, kNone, ""},
        {"true false |", efPostfix, "TRUE", ""},
        {"true false &", efPostfix, "FALSE", ""},
        {"'TRUE' !", efPostfix, kNone, ""},
        {"False !", efPostfix, "TRUE", ""},
        {"TRUE 'a' 'b' ?", efPostfix, "a", ""},
        {"false 'a' 'b' ?", efPostfix, "b", ""},
        {"yes 'a' 'b' ?", efPostfix, kNone, ""},
        {"5 '' -", efPostfix, "5", ""},
        {"5 '' /", efPostfix, kNone, ""},
        {"'' 5 /", efPostfix, "0", ""},
        {"7 -2 /", efPostfix, "-3", ""},
        {"-7 2 %", efPostfix, "-1", ""},
        {"6 7 *", efPostfix, "42", ""},
        {"5 ~", efPostfix, "-5", ""},
        {"'' ~", efPostfix, kNone, ""},
        {"1 2", efPostfix, "1 2", ""},
        {"1 2 + ", efPostfix, "1 2 +", ""},
        {"'='", efPostfix, "=", ""},
        {"'a  b' #length", efPostfix, "3", ""},
        {"'a:b:c' ':' 2 #EXTRACT", efPostfix, "b", ""},
        {"':a:b:c' '' -1 #EXTRACT", efPostfix, "c", ""},
        {"'a:b:c' ':' 0 #EXTRACT", efPostfix, "", ""},
        {"'a:b:c' ':' 9 #EXTRACT", efPostfix, "", ""},
        {"'a,b,c' ',' 2 'x' #INSERT", efPostfix, "a,x,c", ""},
        {"',a,b' '' -1 'x' #INSERT", efPostfix, ",a,x", ""},
        {"'a,b,c' ',' 9 'x' #INSERT", efPostfix, kNone, ""},
        {"'a,b,c' ',' 0 'x' #INSERT", efPostfix, kNone, ""},
        {"'hello' 1 3 #COPY", efPostfix, "ell", ""},
        {"'hello' 10 3 #COPY", efPostfix, "o", ""},
        {"'hello' -4 x #COPY", efPostfix, "", ""},
        {"'' 0 3 #COPY", efPostfix, "", ""},
        {"'hello' 1 3 #DELETE", efPostfix, "ho", ""},
        {"'hello' 3 99 #DELETE", efPostfix, "hel", ""},
        {"'ab' '*' 5 #PAD", efPostfix, "ab***", ""},
        {"'abcdef' '*' 5 #PAD", efPostfix, "abcdef", ""},
        {"'ab' '' 5 #PAD", efPostfix, "ab", ""},
        {"20240305 #DATE1", efPostfix, "March 5, 2024", ""},
        {"20241231 #DATE1", efPostfix, "December 31, 2024", ""},
        {"20240305 #DATE2", efPostfix, "03/05/2024", ""},
        {"20241305 #DATE1", efPostfix, kNone, ""},
        {"2024 #DATE2", efPostfix, kNone, ""},
        {"3 #MONTH", efPostfix, "March", ""},
        {"13 #MONTH", efPostfix, kNone, ""},
        {"':' 'a:b' #AFTER", efPostfix, "b", ""},
        {"'' 'a:b' #AFTER", efPostfix, "a:b", ""},
        {"'x' 'a:b' #BEFORE", efPostfix, "", ""},
        {"':' 'a:b' #BEFORE", efPostfix, "a", ""},
        {"'B' 'abc' #IN", efPostfix, "TRUE", ""},
        {"'' 'abc' #IN", efPostfix, "TRUE", ""},
        {"'B' 'abc' #POSITION", efPostfix, "-1", ""},
        {"'c' 'abc' #POSITION", efPostfix, "2", ""},
        {"'abc' #CAPITAL", efPostfix, "ABC", ""},
        {"'abcd' #LEFT", efPostfix, "4", ""},
        {"' a ' #TRIM", efPostfix, "a", ""},
        {"'' #EMPTY", efPostfix, "TRUE", ""},
        {"x #EMPTY", efPostfix, "FALSE", ""},
        {"#EMPTY", efPostfix, kNone, ""},
        {"##abc", efPostfix, "ABC", ""},
        {"'a' 'b' #GETJSON", efPostfix, kNone, ""},
        {"'a' 'b' #SET", efPostfix, kNone, ""},
        {"#FOO", efPostfix, kNone, ""},
        {"'a' #CAPX", efPostfix, kNone, ""},
        {"'a' 'b' #REGX", efPostfix, kNone, ""},
        {"#LENGTH", efPostfix, kNone, ""},
    };
    TPtr<CEval> eval(new CEval());
    for (const EvalCase& c : cases) {
        SCOPED_TRACE(c.text);
        const std::optional<std::string> value = eval->Evaluate(c.text, c.form);
        EXPECT_EQ(Shown(value), c.result ? Shown(std::string(c.result)) : Shown(std::nullopt));
        // Ties the error to the result in both directions: a row without a value must report the
        // operand error, and a row with one must report 0 even straight after a failed row.
        EXPECT_EQ(eval->Error(), c.result ? 0u : errEvalOperand);
    }
}

// Sums, differences, products and negation wrap at 32 bits: 2147483647 + 1 is -2147483648, and
// 65536 * 65536 is 2 to the power 32, which leaves 0. 0xFFFFFFFF reads as -1, so adding 1 gives 0.
// Division has to be refused in two cases, a zero divisor and -2147483648 by -1, whose quotient
// 2147483648 does not fit. The remainder of that second pair is refused too, since the same
// operation is undefined in C++.
TEST(Eval, ArithmeticIsSigned32BitAndRefusesWhatHasNoValue) {
    struct Case {
        const char* postfix;
        const char* result;
        // Tells a refused calculation from a missing or unsuitable operand, which also gives no
        // result but carries another code.
        uint32_t error;
    };
    const Case cases[] = {
        {"1 0 /", kNone, errEvalArithmetic},
        {"1 0 %", kNone, errEvalArithmetic},
        {"'' 0 /", kNone, errEvalArithmetic},
        {"-2147483648 -1 /", kNone, errEvalArithmetic},
        {"-2147483648 -1 %", kNone, errEvalArithmetic},
        {"-2147483648 1 /", "-2147483648", 0},
        {"2147483647 1 +", "-2147483648", 0},
        {"-2147483648 1 -", "2147483647", 0},
        {"65536 65536 *", "0", 0},
        {"-2147483648 ~", "-2147483648", 0},
        {"0xFFFFFFFF 1 +", "0", 0},
        {"2147483647 -2147483648 >", "TRUE", 0},
    };
    TPtr<CEval> eval(new CEval());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.postfix);
        EXPECT_EQ(Shown(eval->Evaluate(c.postfix, efPostfix)),
                  c.result ? Shown(std::string(c.result)) : Shown(std::nullopt));
        EXPECT_EQ(eval->Error(), c.error);
    }
    // The divisor becomes zero only once 3 - 3 has been computed, so the refusal has to come from
    // the calculation and not from the parser. The good division that follows must set the error
    // back to 0.
    EXPECT_EQ(eval->Evaluate("?7 / (3 - 3)", efInfix), std::nullopt);
    EXPECT_EQ(eval->Error(), errEvalArithmetic);
    EXPECT_EQ(eval->Evaluate("?7 / 3", efInfix), "2");
    EXPECT_EQ(eval->Error(), 0u);
}

TEST(Eval, TodayTimeAndIdentifiers) {
    TPtr<CEval> eval(new CEval());
    char today[sizeName];
    GetDate(today, sizeName);
    // Each pair runs the clock twice: a day may turn in between.
    for (const char* text : {"?#date()", "#DANCE"}) {
        SCOPED_TRACE(text);
        const std::optional<std::string> value =
            eval->Evaluate(text, EXPFORM(text[0] == '?' ? 0 : 1));
        char after[sizeName];
        GetDate(after, sizeName);
        // Has to stop the test here when there is no value, because the next line dereferences the
        // optional.
        ASSERT_TRUE(value);
        EXPECT_TRUE(*value == today || *value == after);
    }
    // Checks the shape of the time only, two digits in each of three groups; the hour pattern
    // would also accept 29.
    EXPECT_TRUE(std::regex_match(*eval->Evaluate("?#time()", efInfix),
                                 std::regex("[0-2][0-9]:[0-5][0-9]:[0-5][0-9]")));
    const std::string id = *eval->Evaluate("?#uuid()", efInfix);
    EXPECT_TRUE(std::regex_match(id, std::regex("[0-9A-F]{32}")));
    // A second call must give another identifier, so a constant of the right shape does not pass.
    EXPECT_NE(id, *eval->Evaluate("?#uuid()", efInfix));
}

TEST(Eval, ResolvesVariables) {
    TPtr<CVars> vars(new CVars());
    // The quotes belong to the value. Replacing $x^ in "?$x^" gives "?'hi'", which the parser then
    // reads as a literal, so the evaluation returns hi without quotes.
    vars->Variable("x", "'hi'");
    vars->Variable("n", "3");
    // A value that is itself a reference: resolving goes on in the replaced text, from $chain^ to
    // $y^ to 'z'.
    vars->Variable("chain", "$y^");
    vars->Variable("y", "'z'");
    vars->Variable("", "empty name");
    TPtr<CEval> eval(new CEval(vars));
    struct Case {
        const char* text;
        const char* resolved;
    };
    // A reference runs from the dollar sign nearest before the caret, so "$5 for" stays as plain
    // text. The first unknown name ends the replacing: in "$x^ and $a^ and $x^" the first
    // reference is replaced, while $a^ and the known one behind it stay as written.
    const Case cases[] = {
        {"?$x^", "?'hi'"},
        {"cost $5 for $x^", "cost $5 for 'hi'"},
        {"$a^ and $x^", "$a^ and $x^"},
        {"$x^ and $a^ and $x^", "'hi' and $a^ and $x^"},
        {"$n^$n^", "33"},
        {"$chain^", "'z'"},
        {"$^", "empty name"},
        {"no reference ^ $", "no reference ^ $"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(eval->Resolve(c.text), c.resolved);
        // An unknown name is no error; the text simply keeps its reference.
        EXPECT_EQ(eval->Error(), 0u);
    }
    EXPECT_EQ(eval->Evaluate("?$x^", efInfix), "hi");
    EXPECT_EQ(eval->Evaluate("?$chain^", efInfix), "z");
    EXPECT_EQ(eval->Evaluate("?$n^ * $n^", efInfix), "9");
    // References are replaced in postfix texts as well: "$n^ 1 +" becomes "3 1 +".
    EXPECT_EQ(eval->Evaluate("$n^ 1 +", efPostfix), "4");
    // The reference is still in the text when it reaches the parser, which gives the same 30 as
    // for a lone dollar sign in the infix table.
    EXPECT_EQ(eval->Evaluate("?$missing^", efInfix), "30");
    // An evaluator with a null variable table leaves references as they are.
    EXPECT_EQ(TPtr<CEval>(new CEval(TPtr<CVars>()))->Resolve("$x^"), "$x^");
}

// Replacing never ends in these rows, so a bound has to stop it. The first two go round in a
// circle. In the last two each replacement adds more references than it removes, $x^ turning into
// two or four, so the text grows as well and would use up memory.
TEST(Eval, SelfReferencesAreBounded) {
    struct Case {
        const char* name;
        const char* x;
        const char* y;
    };
    const Case cases[] = {
        {"itself", "$x^", ""},
        {"through another", "$y^", "a$x^"},
        {"growing", "$x^$x^", ""},
        {"growing wide", "$y^$y^$y^$y^", "$x^$x^$x^$x^"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TPtr<CVars> vars(new CVars());
        vars->Variable("x", c.x);
        vars->Variable("y", c.y);
        TPtr<CEval> eval(new CEval(vars));
        EXPECT_EQ(eval->Evaluate("?$x^ ++ 'end'", efInfix), std::nullopt);
        EXPECT_EQ(eval->Error(), errEvalResolveBound);
        // The returned text is ignored here; only the error says that the bound was reached.
        eval->Resolve("$x^");
        EXPECT_EQ(eval->Error(), errEvalResolveBound);
    }
    // Deep but finite chains are fine.
    TPtr<CVars> vars(new CVars());
    // Builds v0 to v19, each pointing at the next, with v20 holding the text. Resolving $v0^
    // therefore takes 21 replacements, which the bound must allow.
    for (int i = 0; i < 20; ++i) {
        vars->Variable(("v" + std::to_string(i)).c_str(),
                       ("$v" + std::to_string(i + 1) + "^").c_str());
    }
    vars->Variable("v20", "done");
    TPtr<CEval> eval(new CEval(vars));
    EXPECT_EQ(eval->Resolve("$v0^"), "done");
    EXPECT_EQ(eval->Error(), 0u);
}

// A name may contain blanks, a hexadecimal number is handed out in decimal (0x1F as 31), an
// escaped quote loses its backslash, and the longer operator wins, so <= is one token. A function
// name comes out as a quoted name that keeps its trailing blank.
TEST(Eval, TokenizerReadsNamesNumbersQuotesAndOperators) {
    TPtr<CEval> eval(new CEval());
    eval->OpenTokenizer("ab cd+0x1F 'q\\'s'<=#trim ++x\t!=");
    struct Token {
        const char* text;
        CEval::TokenKind kind;
    };
    const Token tokens[] = {
        {"ab cd", CEval::tkName},   {"+", CEval::tkPlus},       {"31", CEval::tkNumber},
        {"'q's'", CEval::tkQuoted}, {"<=", CEval::tkLessEqual}, {"'#trim '", CEval::tkName},
        {"++", CEval::tkJoin},      {"x", CEval::tkName},       {"!=", CEval::tkNotEqual},
        {"", CEval::tkNone},
    };
    for (const Token& t : tokens) {
        SCOPED_TRACE(t.text);
        // GetToken answers true at the end of the text too, with an empty token of kind tkNone.
        // Its false means an error, so a caller finds the end by Kind or AtEnd.
        ASSERT_TRUE(eval->GetToken());
        EXPECT_EQ(eval->Token(), t.text);
        EXPECT_EQ(eval->Kind(), t.kind);
    }
    EXPECT_TRUE(eval->AtEnd());
    EXPECT_TRUE(eval->EndOfText());
    eval->OpenTokenizer("a ; b");
    EXPECT_FALSE(eval->EndOfText());
    ASSERT_TRUE(eval->GetToken());
    // The semicolon belongs to no token: the name before it is read, and the next call fails with
    // the character error.
    EXPECT_FALSE(eval->GetToken());
    EXPECT_EQ(eval->Error(), errEvalCharacter);
    // Parse itself gives no result for a wrong number of arguments, whereas Evaluate turned the
    // same mistake into the printed code 34.
    EXPECT_EQ(eval->Parse("#length(1, 2)"), std::nullopt);
    EXPECT_EQ(eval->Error(), errEvalArguments);
}

// An evaluator whose names have values: every name is worth 5, and the name "no" is refused.
class NamedEval : public CEval {
public:
    bool GetValue(const char* name, std::string& value) override {
        // Works on a copy because Trim changes the characters in place and the name passed in is
        // constant. Trimming matters, as a name token can keep the blank before an operator.
        std::string trimmed = name;
        Trim(trimmed.data(), weBoth);
        // Trim gets only a character pointer and cannot shorten the std::string, so the name is
        // read again up to its terminating NUL before it is compared.
        if (std::string(trimmed.c_str()) == "no") return false;
        value = "5";
        return true;
    }
};

TEST(Eval, ADerivedEvaluatorSuppliesNames) {
    TPtr<CEval> eval(new NamedEval());
    // The name is replaced by 5, so the sum is 6; the call reaches the override although the
    // pointer is to the base class.
    EXPECT_EQ(eval->Evaluate("?x + 1", efInfix), "6");
    testing::internal::CaptureStdout();
    // A refused name prints 40 and still gives a value, an empty one, rather than no result.
    EXPECT_EQ(eval->Evaluate("?no", efInfix), "");
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "40");
}

}  // namespace
