// The label of a labelled device, from the name of its link in
// /dev/disk/by-label, where blanks and other bytes stand escaped as \xHH.
#pragma once

#include <string>

namespace platform {

std::string LabelFromLinkName(const std::string &name);

} // namespace platform
