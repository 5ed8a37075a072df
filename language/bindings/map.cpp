// Module "CMAP": a multimap of texts, each key's entries in its bucket's string list.
#include "base/core/map.h"
#include "language/bindings/guards.h"
#include "language/bindings/modules.h"
#include "language/bindings/table.h"

using namespace binding;

namespace {

using MapBind = Bind<CMap>;

// The bucket's cursor goes to one of a list's four places after the removal.
bool mapRemove(CMap& map, const char* key, const char* value, bool ignoreCase, AtWhere where) {
    return IsPlace(where) && map.MapRemove(key, value, ignoreCase, where);
}

const aSlot kMapSlots[] = {
    MapBind::New<int16_t>(),
    MapBind::Ima(),
    MapBind::IAm(),
    MapBind::Isa(),
    MapBind::Proc<&CMap::MapInsert>("MapInsert"),
    MapBind::Via<&mapRemove>("MapRemove"),
    MapBind::Fn<&CMap::MapUpdate>("MapUpdate"),
    MapBind::Fn<Pick<TPtr<CStrList>(const char*)>(&CMap::StrList)>("StrList"),
    MapBind::Fn<Pick<TPtr<CStrList>(AtWhere)>(&CMap::StrList)>("StrList"),
    MapBind::Fn<&CMap::Exists>("Exists"),
    MapBind::Fn<&CMap::FindList>("FindList"),
    MapBind::Fn<Pick<std::string(const char*, bool)>(&CMap::GetFirstMap)>("GetFirstMap"),
    MapBind::Fn<Pick<std::string()>(&CMap::GetNextMap)>("GetNextMap"),
    MapBind::Fn<&CMap::Flush>("Flush"),
    MapBind::Fn<&CMap::Load>("Load"),
    MapBind::Fn<&CMap::Save>("Save"),
};

}  // namespace

const aTable kMapTable = MapBind::Table(kMapSlots);
