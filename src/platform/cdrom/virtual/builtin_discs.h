// The discs a virtual drive can hold without an image: demo, data, mixed, enhanced, short.
#pragma once

#include "platform/internal.h"

#include <optional>
#include <span>
#include <string_view>

#include "platform/cdrom/disc/disc.h"

namespace tondel::platform {

// The name a drive with no disc is given.
inline constexpr std::string_view kEmptyDisc = "empty";

std::span<const std::string_view> builtInDiscNames();
std::optional<Disc> builtInDisc(std::string_view name);

}  // namespace tondel::platform
