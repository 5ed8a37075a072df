// Dates and times as texts: the first byte picks the date layout, the second the separator, the
// rest is the text. A date read in a layout is written in it (numbers split by "/") and reads back
// to the same day.
#include "base/core/datetime.h"
#include "fuzz/fuzzing.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 2) return 0;
    const DATEFORMAT layout = DATEFORMAT(data[0] % 11);
    const std::string separator(1, char(data[1]));
    const std::string text = tlfuzz::CTextOf(data + 2, size - 2);
    TPtr<CDate> date = new CDate(layout, text.c_str(), separator.c_str());
    if (date->Error() == 0 && date->Day() != 0) {
        const std::string written = date->Formatted(layout);
        TPtr<CDate> again = new CDate(layout, written.c_str(), "/");
        tlfuzz::Require(again->Day() == date->Day(), "a written date reads back to its day",
                        text + "\n" + written);
    }
    TPtr<CTime> time = new CTime;
    if (time->NewTime(text.c_str())) time->AsString();
    CDate::Month(text.c_str());
    return 0;
}
