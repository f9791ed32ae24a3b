// Gallery view of the whole editor at both editor sizes.
#include "Gallery.h"

#include "core/OrvelProcessor.h"

GALLERY_VIEW ("editor", GallerySize::editor())
{
    return std::unique_ptr<juce::Component> (context.processor().createEditor());
}
