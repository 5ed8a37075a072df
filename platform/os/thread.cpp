#include "platform/os/thread.h"

#include <unistd.h>

#include <cerrno>

#include "platform/os/syscalls.h"

namespace os {

// Shared by the owner and the thread, so that a thread whose owner let it go (destroyed from
// its own routine) still has somewhere to report its end.
struct Thread::State {
    std::function<void()> routine;
    std::atomic<int32_t> id{0};
    std::atomic<bool> running{true};
    // Set once Start has recorded the thread, so the routine may use its Thread object at once.
    std::atomic<bool> published{false};
};

namespace {

// The asked size, or the system's default for 0, raised to the minimum and to whole pages.
size_t StackBytes(const pthread_attr_t& attributes, uint32_t requested) {
    size_t bytes = requested;
    if (bytes == 0) pthread_attr_getstacksize(&attributes, &bytes);
    if (bytes < Thread::kMinimumStack) bytes = Thread::kMinimumStack;
    const size_t page = size_t(sys.sysconf(_SC_PAGESIZE));
    return (bytes + page - 1) / page * page;
}

}  // namespace

void* Thread::Entry(void* carried) {
    using Carried = std::shared_ptr<State>;
    const std::unique_ptr<Carried> owner(static_cast<Carried*>(carried));
    State& state = **owner;
    state.id.store(CurrentId());
    state.id.notify_all();
    state.published.wait(false);
    state.routine();
    // The routine's captures are released here, on its own thread, before it counts as ended.
    state.routine = nullptr;
    state.running.store(false);
    return nullptr;
}

Thread::~Thread() {
    if (!joinable_) return;
    if (pthread_equal(handle_, pthread_self()))
        sys.pthread_detach(handle_);
    else
        sys.pthread_join(handle_, nullptr);
}

bool Thread::Fail(int32_t error) {
    error_ = error;
    return false;
}

bool Thread::Start(std::function<void()> routine, uint32_t stackSize) {
    if (!Join()) return false;
    auto state = std::make_shared<State>();
    state->routine = std::move(routine);
    pthread_attr_t attributes;
    pthread_attr_init(&attributes);
    int result = pthread_attr_setstacksize(&attributes, StackBytes(attributes, stackSize));
    auto* carried = new std::shared_ptr<State>(state);
    if (result == 0) result = sys.pthread_create(&handle_, &attributes, &Entry, carried);
    pthread_attr_destroy(&attributes);
    if (result != 0) {
        delete carried;
        return Fail(result);
    }
    state_ = state;
    joinable_ = true;
    state->published.store(true);
    state->published.notify_one();
    return true;
}

bool Thread::Join() {
    error_ = 0;
    if (!joinable_) return true;
    if (pthread_equal(handle_, pthread_self())) return Fail(EDEADLK);
    const int result = sys.pthread_join(handle_, nullptr);
    if (result != 0) return Fail(result);
    joinable_ = false;
    return true;
}

bool Thread::Running() const { return state_ && state_->running.load(); }

int32_t Thread::Id() const {
    if (!state_) return 0;
    state_->id.wait(0);
    return state_->id.load();
}

int32_t Thread::CurrentId() { return int32_t(sys.gettid()); }

}  // namespace os
