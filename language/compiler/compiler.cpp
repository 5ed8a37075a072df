#include "language/compiler/compiler.h"

#include <cstdarg>

#include "base/core/strings.h"
#include "base/core/syslog.h"

aCompiler::aCompiler(CZintrel* runtime)
    : sl(runtime), impList(new CImpList), expList(new CStrList) {}

aCompiler::~aCompiler() = default;

bool aCompiler::exportInfo(const char*, anExportInfo&) { return false; }

void aCompiler::error(const char* format, ...) {
    std::string text = format ? format : "";
    if (format && *format) {
        va_list args;
        va_start(args, format);
        text = FormatV(format, args);
        va_end(args);
    }
    std::string line = theLine;
    Trim(line.data(), weBoth);
    text += "\nin line " + std::to_string(lineNo) + ": <" + line.c_str() + ">";
    // Message and line share one text buffer.
    if (text.size() >= sizeString) text.resize(sizeString - 1);
    SysLog::Log('D', "Compile error Compiling %s: %s", header.name.c_str(), text.c_str());
    anExcept failure;
    failure.code = 1;
    failure.message = text;
    throw failure;
}
