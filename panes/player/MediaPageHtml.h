// The media information page of the player pane (MEDIA): the tags of the
// selected track beside their labels. Our own HTML; every value and label
// goes in later as text by element id, never as markup.
#pragma once

#include "panes/player/PlayerTrack.h"

#include <string>
#include <utility>
#include <vector>

namespace orbica::panes {

// The page, with empty labels and values.
std::string MediaPageHtml();

// A label element, the string number of its text and the English text.
struct MediaPageLabel {
    const char* id;
    unsigned string;
    const char* english;
};
// The labels in fill order.
const std::vector<MediaPageLabel>& MediaPageLabels();

// The value elements of track, id and text.
std::vector<std::pair<std::string, std::string>> MediaPageValues(const PlayerTrack& track);

} // namespace orbica::panes
