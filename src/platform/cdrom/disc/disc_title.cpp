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

std::string nowNamed(const PanelStatus& status) {
    if (!status.disc || status.trayOpen) return "";
    if (status.track > 0 && !status.trackTitle.empty()) {
        const std::string& performer =
            status.trackPerformer.empty() ? status.discPerformer : status.trackPerformer;
        return withPerformer(std::to_string(status.track) + ". " + status.trackTitle, performer);
    }
    if (!status.discTitle.empty()) return withPerformer(status.discTitle, status.discPerformer);
    return "";
}

std::string discWindowTitle(const PanelStatus& status) {
    const std::string named = nowNamed(status);
    return named.empty() ? "" : "Tondel" + std::string(kDash) + named;
}

}  // namespace tondel::platform
