// The custom collision outline: the default octagon, the undoable set and its XML element.
#include "core/OrvelProcessor.h"

#include <cfloat>

namespace
{
const char* const outlineTag = "CollisionOutline";
const char* const pointTag = "Point";

// Out-of-range doubles become infinities explicitly (the plain conversion is undefined), which
// the validation then refuses.
float toFloat (double value)
{
    if (std::abs (value) > (double) FLT_MAX && std::isfinite (value))
        return value > 0.0 ? std::numeric_limits<float>::infinity() : -std::numeric_limits<float>::infinity();
    return (float) value;
}
}

AsterismEngine::Outline OrvelProcessor::collisionOutline() const
{
    {
        const juce::SpinLock::ScopedLockType lock (sceneLock);
        if (customOutline.count > 0)
            return customOutline;
    }

    // The eight adjustable vertices; not validated, their parameter ranges keep them in shape.
    AsterismEngine::Outline octagon;
    octagon.count = 8;
    for (int k = 0; k < 8; ++k)
    {
        const float angle = (float) k * juce::MathConstants<float>::pi / 4.0f + rawValue (vertexAngleIds[k]);
        const float radius = rawValue (vertexIds[k]);
        octagon.points[(size_t) k] = { radius * std::cos (angle), radius * std::sin (angle) };
    }
    return octagon;
}

bool OrvelProcessor::setCollisionOutline (AsterismEngine::Outline outline)
{
    beginEdit ("Edit shape");
    const bool valid = outline.validate();
    if (valid)
    {
        // Unused corners are zeroed so that equal outlines compare equal in undo snapshots.
        std::fill (outline.points.begin() + outline.count, outline.points.end(), std::array<float, 2> {});
        const juce::SpinLock::ScopedLockType lock (sceneLock);
        ++sceneVersion;
        customOutline = outline;
    }
    endEdit();
    return valid;
}

std::unique_ptr<juce::XmlElement> OrvelProcessor::outlineXml (const AsterismEngine::Outline& outline)
{
    auto element = std::make_unique<juce::XmlElement> (outlineTag);
    const int count = juce::jlimit (0, AsterismEngine::maxOutlinePoints, outline.count);
    for (int i = 0; i < count; ++i)
    {
        auto* point = element->createNewChildElement (pointTag);
        point->setAttribute ("x", (double) outline.points[(size_t) i][0]);
        point->setAttribute ("y", (double) outline.points[(size_t) i][1]);
    }
    return element;
}

AsterismEngine::Outline OrvelProcessor::parseOutline (const juce::XmlElement* element)
{
    // Tags compare exactly: the framework's own tag test ignores case.
    if (element == nullptr || element->getTagName() != outlineTag)
        return {};

    AsterismEngine::Outline outline;
    for (const auto* child : element->getChildIterator())
    {
        if (child->getTagName() != pointTag || ! child->hasAttribute ("x") || ! child->hasAttribute ("y"))
            return {};
        if (outline.count == AsterismEngine::maxOutlinePoints)
            return {};
        outline.points[(size_t) outline.count++] = { toFloat (child->getDoubleAttribute ("x")),
                                                     toFloat (child->getDoubleAttribute ("y")) };
    }
    return outline.validate() ? outline : AsterismEngine::Outline {};
}
