#pragma once

#include <lv2/core/lv2.h>

#include <cstring>

namespace Lv2Features
{
// The data of the host's feature with this URI, or null when the host gives none.
inline const void* find (const LV2_Feature* const* features, const char* uri)
{
    for (auto* const* f = features; f != nullptr && *f != nullptr; ++f)
        if (std::strcmp ((*f)->URI, uri) == 0)
            return (*f)->data;

    return nullptr;
}
} // namespace Lv2Features
