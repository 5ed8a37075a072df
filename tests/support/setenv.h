// Test support: an environment variable set for a scope, and put back as it was after.
#pragma once
#include <cstdlib>
#include <string>

namespace tltest {

class Setenv {
public:
    Setenv(const char* name, const char* value) : name_(name) {
        const char* was = std::getenv(name);
        had_ = was != nullptr;
        if (was) was_ = was;
        setenv(name, value, 1);
    }
    ~Setenv() {
        if (had_) {
            setenv(name_, was_.c_str(), 1);
        } else {
            unsetenv(name_);
        }
    }
    Setenv(const Setenv&) = delete;
    Setenv& operator=(const Setenv&) = delete;

private:
    const char* name_;
    std::string was_;
    bool had_ = false;
};

}  // namespace tltest
