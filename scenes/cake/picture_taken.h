// What the child sees when the cake's picture has been saved: a short white flash over the
// kitchen, and the saved picture, framed in white, shrinking into the camera button. It says "it
// worked" without sound, and it is never in a picture: it starts once the picture is written, and
// a new picture clears it before it is taken.
//
//   cake::showPictureTaken(*this, fullPath, capture_);   // on a capture's success
//   cake::clearPictureTaken(*this);                       // before the next capture
//
// A saved file that cannot be read leaves out the shrinking picture (the texture loader logs it);
// the flash still shows. Both nodes remove themselves when they are done. Main thread only.
#pragma once

#include <string>

namespace engine {
class Node;
}

namespace cake {

// The nodes' names, for scripts and tests.
inline constexpr const char* kFlashNode = "cameraFlash";
inline constexpr const char* kSavedPictureNode = "savedPicture";

// Adds the flash and the shrinking picture of `fullPath` to `layer`, above everything it draws but
// the black strip; the picture ends on `camera` (or fades where it is, without one).
void showPictureTaken(engine::Node& layer, const std::string& fullPath, const engine::Node* camera);
// Removes both from `layer` at once, wherever they are in their run.
void clearPictureTaken(engine::Node& layer);

}  // namespace cake
