// Module "CTHREAD": worker threads.
#include <typeinfo>

#include "base/core/thread.h"
#include "language/bindings/modules.h"
#include "language/bindings/table.h"

using namespace binding;

namespace {

using ThreadBind = Bind<CThread>;

// A thread's own port needs places: nil without.
CThread* newThread(int16_t capacity) { return capacity > 0 ? new CThread(capacity) : nullptr; }

// Start(stack size): the thread's number stands for its identifier. -1 when nothing starts: a
// thread that runs already (also one that another script thread started a moment before, its
// error errThreadStarted), or one of the base class, whose Run is only a placeholder. A script
// that drops the thread's last handle ends its run.
int32_t threadStart(CThread& thread, uint32_t stackSize) {
    if (typeid(thread) == typeid(CThread)) return -1;
    return thread.TryStart(stackSize) ? thread.GetNumber() : -1;
}

const aSlot kThreadSlots[] = {
    ThreadBind::Make<&newThread>(),
    ThreadBind::Ima(),
    ThreadBind::IAm(),
    ThreadBind::Isa(),
    ThreadBind::Via<&threadStart>("Start"),
    // From a script Stop only asks the receiver to end: it never ends the caller's thread.
    ThreadBind::Fn<&CThread::Stop>("Stop"),
    ThreadBind::Fn<&CThread::Join>("Join"),
    ThreadBind::Fn<&CThread::Running>("Running"),
    ThreadBind::Fn<&CThread::GetPort>("GetPort"),
    ThreadBind::Fn<&CThread::GetNumber>("GetNumber"),
    ThreadBind::Fn<&CThread::GetState>("GetState"),
};

}  // namespace

const aTable kThreadTable = ThreadBind::Table(kThreadSlots);
