// Rejects data-file names that are absolute or climb out with "..".
#include "world/DataNames.h"

#include "platform/system/Paths.h"

namespace world {

bool DataNames::StaysUnderData(const std::string& name) { return platform::NameStaysUnder(name); }

}  // namespace world
