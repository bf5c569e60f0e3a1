/*
 * Declares the player as free functions around an opaque engine pointer, so callers depend on
 * plain data types and not on the engine class. A caller creates an engine, opens a file or a URL,
 * controls playback, and finally destroys the engine. Larger results are written to references or
 * pointers that the caller supplies, while the return value carries success, a count or a state.
 */
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "audio/EqualizerSettings.h"
#include "core/EngineTypes.h"
#include "formats/TrackInfo.h"

namespace zeplo {

// Only pointers to these two types appear below, so forward declarations are enough and the
// engine's own headers stay out of the callers.
class MessageQueue;
class PlayerEngine;

// The flat interface the rest of the program uses: each function forwards to the engine method of the same
// name. A null engine does nothing and returns 0.

PlayerEngine* PlayerEngineCreate();
void PlayerEngineDestroy(PlayerEngine* engine);
int32_t PlayerEngineOpen(PlayerEngine* engine, const std::u16string& path);
void PlayerEngineSetNextTrack(PlayerEngine* engine, const std::u16string& path);
int32_t PlayerEngineHasNextTrack(PlayerEngine* engine);
void PlayerEngineSetReplayGain(PlayerEngine* engine, ReplayGainMode mode);
// Whatever was open is closed before the address is looked at, so a result of 0 does not bring the
// earlier track back.
int32_t PlayerEngineOpenUrl(PlayerEngine* engine, const std::u16string& url);
void PlayerEngineClose(PlayerEngine* engine);
int32_t PlayerEnginePlay(PlayerEngine* engine);
void PlayerEnginePause(PlayerEngine* engine);
void PlayerEngineStop(PlayerEngine* engine);
int32_t PlayerEngineSeek(PlayerEngine* engine, int32_t ms);
int32_t PlayerEngineSeekForward(PlayerEngine* engine, int32_t ms);
int32_t PlayerEngineSeekBackward(PlayerEngine* engine, int32_t ms);
uint32_t PlayerEngineGetPosition(PlayerEngine* engine);
uint32_t PlayerEngineGetDuration(PlayerEngine* engine);
// Reads Stopped for a null engine too.
PlayerStatus PlayerEngineGetStatus(PlayerEngine* engine);
void PlayerEngineSetNotifyWindow(PlayerEngine* engine, MessageQueue* window);
int32_t PlayerEngineGetFileInfo(PlayerEngine* engine, TrackInfo& info);
int32_t PlayerEngineGetFileInfoForPath(PlayerEngine* engine, const std::u16string& path, TrackInfo& info);
int32_t PlayerEngineIsSupportedFile(PlayerEngine* engine, const std::u16string& path);
int32_t PlayerEngineIsPlayableName(PlayerEngine* engine, std::u16string_view name);
// Empty without an engine.
std::vector<std::u16string> PlayerEngineGetPlayableExtensions(PlayerEngine* engine);
// The rule of IsPlayableName for the built-in formats alone, for a program part that has no engine.
bool IsBuiltInPlayableName(std::u16string_view name);
void PlayerEngineGetStreamFormat(PlayerEngine* engine, FormatSummary& summary);
void PlayerEngineSetVolume(PlayerEngine* engine, uint32_t level);
uint32_t PlayerEngineGetVolume(PlayerEngine* engine);
void PlayerEngineSetEqualizer(PlayerEngine* engine, const EqualizerSettings& settings);
void PlayerEngineGetEqualizer(PlayerEngine* engine, EqualizerSettings& settings);
// kind is an EffectKind number. Bass boost is not one of the kinds and has its own pair of
// functions.
void PlayerEngineSetEffect(PlayerEngine* engine, int32_t kind, const EffectSettings& settings);
void PlayerEngineGetEffect(PlayerEngine* engine, int32_t kind, EffectSettings& settings);
void PlayerEngineSetBassBoost(PlayerEngine* engine, int32_t level);
int32_t PlayerEngineGetBassBoost(PlayerEngine* engine);
// Accepted only while stopped and with a prebuffer of 0 to 100 percent. A change of buffer length,
// buffer thread or fade-in also needs a BufferMs of at least 10 and closes the output.
int32_t PlayerEngineSetOutputConfig(PlayerEngine* engine, const OutputConfig& config);
void PlayerEngineGetOutputConfig(PlayerEngine* engine, OutputConfig& config);
void PlayerEngineSetLevelMeter(PlayerEngine* engine, int32_t on);
int32_t PlayerEngineGetLevelMeter(PlayerEngine* engine);
void PlayerEngineReleaseOutput(PlayerEngine* engine);
// Empty without an engine.
std::u16string PlayerEngineGetOutputError(PlayerEngine* engine);
// The first pair describes the output device's buffer, the second the network stream's.
void PlayerEngineGetBufferStatus(PlayerEngine* engine, uint32_t* outputTotal, uint32_t* outputQueued,
                                 uint32_t* streamTotal, uint32_t* streamFilled);
StreamState PlayerEngineGetStreamState(PlayerEngine* engine);
int32_t PlayerEngineGetStreamInfo(PlayerEngine* engine, char16_t* name, char16_t* genre, char16_t* url);
// title must have room for kStreamTextChars characters, the closing zero included.
int32_t PlayerEngineGetStreamTitle(PlayerEngine* engine, char16_t* title);
// A prebuffer larger than the buffer is cut to the buffer size, not refused.
int32_t PlayerEngineSetStreamConfig(PlayerEngine* engine, const StreamConfig& config);
void PlayerEngineGetStreamConfig(PlayerEngine* engine, StreamConfig& config);
// Stays 0 until the stream state has reached Connecting.
uint32_t PlayerEngineGetStreamBufferFill(PlayerEngine* engine);
int32_t PlayerEngineGetPluginCount(PlayerEngine* engine);
// Valid indexes run from 0 to the plug-in count less one; others give null.
const void* PlayerEngineGetPlugin(PlayerEngine* engine, int32_t index);
void PlayerEngineGetGenreName(int32_t genre, std::u16string& name);
// Two reserved entries of the interface: they do nothing.
int32_t PlayerEngineReserved1(PlayerEngine* engine, int32_t value);
int32_t PlayerEngineReserved2();

} // namespace zeplo
