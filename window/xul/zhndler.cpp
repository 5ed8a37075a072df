// The script event receiver: procedures of one module bound to a window's event codes.
#include "window/xul/zhndler.h"

#include <vector>

#include "base/core/assert.h"
#include "base/core/strings.h"
#include "window/system/events/codes.h"

namespace {

void* codeKey(uint32_t code) { return reinterpret_cast<void*>(uintptr_t(code)); }

}  // namespace

CZHandler::CZHandler(uint32_t code, const char* procedure)
    : code_(code), procedure_(procedure ? procedure : "") {
    SetTypeCode(kType);
}

CZReceiver::CZReceiver(const char* module, CZintra* runtime, CWindow* window)
    : module_(module ? module : ""), runtime_(runtime), window_(window), handlers_(new CList) {
    SetTypeCode(kType);
    TL_ASSERT_AS(!module_.empty(), "!StrEmpty(_modName)");
    TL_ASSERT_AS(runtime_, "zintra");
    TL_ASSERT_AS(window_, "window");
    runtime_->AddRef(module_.c_str());
}

CZReceiver::~CZReceiver() { runtime_->SubRef(module_.c_str()); }

bool CZReceiver::findHandler(uint32_t code, const char* procedure) {
    const char* name = procedure ? procedure : "";
    for (bool more = handlers_->FindFirst(codeKey(code)); more;
         more = handlers_->FindNext(codeKey(code))) {
        auto* handler = static_cast<CZHandler*>(handlers_->Item().Ptr());
        if (EqualNoCase(handler->Procedure().c_str(), name)) return true;
    }
    return false;
}

bool CZReceiver::Register(uint32_t code, const char* procedure) {
    if (findHandler(code, procedure)) return false;
    handlers_->Insert(new CZHandler(code, procedure), atTail);
    return true;
}

bool CZReceiver::UnRegister(uint32_t code, const char* procedure) {
    if (!findHandler(code, procedure)) return false;
    handlers_->Remove(atAfter, true);
    return true;
}

bool CZReceiver::runHandlers(CEvent* event) {
    const uint32_t code = event->What();
    bool handled = false;
    bool published = false;
    if (handlers_->FindFirst(codeKey(code))) {
        // Published as an object of the event class's module.
        published = runtime_->SetGlobal("Event", "CEvent", reinterpret_cast<uintptr_t>(event));
        // A procedure may change the list: the walk goes over the bindings as they stood.
        std::vector<std::string> procedures;
        for (CItem* item = handlers_->HeadRaw(); item; item = item->NextRaw()) {
            auto* handler = static_cast<CZHandler*>(item);
            if (handler->Code() == code) procedures.push_back(handler->Procedure());
        }
        for (const std::string& procedure : procedures) {
            handled =
                runtime_->Run(module_.c_str(), procedure.c_str(), "", false, false, nullptr) ||
                handled;
        }
    }
    runtime_->ReleaseGlb("Event");
    // Publishing took a load of the module: given back, or its count would grow by one an event.
    if (published) runtime_->Unload("CEvent");
    return handled;
}

bool CZReceiver::OnEvent(CEvent* event) {
    TL_ASSERT_AS(runtime_, "zintra");
    TL_ASSERT_AS(window_, "window");
    if (event->What() == WDE_CMDKEY) {
        // Procedures bound to the particular key come first.
        event->SetWhat(event->Key());
        const bool handled = runHandlers(event);
        event->SetWhat(WDE_CMDKEY);
        if (handled) return true;
    }
    if (runHandlers(event)) return true;
    return window_->OnEvent(event);
}
