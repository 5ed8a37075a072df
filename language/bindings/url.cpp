// Module "CURL": a URL and its parts.
#include "base/comm/url.h"
#include "language/bindings/modules.h"
#include "language/bindings/table.h"

using namespace binding;

namespace {

using UrlBind = Bind<CUrl>;
using aSetter = void(const char*);
using aGetter = std::string() const;

// Protocol, Host, Port, Path and Fragment each have two rows under one name: the row with a
// parameter sets, the row without one reads. Pick matches the exact member type, and the const in
// aGetter is part of it, so a getter that lost its const would no longer compile here. Port
// travels as text both ways, while Protocol uses the PROTOCOL type. Url and Resource have only a
// reading row.
const aSlot kUrlSlots[] = {
    UrlBind::New<>(),
    UrlBind::New<const char*>(),
    UrlBind::New<TPtr<CUrl>>(),
    UrlBind::Ima(),
    UrlBind::IAm(),
    UrlBind::Isa(),
    UrlBind::Fn<&CUrl::Copy>("Copy"),
    UrlBind::Fn<Pick<TPtr<CUrl>(TPtr<CUrl>)>(&CUrl::Resolve)>("Resolve"),
    UrlBind::Fn<Pick<TPtr<CUrl>(const char*)>(&CUrl::Resolve)>("Resolve"),
    UrlBind::Fn<&CUrl::NewUrl>("NewUrl"),
    UrlBind::Fn<Pick<void(PROTOCOL)>(&CUrl::Protocol)>("Protocol"),
    UrlBind::Fn<Pick<aSetter>(&CUrl::Host)>("Host"),
    UrlBind::Fn<Pick<aSetter>(&CUrl::Port)>("Port"),
    UrlBind::Fn<Pick<aSetter>(&CUrl::Path)>("Path"),
    UrlBind::Fn<Pick<aSetter>(&CUrl::Fragment)>("Fragment"),
    UrlBind::Fn<Pick<PROTOCOL() const>(&CUrl::Protocol)>("Protocol"),
    UrlBind::Fn<Pick<aGetter>(&CUrl::Url)>("Url"),
    UrlBind::Fn<Pick<aGetter>(&CUrl::Resource)>("Resource"),
    UrlBind::Fn<Pick<aGetter>(&CUrl::Host)>("Host"),
    UrlBind::Fn<Pick<aGetter>(&CUrl::Port)>("Port"),
    UrlBind::Fn<Pick<aGetter>(&CUrl::Path)>("Path"),
    UrlBind::Fn<Pick<aGetter>(&CUrl::Fragment)>("Fragment"),
};

}  // namespace

const aTable kUrlTable = UrlBind::Table(kUrlSlots);
