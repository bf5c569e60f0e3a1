#pragma once
#include <string>
#include <string_view>

#include "platform/registry/RegistryContents.h"

namespace zeplo {

// The text form of a store, UTF-8, one key or value a line:
//
//     [Software\Nuvik\Zeplo]
//     "LastFolder"=sz:"/media/card/Music"
//     "MusicVolume"=dword:4:000000cc
//     "OffLCD"=dword:1:19
//     "Blob"=hex(3):01,ff
//
// A dword keeps its data length (1 to 4 bytes) before the hexadecimal number; "dword:0000000a" without
// a length, as a person may write it, is 4 bytes. A REG_SZ is its text without the terminator; quoted
// text escapes \\ \" \n \r \t \0 and \uXXXX (other control characters, lone surrogates). Any value
// these forms cannot hold exactly is written as hex(type) bytes. Lines starting with ";" or "#" and
// blank lines are ignored, and so is a UTF-8 byte-order mark at the start.

// False with the 1-based number of the first bad line when the text cannot be parsed.
bool ParseRegistryText(std::string_view text, RegistryContents* contents, size_t* badLine);
std::string FormatRegistryText(const RegistryContents& contents, std::string_view comment);

} // namespace zeplo
