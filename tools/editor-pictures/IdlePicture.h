#pragma once

#include <juce_graphics/juce_graphics.h>

// The editor at rest as VellotapEditorPictures draws it at scale 2, which the
// end-to-end test compares with the real window at content scale 2: both put
// the pointer here (editor pixels, on the window beside the panel, where its
// glow shows) and leave it until the opening flash is over.
namespace IdlePicture
{
inline constexpr const char* fileName = "idle@2x.png";
inline constexpr int pointerX = 16, pointerY = 420;
} // namespace IdlePicture
