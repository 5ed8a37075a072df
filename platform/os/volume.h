// The labelled volumes that are mounted: each file system whose device has a label (as udev
// publishes them under /dev/disk/by-label), with the directory it is mounted on.
#pragma once
#include <string>
#include <vector>

namespace os {

struct Volume {
    std::string label;
    // The mount point, without a trailing "/" except for the root itself.
    std::string root;
};

// In the order of the mount table; empty where the system publishes no labels.
std::vector<Volume> MountedVolumes();

}  // namespace os
