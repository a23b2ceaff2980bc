// The titles the last lookup of the drive's disc gave (or its cache held), as the title
// cache the drive's names are merged from: the disc record's own texts come first.
#pragma once

#include "platform/internal.h"

#include <optional>

#include "platform/cdrom/disc/disc_titles.h"
#include "platform/lookup/disc_titles.h"

namespace tondel::platform {

class LookedUpTitles final : public TitleCache {
  public:
    void set(std::optional<CachedTitles> titles) { titles_ = std::move(titles); }
    void reset() { titles_.reset(); }
    bool has() const { return titles_.has_value(); }
    std::optional<DiscTitles> titles(const Disc& disc) const override;

  private:
    std::optional<CachedTitles> titles_;
};

}  // namespace tondel::platform
