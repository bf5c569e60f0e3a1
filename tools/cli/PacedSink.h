#pragma once
#include <cstdint>
#include <memory>

#include "platform/audio/AudioBackends.h"

namespace zeplo {

// A sink that lets the audio through no faster than it plays, at most leadMs ahead of the clock. A
// network stream arrives in real time, and the engine reconnects a stream whose output ran dry: an
// unpaced device would run dry at every wait for the network.
std::shared_ptr<AudioSink> CreatePacedSink(std::shared_ptr<AudioSink> inner, uint32_t leadMs);

} // namespace zeplo
