// CValidate: the keystroke validator an edit field may carry. It collects the characters typed
// since BeginValidate and gives them back through an optional printf-style format.
//
// The format comes from scripts, so it is never handed to printf: it is read here, and a format
// that is not exactly one string conversion (with "%%" where a percent sign is meant, an
// optional "-", and a width and precision of at most 1023) leaves the collected text unchanged.
// GUI thread.
#pragma once
#include <cstdint>
#include <string>

#include "base/core/atom.h"
#include "window/system/typecodes.h"

class CWindow;

class CValidate : public CAtom {
    TL_TYPE(Validate, CAtom)
public:
    // Keeps a copy of a non-empty format; null or empty means none.
    explicit CValidate(const char* format);

    virtual void SetEditWindow(CWindow* window) { editWindow_ = window; }
    CWindow* EditWindow() const { return editWindow_; }
    // Starts the collection afresh.
    virtual void BeginValidate() { data_.clear(); }
    // Collects the character; false only for one beyond the 1022 that are kept.
    virtual bool IsValid(char c);
    // Writes the value into size bytes of the buffer, zero-filled first: empty when nothing was
    // collected, else the collected text through the format, cut to size - 1 characters.
    virtual void Value(char* buffer, int16_t size);

    // At most this many characters are collected.
    static constexpr size_t maxData = 1022;

private:
    std::string formatted() const;

    CWindow* editWindow_ = nullptr;
    std::string format_;
    std::string data_;
};
