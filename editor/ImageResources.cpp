/*
 * Looks a resource name up and decodes its bytes through the image cache; the short form only
 * supplies the compiled-in lookup.
 */
#include "editor/ImageResources.h"

#include <BinaryData.h>

juce::Image loadImage (const char* resourceName)
{
    return loadImage (resourceName, &BinaryData::getNamedResource);
}

juce::Image loadImage (const char* resourceName, ResourceLookup lookup)
{
    int size = 0;
    const char* data = lookup (resourceName, size);

    if (data != nullptr && size > 0)
        return juce::ImageCache::getFromMemory (data, size);

    return {};
}
