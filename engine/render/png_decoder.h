// PNG decoder: the game's own pictures (8-bit RGB or RGBA, not interlaced) decoded straight into
// the textures' ARGB8888 layout, with libdeflate, which inflates several times faster than zlib.
//
//   engine::SurfaceHandle pixels = engine::decodeCommonPng(fileBytes);
//   if (!pixels) pixels = ...SDL_image...;   // another kind of PNG, or one that does not decode
//   bool ok = engine::decodeCommonPngInto(fileBytes, lockedTexturePixels, pitch);   // in place
// The pixels are the file's own, as SDL_image gives them (no gamma or colour correction: a file's
// gAMA, sRGB, iCCP or cHRM chunk is ignored by both). Any other kind of PNG (palette, grey, 16 bits
// a channel, interlaced, a transparent colour), a chunk it does not know, or data that does not
// decode (its checksums included) gives null, and the caller decodes the file the general way,
// which also finds the words for what is wrong. Logs nothing; any thread.
#pragma once

#include <string_view>

#include "engine/render/sdl_handles.h"

namespace engine {

SurfaceHandle decodeCommonPng(std::string_view bytes);

// The same into `pixels` (rows `pitch` bytes apart, room for the size the file's header states,
// ARGB8888); false when the file is not of that kind or does not decode (some rows may then be
// written).
bool decodeCommonPngInto(std::string_view bytes, void* pixels, int pitch);

}  // namespace engine
