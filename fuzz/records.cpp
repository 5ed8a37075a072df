// Delimited records: the input's first byte is the delimiter, the rest the text. Every field
// reads; a field written into a record of the same delimiter either is refused or reads back
// unchanged; the fixed-width form cuts the text by a record of widths.
#include "base/core/record.h"
#include "fuzz/fuzzing.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text = tlfuzz::CTextOf(data, size);
    TPtr<CRecord> record = new CRecord;
    if (!record->NewRecord(text.c_str())) return 0;
    if (text.size() > 1 && text[1] == '"') record->NoQuotes();
    const int16_t fields = record->Number();
    const std::string delimiter(1, record->GetDelimiter() ? record->GetDelimiter() : ' ');
    TPtr<CRecord> copy = new CRecord(fields, delimiter.c_str());
    for (int16_t n = 1; n <= fields; ++n) {
        const std::string value = record->GetField(n);
        record->FieldEmpty(n);
        if (copy->PutField(n, value.c_str()))
            tlfuzz::Require(copy->GetField(n) == value, "a written field reads back", value);
    }
    record->TrimAll(weBoth);
    TPtr<CRecord> widths = new CRecord(",3,5,2");
    TPtr<CRecord> cut = new CRecord;
    cut->NewRecord(text.c_str(), widths);
    return 0;
}
