// The merge of the disc record's titles with the cache's, cleaned once here so that no
// reader of them has to.
#include "platform/cdrom/disc/disc_titles.h"

#include "platform/printable_text.h"

namespace tondel::platform {
namespace {

// Controls (line ends and tabs among them) become spaces: a title stays one line whose
// fields a tab can separate.
std::string clean(const std::string& text) {
    return printableText(text, " ");
}

std::string firstOf(const std::string& record, const std::string* cached) {
    if (!record.empty() || cached == nullptr) return clean(record);
    return clean(*cached);
}

const TrackTitles* cachedTrack(const std::optional<DiscTitles>& cached, std::size_t index) {
    if (!cached || index >= cached->tracks.size()) return nullptr;
    return &cached->tracks[index];
}

}  // namespace

DiscTitles titlesFor(const Disc& disc, const TitleCache* cache) {
    const std::optional<DiscTitles> cached = cache != nullptr ? cache->titles(disc) : std::nullopt;
    DiscTitles titles;
    titles.title = firstOf(disc.title, cached ? &cached->title : nullptr);
    titles.performer = firstOf(disc.performer, cached ? &cached->performer : nullptr);
    for (std::size_t i = 0; i < disc.tracks.size(); ++i) {
        const DiscTrack& track = disc.tracks[i];
        const TrackTitles* other = cachedTrack(cached, i);
        titles.tracks.push_back({firstOf(track.title, other ? &other->title : nullptr),
                                 firstOf(track.performer, other ? &other->performer : nullptr)});
    }
    return titles;
}

void nameTracks(PanelStatus& status, const Disc& disc, const DiscTitles& titles) {
    status.discTitle = titles.title;
    status.discPerformer = titles.performer;
    status.trackTitle.clear();
    status.trackPerformer.clear();
    const int index = status.track - disc.firstTrack;
    if (status.track <= 0 || index < 0 || index >= static_cast<int>(titles.tracks.size())) return;
    status.trackTitle = titles.tracks[static_cast<std::size_t>(index)].title;
    status.trackPerformer = titles.tracks[static_cast<std::size_t>(index)].performer;
}

}  // namespace tondel::platform
