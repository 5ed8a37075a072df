/*
 * Turns events that reach a topic into menu items or script runs. OnEvent tries the popup menus
 * first, then onEvent looks up the event's script in the attributes of the events document, which
 * loadEvents builds from manifest text. Window events send their script to the current window as a
 * WDE_RUNCMD event, while named events and RunZintra call the thread's runtime directly through
 * runCall. Both ways ask runAllowed first and publish the topic through the system object before
 * the script starts. Script events are still passed on afterwards, so parents see them too.
 */
#include <string>
#include <string_view>

#include "base/core/strings.h"
#include "base/core/syslog.h"
#include "platform/os/debugout.h"
#include "window/system/events/notify.h"
#include "window/system/events/system.h"
#include "window/system/menus/menus.h"
#include "window/topics/topic.h"
#include "window/topics/trust.h"

// EventNameOf walks this table from the start and stops at code 0, so new entries go before the
// last one and the codes need no sorting.
const TopicEventName TopicEventNames[] = {
    {0x8500, "onTolvane"},      {0x8501, "onClosing"},       {0x8502, "onDropFiles"},
    {0x8503, "onPasteData"},    {0x8504, "onDefButton"},     {0x850A, "onOk"},
    {0x850B, "onCancel"},       {0x850C, "onYes"},           {0x850D, "onNo"},
    {0x850E, "onAbort"},        {0x8514, "onRetry"},         {0x8515, "onIgnore"},
    {0x8516, "onKeyDown"},      {0x8517, "onGetDispInfo"},   {0x8518, "onSelChanging"},
    {0x851E, "onSelChanged"},   {0x851F, "onNodeExpanding"}, {0x8520, "onNodeExpanded"},
    {0x8554, "onEditTopic"},    {0x855C, "onEditBody"},      {0x8521, "onBeginDrag"},
    {0x8522, "onLMBDrop"},      {0x8528, "onRMBDrop"},       {0x8529, "onBeginLabelEdit"},
    {0x852A, "onEndLabelEdit"}, {0x852B, "onDeleteNode"},    {0x852C, "onMouseLeave"},
    {0x8532, "onMouseEnter"},   {0x8533, "onMouseWheel"},    {0x8534, "onMouseMove"},
    {0x8535, "onLMBDown"},      {0x8536, "onLMBUp"},         {0x8537, "onDoubleClick"},
    {0x853C, "onMMBDown"},      {0x853D, "onMMBUp"},         {0x853E, "onRMBDown"},
    {0x853F, "onRMBUp"},        {0x8540, "onOutOfMemory"},   {0x8546, "onReturn"},
    {0x8547, "onEnter"},        {0x8548, "onGetSizeInfo"},   {0x8549, "onSizerMoved"},
    {0x854A, "onSetToOn"},      {0x8550, "onSelTab"},        {0x8551, "onPaint"},
    {0x8552, "onPaintNode"},    {0x8553, "onPost"},          {0, ""},
};

const char* EventNameOf(uint32_t code) {
    for (const TopicEventName* entry = TopicEventNames; entry->code; ++entry) {
        if (entry->code == code) return entry->name;
    }
    return nullptr;
}

namespace {

}  // namespace

bool CTopic::OnEvent(CEvent* event) {
    if (doZintraEvent(event)) return true;
    bool handled = false;
    switch (event->What()) {
        case WDE_TREEPOPUP: handled = onShowTreePopup(event); break;
        case WDE_TREEDROPPOPUP: handled = onShowTreeDropPopup(event); break;
        case WDE_TEXTPOPUP: handled = onShowTextPopup(event); break;
        case WDE_TEXTDROPPOPUP: handled = onShowTextDropPopup(event); break;
        default: break;
    }
    // The popup codes have no entry in TopicEventNames, so a popup that was not handled finds no
    // script here and goes on to the base class.
    if (handled || onEvent(event)) return true;
    return CReceiver::OnEvent(event);
}

