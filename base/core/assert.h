// The assertion routine: a failed precondition is a programmer's error and ends the process.
#pragma once

// Writes "Assert:\n<expression>\n<file> at line <line>" to stderr and to the log (level X) when
// one exists, then aborts. Declared with a result so that it can stand in an expression.
[[noreturn]] int tlAssert(const char* expression, const char* file, int line);
[[noreturn]] int tlAssertM(const char* expression, const char* message, const char* file, int line);

#define TL_ASSERT(e) ((e) ? (void)0 : (void)tlAssert(#e, __FILE_NAME__, __LINE__))
// The same with the text the message shows given apart from the tested expression.
#define TL_ASSERT_AS(e, text) ((e) ? (void)0 : (void)tlAssert((text), __FILE_NAME__, __LINE__))
#define TL_ASSERTM(e, m) ((e) ? (void)0 : (void)tlAssertM(#e, (m), __FILE_NAME__, __LINE__))
