// CVolMap: the process-wide map between volume labels and the places they are mounted, so that
// a path can be written with a label in front (label:/dir/file) and turned into a path on disk,
// and the other way round. On this system a "drive" is a mount point: the map is built once
// from the labelled volumes that are mounted (empty where the system publishes no labels), and
// a one-letter drive part ("C:") names no volume.
//
// Keys ignore case: "V|" + label gives the mount point (the first volume of a label wins),
// "D|" + mount point gives the label.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "base/core/map.h"
#include "platform/os/volume.h"

class CVolMap;

// The singleton, bound by the constructor; empty until one is made.
TPtr<CVolMap>& TheVolMap();

class CVolMap : public CAtom {
    TL_TYPE(VolMap, CAtom)
public:
    // Made with new, once (asserted): the mounted volumes of the system.
    CVolMap();
    // The given volumes instead.
    explicit CVolMap(const std::vector<os::Volume>& volumes);

    // "label:rest" becomes the label's mount point followed by rest. False, with the path
    // unchanged, for an empty path, a path without a label, a one-letter drive part, an unknown
    // label, or a result that does not fit size (or sizeLine).
    bool Vol2Drive(char* path, uint16_t size);
    // A copy after Vol2Drive, changed or not; empty for an empty path.
    std::string Vol2Drive(const char* path);
    // A path under a labelled mount point (the longest that holds it) becomes "label:" and the
    // rest. False, with the path unchanged, when no labelled mount point holds it or the result
    // does not fit.
    bool Drive2Vol(char* path, uint16_t size);
    // Empty when the path is empty or nothing changed.
    std::string Drive2Vol(const char* path);

private:
    void fill(const std::vector<os::Volume>& volumes);
    // The value of the key; false for a missing or empty one.
    bool lookUp(const std::string& key, std::string& value);

    TPtr<CMap> map_;
};
