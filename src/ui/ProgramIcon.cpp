#include "ui/ProgramIcon.h"

namespace ledra
{

juce::Image programIcon (const ResourceLookup& lookup)
{
    const auto resource = lookup != nullptr ? lookup ("LedraIcon_png") : Resource {};

    if (resource.data == nullptr || resource.size == 0)
        return {};

    return juce::ImageFileFormat::loadFrom (resource.data, resource.size);
}

} // namespace ledra
