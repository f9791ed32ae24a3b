// The full-patch dice: a whole ambient patch rolled from one seed, written as a preset is.
#include "core/OrvelProcessor.h"

#include "content/SoundLibrary.h"

juce::String OrvelProcessor::rollAmbientPatch (uint32_t seed)
{
    const ScopedEdit edit (*this, "Roll full ambient patch");
    const auto snapshot = editState();

    if (seed == 0)
        seed = (uint32_t) (uint64_t) juce::Random::getSystemRandom().nextInt64();
    const auto recipe = AmbientPatches::roll (seed);

    if (parameterTable.value ("lockSound") < 0.5f)
        loadFactorySample (recipe.source);
    const int note = SoundLibrary::sampleNote (factorySource.load());

    resetPatch();
    setParameterWithGesture ("sampleNote", (float) note);
    applyAmbientRecipe (recipe, -1);
    applyDarkSynthPatch ((int) (seed % 48u), (int) ((seed >> 8) % 16u));

    // Unlike a factory preset, the roll leaves the transport as it was.
    restoreLocked (snapshot);
    retainPatchPreferences (snapshot, true);
    setParameterWithGesture ("bassGlide", 0.0f);
    setParameterWithGesture ("harmonyGlide", 0.0f);
    makeAmbientScenes();

    preset = -1;
    ++replayCounter;

    // The sample's name up to its first " /"; sampleName has a text of its own when no sample
    // is installed, so the status never reads a missing sample.
    auto name = sampleName();
    const int cut = name.indexOf (" /");
    if (cut >= 0)
        name = name.substring (0, cut);

    juce::String pulse = "pulse kept";
    if (parameterTable.value ("rhythm") == 5.0f)
    {
        const int hits = (int) parameterTable.value ("euclidHits");
        const int steps = (int) parameterTable.value ("euclidSteps");
        pulse = juce::String (std::min (hits, steps)) + " in " + juce::String (steps);
    }
    return name + " / " + pulse;
}