bool CTopic::onMenuItems(const char* field) {
    CSystem* system = CSystem::GetInstance();
    CAtom* menu = system ? system->Menu() : nullptr;
    // Without a current menu there is nothing to add to, and leaving here also saves reading the
    // manifest.
    if (!menu || !menu->Isa(iMenu)) return false;
    TPtr<CManifest> manifest = GetManifest();
    if (!manifest || !manifest->IsFieldPresent(field)) return false;
    std::string text = Trimmed(manifest->GetManifestField(field));
    if (text.empty()) return false;
    // "$Open" adds "Open" and ends the event here, whereas "Open" adds the same item but lets the
    // event go on, so that parents can add theirs. A lone "$" adds nothing and still ends it.
    const bool handled = text[0] == '$';
    if (handled) text = Trimmed(text.substr(1));
    if (!text.empty()) CMenus::TextMenuItems(TPtr<CMenu>(static_cast<CMenu*>(menu)), text.c_str());
    return handled;
}

bool CTopic::onEvent(CEvent* event) {
    readDeferred();
    // eventScript uses the document element without a test of its own, so this check has to come
    // before both ways that lead to it.
    if (!events_ || !events_->DocumentElementPtr()) return false;
    uint32_t code = event->What();
    if (code == WDE_NSCRIPT) {
        // The payload travels as the item and as the argument; the item is typed, so a script
        // that sends this code with any number as argument cannot make it read memory.
        CAtom* notify = event->Item();
        if (!notify || !notify->Isa(iNotify)) return false;
        code = uint32_t(static_cast<CNotify*>(notify)->Value());
    }
    os::DebugOutput(("topic onEvent checking for " + std::to_string(code) + "\n").c_str());
    // This comes after the notification is unpacked, so a named code carried as a notice's value
    // also takes the named path.
    if (code >= wdNamedBase) return onNamedEvent(event);
    const char* name = EventNameOf(code);
    if (!name) return false;
    os::DebugOutput((std::string("CTopic::onEvent - ") + name + "\n").c_str());
    const std::string script = eventScript(name);
    // The script is looked up before the permission is asked, so a refusal is logged only for
    // events that have a script.
    if (script.empty() || !runAllowed(name)) return false;
    CSystem* system = CSystem::GetInstance();
    if (!system || !system->Window()) return false;
    CAtom* item = event->Item();
    system->Topic(this);
    // The payload lives only as long as its sender's call: the one before comes back after.
    CNotify* outer = system->Notify();
    system->Notify(tlAs<CNotify>(item));
    // The command is addressed to the current window, which is why a missing window ended the call
    // above. The notice must be published before the send and put back after it, or a script
    // started from within another would leave the outer one with the wrong payload.
    TPtr<CEvent> run = new CEvent(system->Window(), this, WDE_RUNCMD, nullptr, 0);
    run->SetArgAddress(script.c_str());
    CEvent::Send(run);
    system->Notify(outer);
    return false;
}

// Needs events_ with a document element. Attributes are tried by index until none is left; the
// first whose name matches wins, and one without a value gives an empty script, the same as no
// match.
std::string CTopic::eventScript(const std::string& name) const {
    CElement* root = events_->DocumentElementPtr();
    for (uint32_t i = 0;; ++i) {
        TPtr<CAttr> attribute = root->GetAttributeNodeByNdx(i);
        if (!attribute) return std::string();
        if (EqualNoCase(attribute->NodeName(), name.c_str()))
            return attribute->NodeValue().value_or("");
    }
}

// Named events come from scripts and from the book server's sessions, on whatever thread sends
// them, where no window may run the text: it runs at once in the thread's runtime, with the
// event (and so its argument) published to the script.
bool CTopic::onNamedEvent(CEvent* event) {
    const std::string name = CEvent::NameOf(event->What());
    const std::string script = name.empty() ? std::string() : eventScript(name);
    if (script.empty()) return false;
    // The event is published before the call, since the script starts running inside runCall. The
    // call's answer is dropped: a named event goes on to the parent whatever the script returned.
    if (CSystem* system = CSystem::GetInstance()) system->Event(event);
    runCall(script, name.c_str());
    return false;
}

