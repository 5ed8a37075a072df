#include "base/core/thread.h"

#include <cstdarg>
#include <cstdio>
#include <utility>

#include "base/core/errors.h"
#include "base/core/strings.h"
#include "base/core/syslog.h"
#include "platform/os/clock.h"

namespace {

// Numbers the threads of the process; threads may be made on any thread.
std::atomic<int16_t> threadCounter{0};

// The thread object whose routine runs on this system thread, if any.
thread_local const CThread* ownThread = nullptr;

}  // namespace

CPort::CPort(int16_t capacity)
    : free_(new CSemaphore(capacity, capacity)),
      used_(new CSemaphore(0, capacity)),
      mutex_(new CSemaphore(1, 1)),
      list_(new CList) {
    SetTypeCode(kType);
}

void CPort::Post(TPtr<CItem> item) {
    free_->Wait();
    mutex_->Wait();
    // Moved into the list: once the mutex is released this thread holds no reference.
    list_->Insert(std::move(item), atTail);
    queued_.fetch_add(1, std::memory_order_relaxed);
    mutex_->Release();
    used_->Release();
}

bool CPort::TryPost(TPtr<CItem>& item) {
    if (free_->Wait(0) != waitSignaled) return false;
    mutex_->Wait();
    list_->Insert(std::move(item), atTail);
    queued_.fetch_add(1, std::memory_order_relaxed);
    mutex_->Release();
    used_->Release();
    return true;
}

TPtr<CItem> CPort::Receive() {
    used_->Wait();
    mutex_->Wait();
    const bool queued = list_->GotoHead();
    TL_ASSERT_AS(queued, "list->GotoHead()");
    TPtr<CItem> item = list_->Remove(atAfter, false);
    queued_.fetch_sub(1, std::memory_order_relaxed);
    mutex_->Release();
    free_->Release();
    return item;
}

CThread::CThread(int16_t capacity) : number_(++threadCounter), port_(new CPort(capacity)) {
    SetTypeCode(kType);
}

CThread::~CThread() {
    SysLog::Log('D', "Thread %d deleted (%d)", number_, int32_t(RefCount()));
    port_ = nullptr;
}

bool CThread::Start(uint32_t stackSize) {
    const std::lock_guard<std::mutex> hold(control_);
    const int32_t previous = GetState();
    TL_ASSERT_AS(startable(previous), "state == THREAD_READY || state == THREAD_STOPPED");
    return startHeld(previous, stackSize);
}

bool CThread::TryStart(uint32_t stackSize) {
    const std::lock_guard<std::mutex> hold(control_);
    const int32_t previous = GetState();
    if (!startable(previous)) return Fail(errThreadStarted);
    SetError(0);
    return startHeld(previous, stackSize);
}

bool CThread::Start(os::ThreadPool& pool) {
    const std::lock_guard<std::mutex> hold(control_);
    const int32_t previous = GetState();
    TL_ASSERT_AS(startable(previous), "state == THREAD_READY || state == THREAD_STOPPED");
    thread_.Join();
    state_.store(THREAD_RUNNING, std::memory_order_release);
    pooled_ = true;
    SysLog::Log('D', "Thread %d starting", number_);
    if (pool.Run([this] { entry(); })) return true;
    pooled_ = false;
    state_.store(previous, std::memory_order_release);
    return false;
}

bool CThread::startable(int32_t state) {
    return state == THREAD_READY || state == THREAD_STOPPED;
}

bool CThread::startHeld(int32_t previous, uint32_t stackSize) {
    pooled_ = false;
    state_.store(THREAD_RUNNING, std::memory_order_release);
    SysLog::Log('D', "Thread %d starting", number_);
    if (thread_.Start([this] { entry(); }, stackSize)) return true;
    state_.store(previous, std::memory_order_release);
    return false;
}

void CThread::Run() { tlAssert("false", __FILE_NAME__, __LINE__); }

void CThread::entry() {
    ownThread = this;
    finishing_ = false;
    orphaned_ = false;
    Run();
    finishing_ = true;
    // Read before the stop: from then on only an orphan's run may touch the object.
    const bool orphaned = orphaned_;
    Stop();
    if (orphaned) {
        DrgRef();
        destroy(this);
    }
}

void CThread::operator delete(CThread* thread, std::destroying_delete_t) {
    // A hold of the teardown's own: handles that the run makes and drops meanwhile do not bring
    // the count to 0 a second time. The object goes whatever its count then (a list deletes the
    // items only it holds without counting their holds off).
    thread->RegRef();
    if (thread->onOwnThread()) {
        thread->requestEnd();
        thread->orphaned_ = true;
        return;
    }
    thread->finishRun();
    thread->DrgRef();
    destroy(thread);
}

void CThread::finishRun() {
    const int32_t state = GetState();
    if (state == THREAD_RUNNING || state == THREAD_ENDING) {
        requestEnd();
        Interrupt();
    }
    Join();
}

void CThread::destroy(CThread* thread) {
    void* block = dynamic_cast<void*>(thread);
    thread->~CThread();
    ::operator delete(block);
}

bool CThread::onOwnThread() const { return ownThread == this; }

CThread* CThread::Current() { return const_cast<CThread*>(ownThread); }

void CThread::requestEnd() {
    int32_t running = THREAD_RUNNING;
    state_.compare_exchange_strong(running, THREAD_ENDING, std::memory_order_acq_rel);
}

void CThread::Stop() {
    if (!onOwnThread() || !finishing_) {
        requestEnd();
        return;
    }
    const int32_t state = GetState();
    TL_ASSERT_AS(state == THREAD_RUNNING || state == THREAD_ENDING,
                 "state == THREAD_RUNNING || state == THREAD_ENDING");
    ownThread = nullptr;
    SysLog::Log('D', "Thread %d stopping (%d)", number_, int32_t(RefCount()));
    // The last use of the object on this thread: from here on the owner may free it.
    state_.store(THREAD_STOPPED, std::memory_order_release);
}

void CThread::Join() {
    requestEnd();
    if (onOwnThread()) return;
    const std::lock_guard<std::mutex> hold(control_);
    if (!pooled_) {
        thread_.Join();
        return;
    }
    // The pool's thread stays; the run is over once the state says stopped.
    while (GetState() != THREAD_STOPPED) os::SleepMs(1);
}

void CThread::Log(char level, const char* format, ...) {
    va_list args;
    va_start(args, format);
    LogAs(number_, level, format, args);
    va_end(args);
}

void CThread::LogAs(int32_t number, char level, const char* format, va_list args) {
    if (StrEmpty(format) || !SysLog::Wanted(level)) return;
    char line[sizeString];
    std::vsnprintf(line, sizeof line, format, args);
    SysLog::Log(level, "(%d: %ld) %s", number, long(GetTicks()), line);
}
