// ScopeGuard: runs an action when the scope that holds it is left, by any return or exception,
// so that a state set at a function's start is put back on every way out.
#pragma once
#include <utility>

template <typename Action>
class [[nodiscard]] ScopeGuard {
public:
    explicit ScopeGuard(Action action) : action_(std::move(action)) {}
    ~ScopeGuard() { action_(); }
    ScopeGuard(const ScopeGuard&) = delete;
    ScopeGuard& operator=(const ScopeGuard&) = delete;

private:
    Action action_;
};
