// The path object: construction and the parse entry points.
#include "window/topics/tpath.h"

#include <string_view>
#include <utility>

#include "window/topics/tpathparse.h"

CTPath::CTPath(TPtr<CBook> book)
    : book_(std::move(book)), contextStack_(new CTPathStack), valueStack_(new CTPathStack) {
    SetTypeCode(kType);
}

CTPath::~CTPath() = default;

std::string CTPath::Parse(const char* path) {
    // The result can be ignored here: after a syntax error fields_ already ends with the error
    // field, so the postfix text carries the code.
    parse(path);
    return TPathPostfix(fields_);
}

bool CTPath::parse(const char* path) {
    fields_.clear();
    if (!path || !*path) return true;
    SetError(0);
    try {
        // Only uint32_t codes are caught below; any other exception, such as std::bad_alloc,
        // leaves this method with the error code still 0.
        TPathParser().Parse(path, fields_);
    } catch (uint32_t error) {
        SetError(error);
        fields_.push_back(TPathField{TP_ERROR, "ERR=" + std::to_string(error) + ">"});
        return false;
    }
    return true;
}
