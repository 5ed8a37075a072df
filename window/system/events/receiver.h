// CReceiver: a node of the receiver tree through which events travel. The application is its
// root; windows, topics and forms are receivers below it. unEvent is the entry point of every
// delivered event: it drops input for a disabled receiver and hands the rest to OnEvent, whose
// default passes the event to the parent.
//
// A receiver may carry script bindings: the name of a module of the language runtime and a
// list binding event codes to procedure names of that module; doZintraEvent runs the bound
// procedure. Receivers and their bindings belong to the thread that delivers to them: the GUI
// thread, or a session thread for the named events it sends.
#pragma once
#include <cstdint>
#include <string>

#include "base/core/list.h"
#include "base/core/point.h"
#include "base/core/ptr.h"
#include "base/core/tree.h"
#include "base/core/zintra.h"
#include "window/system/events/event.h"
#include "window/system/events/link.h"
#include "window/system/graphics/rect.h"
#include "window/system/typecodes.h"

// One binding of an event code to a procedure name.
class CEventProc : public CItem {
    TL_TYPE(EventProc, CItem)
public:
    // A null name is the empty name.
    CEventProc(uint32_t code, const char* procedure);

    uint32_t Code() const { return code_; }
    const std::string& Procedure() const { return procedure_; }
    void Procedure(const char* procedure) { procedure_ = procedure ? procedure : ""; }

private:
    uint32_t code_;
    std::string procedure_;
};

class CReceiver : public CTree {
    TL_TYPE(Receiver, CTree)
public:
    // A root receiver: enabled, not linked, no module, no bindings.
    CReceiver();
    // Enabled or not; inserted as the parent's last child when a parent is given.
    CReceiver(CReceiver* parent, bool enabled);
    // Leaves the parent, unloads the module, unlinks the children and clears the links that
    // name it.
    ~CReceiver() override;

    virtual int32_t Run() { return 0; }
    // Unlinks a child; false when it is not one.
    virtual bool RemoveChild(TPtr<CReceiver> child);
    // Whether r is a child or a descendant.
    virtual bool IsChild(CReceiver* r);
    // Open and CanClose of every child; true when all answer true.
    virtual bool Open();
    virtual bool CanClose();
    // Runs a bound close procedure, unloads the module and closes every child; child windows
    // that are closed then leave the tree.
    virtual bool Close();
    virtual void Hide() {}
    virtual void Show() {}
    // A disabled receiver answers false for the mouse input codes from WDE_MOUSEENTER to
    // WDE_RMBUP and for WDE_CONTROL; every other event goes to OnEvent.
    virtual bool unEvent(CEvent* event);
    // The parent's answer; false at the root.
    virtual bool OnEvent(CEvent* event);
    virtual void Idle(CEvent*) {}
    // The first receiver among the children that answers for the point; null when none does.
    virtual CReceiver* InBounds(TPtr<CPoint> point);
    virtual bool InitInstance() { return true; }
    virtual bool TermInstance() { return true; }

    CReceiver* Application() const { return application_; }
    // The tree parent when it is a receiver; null at the root.
    CReceiver* Parent() const;
    // The receiver itself, as the list of its child receivers.
    TPtr<CList> Children() { return TPtr<CList>(this); }
    bool IsEnabled() const { return enabled_; }
    bool IsLinked() const { return linked_; }
    // Nothing for an empty handle.
    void SetRect(TPtr<CRect> rect);
    // A copy; all zero until a rectangle was set.
    TPtr<CRect> GetRect() const { return new CRect(rect_); }

    // Enables the modal receiver and its subtree; the rest of this subtree follows the flag.
    void EnableReceiver(CReceiver* modal, bool enable);

    // Loads the script module of this receiver through the runtime the system object holds
    // for this thread, unloading the one held before; an empty name, or no runtime, only
    // forgets it (false). Otherwise the runtime's answer: a module it refused keeps its name for
    // runs, and is not unloaded, since the receiver holds no load of it.
    bool SetEventModule(const char* name);
    const std::string& EventModule() const { return module_; }
    CZintra* Runtime() const { return runtime_; }
    // Binds the code to the procedure on receiver r: one entry per code, the last name wins.
    void SetEventProc(CReceiver* r, uint32_t code, const char* procedure);
    // The same after SetEventModule(module) on this receiver.
    bool SetEventProc(CReceiver* r, uint32_t code, const char* module, const char* procedure);
    // The procedure bound to the code on r into a buffer that must hold it; false when none.
    bool getProcName(CReceiver* r, uint32_t code, char* buffer, int16_t size);
    // The same as a copy; empty when none is bound.
    std::string getProcName(CReceiver* r, uint32_t code);
    bool HasProcedures() const { return procs_; }

    // Runs the procedure bound to a script event (0x8501..0x856B, or a command or named event
    // code), looked up on the event's sender when it has bindings, else on its receiver, then
    // on this receiver, in this receiver's module. True when the procedure ran and answered
    // true.
    bool doZintraEvent(CEvent* event);

protected:
    // The application is a root made before it is known: it names itself.
    void SetApplication(CReceiver* application) { application_ = application; }
    // Every link that names this receiver reads null from now on; a class whose own
    // destructor hands itself to others clears them first.
    void ClearLinks();
    // Every open link (link.h) that names this receiver reads null from now on: it closed.
    void ClearOpenLinks();
    // EnableReceiver changed whether this receiver takes input.
    virtual void enabledChanged() {}

private:
    friend class aLink;

    // The child receivers, through a copy of the list: handlers may change it.
    template <class Visit>
    bool eachChild(Visit visit);
    CEventProc* findProc(uint32_t code) const;
    CReceiver* closedWindow() const;
    void unloadModule();

    CReceiver* application_;
    bool enabled_;
    bool linked_ = false;
    bool moduleLoaded_ = false;  // the runtime took the load of module_
    // Made by the first SetRect: most receivers (a book's topics) never have one.
    TPtr<CRect> rect_;
    CZintra* runtime_ = nullptr;
    std::string module_;
    TPtr<CList> procs_;
    // The links that name this receiver (link.h).
    aLinkList links_;
};

// A subscriber of an event group: holds its receiver.
class CSubscriber : public CItem {
    TL_TYPE(Subscriber, CItem)
public:
    explicit CSubscriber(TPtr<CReceiver> receiver);

    bool match(void* p) override { return p == receiver_.Ptr(); }
    CReceiver* Receiver() const { return receiver_; }

private:
    TPtr<CReceiver> receiver_;
};

// A receiver that hands every event to each of its subscribers.
class CEventGroup : public CReceiver {
    TL_TYPE(EventGroup, CReceiver)
public:
    explicit CEventGroup(CReceiver* parent);

    // Every subscriber's OnEvent in order, all of them; true when any answered true. An event
    // that comes back to the group while it hands it on (the group subscribed to itself, or
    // to a group subscribed to it) goes no further: false.
    bool OnEvent(CEvent* event) override;
    // False when r is subscribed already.
    virtual bool Subscribe(TPtr<CReceiver> r);
    // False when r is not subscribed.
    virtual bool UnSubscribe(TPtr<CReceiver> r);

private:
    // Subscribers live in a list of their own: the child list holds receivers only.
    TPtr<CList> subscribers_;
    // The event the group is handing on, while it does.
    const CEvent* passing_ = nullptr;
};

// The rectangle dialogs pass when they have none: always empty.
extern const TPtr<CRect> NullRect;
