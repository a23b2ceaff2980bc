// The MusicBrainz answer read with nlohmann::json, without exceptions: every member is
// looked at for its type before it is used, since the text comes from the network.
#include "platform/lookup/musicbrainz_answer.h"

#ifdef TONDEL_HAVE_CURL
#include <nlohmann/json.hpp>
#endif

namespace tondel::platform {

#ifdef TONDEL_HAVE_CURL
namespace {

using Json = nlohmann::json;

// Gives nullptr both for a missing name and for a value that is no object, so text and array can
// be called on whatever the server sent. The pointer reaches into `object` and is good only while
// that lives.
const Json* member(const Json& object, const char* name) {
    if (!object.is_object()) return nullptr;
    const auto found = object.find(name);
    return found == object.end() ? nullptr : &*found;
}

std::string text(const Json& object, const char* name) {
    const Json* value = member(object, name);
    return value != nullptr && value->is_string() ? value->get<std::string>() : "";
}

// A missing or mistyped member reads as an empty list, so loops over it simply do not run. The
// empty list is static because a reference to it is returned.
const Json& array(const Json& object, const char* name) {
    static const Json kEmpty = Json::array();
    const Json* value = member(object, name);
    return value != nullptr && value->is_array() ? *value : kEmpty;
}

// "A feat. B": each credited name followed by its join phrase.
std::string artistCredit(const Json& object) {
    std::string credit;
    for (const Json& artist : array(object, "artist-credit")) {
        credit += text(artist, "name") + text(artist, "joinphrase");
    }
    return credit;
}

bool holdsDisc(const Json& medium, std::string_view discId) {
    for (const Json& disc : array(medium, "discs")) {
        if (text(disc, "id") == discId) return true;
    }
    return false;
}

CachedTitles titlesOf(const Json& release, const Json& medium, int firstTrack) {
    CachedTitles titles{text(release, "title"), artistCredit(release), {}};
    // Tracks are numbered by their place in the list, not by a number in the answer: from
    // firstTrack 2, three entries become 2, 3 and 4.
    int track = firstTrack;
    for (const Json& entry : array(medium, "tracks")) {
        std::string title = text(entry, "title");
        const Json* recording = member(entry, "recording");
        // The track's own title wins; the recording's is used only when the track has none.
        if (title.empty() && recording != nullptr) title = text(*recording, "title");
        std::string performer = artistCredit(entry);
        // A track credited as the album is has no performer of its own.
        if (performer == titles.performer) performer.clear();
        titles.tracks.push_back({track++, std::move(title), std::move(performer)});
    }
    return titles;
}

}  // namespace

LookupAnswer parseMusicBrainzAnswer(std::string_view json, std::string_view discId,
                                    int firstTrack) {
    // The last argument turns exceptions off: malformed text gives a discarded value, which the
    // next test catches.
    const Json answer = Json::parse(json.begin(), json.end(), nullptr, false);
    if (answer.is_discarded() || !answer.is_object()) {
        return Failure{"MusicBrainz sent no JSON answer"};
    }
    // Looked at before the releases, so that the server's own reason is reported and not a missing
    // release.
    if (const std::string error = text(answer, "error"); !error.empty()) {
        return Failure{"MusicBrainz: " + error};
    }
    for (const Json& release : array(answer, "releases")) {
        for (const Json& medium : array(release, "media")) {
            // The first match in the server's order ends the search. Only the matching medium's
            // tracks are taken, so a set of several discs does not mix them.
            if (holdsDisc(medium, discId)) return titlesOf(release, medium, firstTrack);
        }
    }
    return Failure{"MusicBrainz knows no release with this disc"};
}

#else

LookupAnswer parseMusicBrainzAnswer(std::string_view, std::string_view, int) {
    return Failure{"MusicBrainz answers are not read in this build (nlohmann-json)"};
}

#endif

}  // namespace tondel::platform
