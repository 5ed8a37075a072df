/*
 * Implements the error record and the two tables that decide what a node type permits and
 * contains. Both tables start as literal lines, go into the string list in order and are then
 * parsed into a vector of rules or an array of bit masks, which the tests read. The relations
 * table also changes as children are counted, so its text and its rules must be kept in step.
 */
#include "base/dom/domtables.h"

#include <cstdio>
#include <cstdlib>
#include <string_view>

namespace {

// The fields of a rule line after its leading delimiter.
std::vector<std::string_view> fields(std::string_view line) {
    // The views point into the caller's line and last only as long as that text. "|09|*1:01" gives
    // "09" and "*1:01"; a line without the leading bar gives no fields, and the parsers skip it.
    std::vector<std::string_view> out;
    if (line.empty() || line[0] != '|') return out;
    line.remove_prefix(1);
    for (;;) {
        const size_t bar = line.find('|');
        out.push_back(line.substr(0, bar));
        if (bar == std::string_view::npos) return out;
        line.remove_prefix(bar + 1);
    }
}

// The copy supplies the terminator that atoi needs and a view lacks. Empty text gives 0, which the
// count fields rely on.
int32_t number(std::string_view text) { return std::atoi(std::string(text).c_str()); }

}  // namespace

// ---- CDOMException ----

CDOMException::CDOMException() { SetTypeCode(kType); }

std::string CDOMException::Message() const {
    // The flag spares the lock for a record without a message. If another thread clears the
    // message after this test, the locked copy is simply empty.
    if (!hasMessage_.load(std::memory_order_relaxed)) return "";
    std::lock_guard<std::mutex> hold(messageLock_);
    return message_;
}

void CDOMException::Set(uint32_t code, const char* message, uint32_t line) {
    code_.store(code, std::memory_order_relaxed);
    // The lock is needed only when there is a message to store or an old one to drop.
    if (message || hasMessage_.load(std::memory_order_relaxed)) {
        std::lock_guard<std::mutex> hold(messageLock_);
        message_ = message ? message : "";
        hasMessage_.store(message != nullptr, std::memory_order_relaxed);
    }
    line_.store(line, std::memory_order_relaxed);
}

// ---- CdomRelations ----

CdomRelations::CdomRelations() {
    SetTypeCode(kType);
    InitRelations();
}

void CdomRelations::InitRelations() {
    static constexpr const char* kLines[] = {
        "|01|*:01|*:07|*:08|*:03|*:04|*:05",
        "|02",
        "|03",
        "|04",
        "|05|*:01|*:07|*:08|*:03|*:04|*:05",
        "|06|*:01|*:07|*:08|*:03|*:04|*:05",
        "|07",
        "|08",
        "|09|*1:01|*:07|*:08|*1:10",
        "|10",
        "|11|*:01|*:07|*:08|*:03|*:04|*:05",
        "|12",
    };
    // Emptying the list first makes a repeated call start over, with all counts back at zero.
    Flush();
    for (const char* line : kLines) StrInsert(line, atTail);
    parse();
}

void CdomRelations::parse() {
    rules_.clear();
    const int32_t n = Number();
    for (int32_t i = 1; i <= n; ++i) {
        const std::vector<std::string_view> f = fields(StrItemPtr(i));
        if (f.empty()) continue;
        const uint16_t parent = uint16_t(number(f[0]));
        for (size_t k = 1; k < f.size(); ++k) {
            const size_t colon = f[k].find(':');
            if (colon == std::string_view::npos) continue;
            const std::string_view count = f[k].substr(0, colon);
            // The star splits current from maximum: "*1" gives 0 and 1, "1*1" gives 1 and 1, and
            // "*" gives 0 and 0, meaning no limit.
            const size_t star = count.find('*');
            Rule rule{parent,
                      uint16_t(number(f[k].substr(colon + 1))),
                      number(count.substr(0, star)),
                      star == std::string_view::npos ? 0 : number(count.substr(star + 1)),
                      i,
                      int16_t(k + 1)};
            rules_.push_back(rule);
        }
    }
}

