// The title names the track under the pickup by its number, its TITLE and its PERFORMER (the
// disc's when the track has none); between tracks' texts, in the lead-out or on a sheet with
// a disc TITLE only, the disc's TITLE and PERFORMER.
#include "platform/cdrom/disc/disc_title.h"

namespace tondel::platform {
namespace {

constexpr std::string_view kDash = " \u2014 ";

std::string withPerformer(std::string text, const std::string& performer) {
    if (!performer.empty()) text += std::string(kDash) + performer;
    return text;
}

}  // namespace

std::string discWindowTitle(const PanelStatus& status) {
    if (!status.disc || status.trayOpen) return "";
    const std::string name = "Tondel" + std::string(kDash);
    if (status.track > 0 && !status.trackTitle.empty()) {
        const std::string& performer =
            status.trackPerformer.empty() ? status.discPerformer : status.trackPerformer;
        return withPerformer(name + std::to_string(status.track) + ". " + status.trackTitle,
                             performer);
    }
    if (!status.discTitle.empty())
        return withPerformer(name + status.discTitle, status.discPerformer);
    return "";
}

void showDiscTexts(const Disc& disc, PanelStatus& status) {
    status.discTitle = disc.title;
    status.discPerformer = disc.performer;
    if (const DiscTrack* track = discTrack(disc, status.track)) {
        status.trackTitle = track->title;
        status.trackPerformer = track->performer;
    }
}

}  // namespace tondel::platform
