// Module "CVOLMAP": the process's map of volume labels, CVolMap.
#include <mutex>

#include "base/core/volmap.h"
#include "language/bindings/modules.h"
#include "language/bindings/table.h"

using namespace binding;

namespace {

using VolMapBind = Bind<CVolMap>;

// The map is made once per process: while one exists a script's construction gives nil. Made
// under a lock, so that two scripts cannot both find none.
CVolMap* newVolMap() {
    static std::mutex making;
    const std::lock_guard<std::mutex> lock(making);
    return TheVolMap() ? nullptr : new CVolMap;
}

const aSlot kVolMapSlots[] = {
    VolMapBind::Make<&newVolMap>(),
    VolMapBind::Fn<Pick<std::string(const char*)>(&CVolMap::Vol2Drive)>("Vol2Drive"),
    VolMapBind::Fn<Pick<std::string(const char*)>(&CVolMap::Drive2Vol)>("Drive2Vol"),
};

}  // namespace

const aTable kVolMapTable = VolMapBind::Table(kVolMapSlots);
