// The performance dice: an in-key phrase with a sparse bass and a slow LFO movement.
#include "core/OrvelProcessor.h"

#include "content/PhraseDice.h"

juce::String OrvelProcessor::rollPerformance()
{
    const ScopedEdit edit (*this, "Roll Dice");
    const auto snapshot = editState();

    // Never the previous style twice in a row: draw among the other two and skip past it.
    auto& random = juce::Random::getSystemRandom();
    const int r = random.nextInt (lastDiceStyle < 0 ? PhraseDice::numStyles : PhraseDice::numStyles - 1);
    const int style = (lastDiceStyle >= 0 && r >= lastDiceStyle) ? r + 1 : r;
    lastDiceStyle = style;
    const auto& s = PhraseDice::styles[style];

    const bool customPhrase = parameterTable.value ("customPhrase") > 0.5f;
    const bool midiBass = parameterTable.value ("bassMode") > 0.5f;
    int length = 4;
    if (customPhrase)
    {
        length = (int) parameterTable.value ("phraseLength");
    }
    else
    {
        // The current journey's chord count.
        const int progression = (int) parameterTable.value ("progression");
        length = (progression == 6 || progression == 9 || progression == 11) ? 8 : 4;
    }

    const int variant = random.nextInt (2);
    const auto phrase = PhraseDice::make ((int) parameterTable.value ("scale"), length, style, variant);
    length = juce::jlimit (1, PhraseDice::maxSteps, length);

    if (! customPhrase)
    {
        // The journey's chord duration carries over into the phrase.
        setParameterWithGesture ("phraseLength", (float) length);
        const float bars = parameterTable.value ("bars");
        for (int i = 0; i < length; ++i)
            setParameterWithGesture (indexedId ("phrase", i, 1), bars - 1.0f);
    }

    for (int i = 0; i < length; ++i)
    {
        setParameterWithGesture (indexedId ("phrase", i, 0), (float) phrase.chordDegree[i]);
        setParameterWithGesture (indexedId ("phrase", i, 2), (float) phrase.inversion[i]);
        if (! midiBass)
            setParameterWithGesture (indexedId ("phrase", i, 3), (float) phrase.bassRole[i]);
    }

    if (! midiBass)
    {
        for (int slot = 0; slot < PhraseDice::maxSteps; ++slot)
        {
            setParameterWithGesture (indexedId ("phrase", slot, 4), (float) s.bassSteps[slot]);
            setParameterWithGesture (indexedId ("phrase", slot, 5), (float) phrase.bassInterval[slot]);
        }
        setParameterWithGesture ("bassPattern", 1.0f);
    }

    // One LFO 1 cycle per style cycle.
    const float tempo = parameterTable.value ("hostSync") > 0.5f ? currentTempo.load() : parameterTable.value ("tempo");
    setParameterWithGesture ("lfo1Rate", std::max (tempo / (240.0f * (float) s.cycleBars), 0.025f));
    setParameterWithGesture (indexedId ("lfoClock", 0, 0), s.cycleBars < 8 ? 5.0f : s.cycleBars < 16 ? 6.0f : 7.0f);
    setParameterWithGesture (indexedId ("lfoRestart", 0, 0), 1.0f);
    setParameterWithGesture ("lfo1Shape", 0.0f);
    setParameterWithGesture ("lfo1Target", (float) s.lfoTarget);
    setParameterWithGesture ("lfo1Depth", s.lfoDepth);

    setParameterWithGesture ("customPhrase", 1.0f);

    restoreLocked (snapshot);
    // After the locks, so a lock never keeps a glide.
    setParameterWithGesture ("bassGlide", 0.0f);
    setParameterWithGesture ("harmonyGlide", 0.0f);

    preset = -1;
    return s.name;
}
