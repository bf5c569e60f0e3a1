#pragma once
// Opening a file with libavformat, held to local files and to the plug-in's own list of containers.
#include <string>

#include "formats/TrackInfo.h"

struct AVFormatContext;
struct AVDictionary;

namespace zeplo::plugin {

// The container of a local file when it is one of the plug-in's; null otherwise. Nothing beyond the
// file itself is opened: no other protocol, no playlist or reference it may name.
AVFormatContext* OpenContainer(const std::string& path);
void CloseContainer(AVFormatContext*& container);

// The container's metadata (and the audio stream's, for what the container lacks) into a TrackInfo.
void ContainerTagsToTrackInfo(const AVFormatContext* container, TrackInfo& info);

} // namespace zeplo::plugin