std::string CTopic::eventsText(const CManifest& manifest) {
    // FieldView gives a view into the manifest's own text, so the result is copied into a string
    // that can outlive the manifest.
    const std::string_view events = manifest.FieldView("Events");
    return std::string(events.empty() ? manifest.FieldView("Run") : events);
}

bool CTopic::getEvents() { return manifest_ && loadEvents(eventsText(*manifest_)); }

bool CTopic::loadEvents(const std::string& attributes) {
    if (attributes.empty()) return false;
    events_ = new CDocument;
    events_->PreserveWhiteSpace(false);
    TPtr<CStrList> lines = new CStrList;
    // The field holds bare attributes, so they are wrapped into one element: onOk="x" becomes
    // <events onOk="x"/>.
    lines->StrInsert(("<events " + attributes + "/>").c_str(), atTail);
    if (events_->LoadEx(lines)) return true;
    // The earlier document was already replaced above, so text that does not parse leaves the
    // topic with no events at all, not with the old ones.
    events_ = TPtr<CDocument>();
    return false;
}

bool CTopic::MayRunScripts() { return TrustedBook(book_); }

bool CTopic::runAllowed(const char* what) {
    if (MayRunScripts()) return true;
    SysLog::Log('D', "CTopic.runAllowed: refused %s of topic %s from the untrusted host of %s",
                what, name_.c_str(), book_ ? book_->NamePtr() : "");
    return false;
}

int32_t CTopic::RunZintra(const char* field) {
    readDeferred();
    if (!field || !*field || !manifest_) return 0;
    // The parameter hides the member function of the same name, hence this->.
    return runCall(this->field(field), field);
}

int32_t CTopic::runCall(std::string value, const char* what) {
    // One leading bar is optional and dropped, so "|Mail|Send" and "Mail|Send" make the same call.
    if (!value.empty() && value[0] == '|') value.erase(0, 1);
    if (value.empty() || !runAllowed(what)) return 0;
    CSystem* system = CSystem::GetInstance();
    CZintra* runtime = system ? system->Zintra() : nullptr;
    if (!runtime) {
        SysLog::Log('D', "CTopic.RunZintra: no language runtime for %s", what);
        return 0;
    }
    const std::string call = "|" + value;
    // Text without a bar names no module: it goes to the runtime whole, with a bar put in front,
    // as in "|DoIt" for "DoIt".
    if (value.find('|') == std::string::npos) {
        system->Topic(this);
        system->Notify(nullptr);
        return runtime->Run(call.c_str(), "", false, false, nullptr);
    }
    // "Mail|Send|a|b" has its bars at 4 and 9: module "Mail", procedure "Send", arguments "a|b",
    // since later bars belong to the arguments. Without a second bar the procedure takes the rest
    // and the arguments are empty. Module and procedure are cut to 127 characters before they are
    // trimmed.
    const size_t second = value.find('|');
    const size_t third = value.find('|', second + 1);
    const std::string module = Trimmed(value.substr(0, std::min<size_t>(second, 127)));
    std::string procedure = value.substr(
        second + 1, third == std::string::npos ? std::string::npos : third - second - 1);
    procedure = Trimmed(procedure.substr(0, 127));
    // A value that began with two bars ends here, because only the first was dropped and the
    // module before the other is empty.
    if (module.empty()) return 0;
    const std::string arguments =
        third == std::string::npos ? std::string() : Trimmed(value.substr(third + 1));
    system->Topic(this);
    // A direct call carries no notice, so the one last published is cleared and the script cannot
    // take it for its own.
    system->Notify(nullptr);
    return runtime->Run(module.c_str(), procedure.c_str(), arguments.c_str(), false, false,
                        nullptr);
}