const CdomRelations::Rule* CdomRelations::find(uint16_t parent, uint16_t child) const {
    for (const Rule& rule : rules_) {
        if (rule.parent == parent && rule.child == child) return &rule;
    }
    return nullptr;
}

bool CdomRelations::TestRelation(uint16_t parent, uint16_t child) const {
    const Rule* rule = find(parent, child);
    // For a document (09) and an element (01) the rule "*1:01" gives 0 < 1 at first; after one
    // SetRelation() it is 1 < 1 and the pair is refused.
    return rule && (rule->maximum == 0 || rule->current < rule->maximum);
}

bool CdomRelations::SetRelation(uint16_t parent, uint16_t child) {
    if (!TestRelation(parent, child)) return false;
    Rule& rule = const_cast<Rule&>(*find(parent, child));
    ++rule.current;
    // Write the line back with the new count.
    std::string line = "|";
    char field[32];
    std::snprintf(field, sizeof field, "%02u", unsigned(parent));
    line += field;
    // Rules of one line stand in rules_ in field order, so the fields keep their places:
    // "|09|*1:01|*:07|*:08|*1:10" becomes "|09|1*1:01|*:07|*:08|*1:10". Pairs without a limit are
    // counted as well.
    for (const Rule& r : rules_) {
        if (r.line != rule.line) continue;
        std::string count = r.current ? std::to_string(r.current) : "";
        count += '*';
        if (r.maximum) count += std::to_string(r.maximum);
        std::snprintf(field, sizeof field, "|%s:%02u", count.c_str(), unsigned(r.child));
        line += field;
    }
    GotoItem(rule.line);
    StrReplace(line.c_str());
    return true;
}

// ---- CdomMethods ----

CdomMethods::CdomMethods() {
    SetTypeCode(kType);
    InitMethods();
}

void CdomMethods::InitMethods() {
    static constexpr const char* kLines[] = {
        "|01|01|03|04|05|06|07|08|09|10|11|12|13|14|15|16|17|23",
        "|02|01|02|03|05|06|07|11|12|13|14|15|16|17|23",
        "|03|02|03|04|05|08|09|11|17|23",
        "|04|02|03|04|05|08|09|11|17|23",
        "|05|01|02|03|04|08|09|11|17|23",
        "|06|01|02|03|04|08|09|11|17|23",
        "|07|01|02|03|04|08|09|11|17|23",
        "|08|02|03|04|08|09|11|17|23",
        "|09|01|02|03|05|06|09|11|12|13|14|15|16|17|23",
        "|10|01|02|03|04|08|09|11|17|23",
        "|11|01|02|03|05|06|07|11|12|13|14|15|16|17|23",
        "|12|01|02|03|04|08|09|11|17|23",
        "|99",
    };
    Flush();
    for (const char* line : kLines) StrInsert(line, atTail);
    parse();
}

void CdomMethods::parse() {
    permitted_.fill(0);
    const int32_t n = Number();
    for (int32_t i = 1; i <= n; ++i) {
        const std::vector<std::string_view> f = fields(StrItemPtr(i));
        if (f.empty()) continue;
        const int32_t type = number(f[0]);
        if (type < 0 || type >= int32_t(permitted_.size())) continue;
        for (size_t k = 1; k < f.size(); ++k) {
            const int32_t member = number(f[k]);
            // Member n sets bit n, so the row "|03|02|..." sets bit 2 in entry 3. The range test
            // keeps the shift below 64, the width of the mask.
            if (member >= 0 && member < 64) permitted_[size_t(type)] |= uint64_t(1) << member;
        }
    }
}

bool CdomMethods::TestMethod(uint16_t type, uint16_t member) const {
    // Both bounds are tested before the entry is read and shifted. The row of text nodes (03)
    // lacks 06, so asking for mbrFirstChild there gives false.
    return type < permitted_.size() && member < 64 && (permitted_[type] >> member & 1);
}

CdomMethods& CdomMethods::Get() {
    // C++ initialises a local static once even when several threads arrive together.
    static TPtr<CdomMethods> table(new CdomMethods);
    return *table;
}
