#include "base/core/atom.h"

#include <cstdio>

#include "platform/os/debugout.h"
#include "platform/os/sync.h"

namespace {

std::atomic<uint32_t> serialCounter{0};

// Each thread takes its serial numbers from the process-wide counter in runs of this many, so
// that making an object costs no atomic step: the numbers stay unique, and one thread's objects
// are numbered in the order it made them, one after another.
constexpr uint32_t kSerialRun = 256;

struct SerialRun {
    uint32_t next = 0;
    uint32_t left = 0;
};

// Initial-exec: the library is loaded with the program, and the model spares each object a
// call to find the variable.
thread_local SerialRun serials __attribute__((tls_model("initial-exec")));

uint32_t nextSerial() {
    if (serials.left == 0) {
        serials.next = serialCounter.fetch_add(kSerialRun, std::memory_order_relaxed);
        serials.left = kSerialRun;
    }
    --serials.left;
    return serials.next++;
}

}  // namespace

CAtom::CAtom() : id_(nextSerial()), id2_(id_) {}

CAtom::CAtom(TPtr<CAtom>) : CAtom() {}

CAtom::~CAtom() {
    // Nobody else may touch an object under destruction: a plain load will do.
    delete lock_.load(std::memory_order_acquire);
    lock_.store(nullptr, std::memory_order_relaxed);
    if (id2_ != id_) {
        char line[64];
        std::snprintf(line, sizeof line, "%08u old %08d\n", id_, typeCode_);
        os::DebugOutput(line);
        TL_ASSERT(id2_ == id_);
    }
    // Not 0: the first atom of the process has id 0 and would pass the guard. Written as a
    // volatile store: a plain one is the object's last and the optimiser drops it as dead.
    *static_cast<volatile uint32_t*>(&id2_) = ~id_;
}

void CAtom::AddHolds(uint32_t more) {
    if (id2_ != id_) usedAfterDestruction();
    refs_.fetch_add(more, std::memory_order_relaxed);
}

void CAtom::DropHolds(uint32_t fewer) {
    const uint32_t left = DrgRefs(fewer);
    TL_ASSERT(left > 0);
}

uint32_t CAtom::DrgRefs(uint32_t fewer) {
    if (id2_ != id_) usedAfterDestruction();
    const uint32_t before = refs_.fetch_sub(fewer, std::memory_order_acq_rel);
    TL_ASSERT(before >= fewer);
    return before - fewer;
}

uint32_t CAtom::SetError(uint32_t code) {
    error_ = code;
    return code;
}

bool CAtom::ReadRemote(TPtr<CAtom>) {
    SetError(errNotSupported);
    return false;
}

bool CAtom::WriteRemote(TPtr<CAtom>) {
    SetError(errNotSupported);
    return false;
}

bool CAtom::Load(const char*) {
    SetError(errNotSupported);
    return false;
}

bool CAtom::Save(const char*) {
    SetError(errNotSupported);
    return false;
}

void CAtom::usedAfterDestruction() { tlAssert("id2 == id", __FILE_NAME__, __LINE__); }

os::RecursiveLock* CAtom::lock() {
    os::RecursiveLock* current = lock_.load(std::memory_order_acquire);
    if (current) return current;
    auto* fresh = new os::RecursiveLock;
    if (lock_.compare_exchange_strong(current, fresh, std::memory_order_acq_rel)) return fresh;
    delete fresh;
    return current;
}

void CAtom::Enter() { lock()->Enter(); }

void CAtom::Leave() { lock()->Leave(); }

const char* CAtom::GetTypeName(int16_t code) {
    return (code >= 1 && code <= typecodes::kLastNamed) ? typecodes::kNames[size_t(code)] : "";
}
