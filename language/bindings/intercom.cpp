// Module "CINTERCOM": the client side of the same-machine channel, CInterCom.
#include "window/system/graphics/intercom.h"
#include "language/bindings/modules.h"
#include "language/bindings/table.h"

using namespace binding;

namespace {

using InterComBind = Bind<CInterCom>;

// The reply goes into a buffer of the size the script gives (anOutBuffer), and goes with it:
// the script gets whether a reply came.
int32_t InterComReceive(aVar*& sp) {
    Arg<int32_t> size;
    anOutBuffer reply;
    Arg<const char*> second;
    Arg<const char*> first;
    size.Pop(sp);
    reply.Pop(sp);
    second.Pop(sp);
    first.Pop(sp);
    anObject self;
    CInterCom* channel = nullptr;
    if (const int32_t answer = popReceiver<CInterCom>(sp, self, channel)) return answer;
    const uint32_t room = anOutBuffer::Room(size.Get());
    pushBool(sp, channel->Receive(first.Get(), second.Get(), reply.Get(room), int32_t(room)));
    return 0;
}

const aSlot kInterComSlots[] = {
    InterComBind::New<>(),
    InterComBind::Fn<Pick<bool()>(&CInterCom::Connect)>("Connect"),
    InterComBind::Fn<Pick<bool(const char*, const char*)>(&CInterCom::Connect)>("Connect"),
    InterComBind::Ima(),
    InterComBind::IAm(),
    InterComBind::Isa(),
    InterComBind::Fn<&CInterCom::Send>("Send"),
    InterComBind::Own<Ret<bool>, Arg<const char*>, Arg<const char*>, anOutBuffer, Arg<int32_t>>(
        InterComReceive, "Receive"),
    InterComBind::Fn<&CInterCom::Result>("Result"),
};

}  // namespace

const aTable kInterComTable = InterComBind::Table(kInterComSlots);
