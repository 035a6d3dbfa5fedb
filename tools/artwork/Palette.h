#pragma once

#include "tools/artwork/LitSurface.h"

// One palette for every image, so that the controls drawn over the background
// look cut from the same metal.
namespace Palette
{
// The field around the panel.
inline const juce::Colour fieldCentre { 0xff3a2a1f };
inline const juce::Colour fieldEdge { 0xff140d09 };

// The raised panel: lit corner, middle, far corner.
inline const juce::Colour panelLight { 0xff9e7958 };
inline const juce::Colour panelMid { 0xff7c5c41 };
inline const juce::Colour panelDark { 0xff5a412e };

// Recesses cut into the panel and their lit lower lip.
inline const juce::Colour recessFloor { 0xff1d130d };
inline const juce::Colour recessFloorLow { 0xff4a3d33 }; // the floor rises towards the lit lip below
inline const juce::Colour recessShadow { 0xff000000 };
inline const juce::Colour lip { 0xffffe4c0 };

// The note boxes, dark enough for the editor's cream text.
inline const juce::Colour displayTop { 0xff2a1d15 };
inline const juce::Colour displayBottom { 0xff1e140e };

// The level indicator's line.
inline const juce::Colour indicatorLight { 0xfff2efea };
inline const juce::Colour indicatorDark { 0xffc9c4bc };

// Printed lettering: the editor's own text colour, a little dimmer.
inline const juce::Colour cream { 0xffe6d1b5 };

inline const juce::Colour shadow { 0xff0a0604 };

// Polished bronze of the domes, handles and toggle knobs.
inline const LitSurface::Material bronze { juce::Colour (38, 21, 10),
                                           juce::Colour (142, 88, 44),
                                           juce::Colour (226, 170, 104),
                                           juce::Colour (255, 240, 212),
                                           55.0f,
                                           0.95f };

// The logo: a paler, golden inlay.
inline const juce::Colour logoLight { 0xfffff4dc };
inline const juce::Colour logoDark { 0xffebc48c };
} // namespace Palette
