// The bed taken a stretch at a time keeps its bits: through a stretch where the designer
// voices' pitches, runs and shares, the presences and the blend hold, the processor's straight
// path gives the pad and atmospheres exactly as its sample-by-sample path does.
#include "engine/SilenceShortcuts.h"

#include "TestSupport.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>
#include <vector>

using testing_support::bitsOf;
using testing_support::setPlain;

namespace
{
struct Session
{
    const char* name;
    int preset;   // a factory preset, or -1 for the default patch
    int blockSize;
    std::function<void (OrvelProcessor&, int third)> moves;
    double seconds = 3.0;
};

std::vector<uint32_t> renderSession (const Session& c, bool shortcuts)
{
    auto processor = testing_support::playingProcessor (c.preset, shortcuts);
    auto& p = *processor;
    p.prepareToPlay (48000.0, c.blockSize);

    std::vector<uint32_t> output;
    juce::AudioBuffer<float> buffer (juce::jmax (2, p.getTotalNumInputChannels()), c.blockSize);
    juce::MidiBuffer midi;
    const int blocks = (int) (c.seconds * 48000.0) / c.blockSize;
    for (int b = 0; b < blocks; ++b)
    {
        if (c.moves)
            c.moves (p, b * 3 / blocks);   // the session's thirds
        buffer.clear();
        midi.clear();
        p.processBlock (buffer, midi);
        for (int n = 0; n < c.blockSize; ++n)
            for (int ch = 0; ch < 2; ++ch)
                output.push_back (bitsOf (buffer.getSample (ch, n)));
    }
    SilenceShortcuts::enabled = true;
    return output;
}
}

// Factory presets with the pad's and the atmospheres' designer voices, atmosphere B and their
// blend (preset 0's textures glide toward their evolving levels for seconds), and new chords
// arriving within blocks; the default patch with the designer voices
// coming in, then B and the blend, then the pad closing; short and long blocks. The bed handed out in stretches gives the bits of the plain
// path throughout.
TEST (BedStretch, TheBedHandedOutInStretchesKeepsTheBits)
{
    const auto voicesIn = [] (OrvelProcessor& p, int third) {
        for (const auto* id : { "padVolume", "textureVolume" })
            setPlain (p, id, 0.8f);
        setPlain (p, "padOn", third == 2 ? 0.0f : 1.0f);
        setPlain (p, "textureOn", 1.0f);
        setPlain (p, "padType", 9.0f);
        setPlain (p, "textureType", 35.0f);
        if (third >= 1)
        {
            setPlain (p, "textureBOn", 1.0f);
            setPlain (p, "textureTypeB", 35.0f);
            setPlain (p, "textureBlend", 0.7f);
        }
    };
    const Session sessions[] = {
        { "preset 3, block 128", 3, 128, {} },
        { "preset 0 (textures gliding under their voices), block 128", 0, 128, {} },
        { "preset 0 (textures gliding under their voices), block 40", 0, 40, {} },
        { "preset 94, block 128", 94, 128, {} },
        { "preset 101, block 16", 101, 16, {} },
        { "preset 3, block 1000", 3, 1000, {} },
        { "preset 3, new chords within blocks", 3, 128,
          [] (OrvelProcessor& p, int) {
              setPlain (p, "bars", 1.0f);
              setPlain (p, "tempo", 233.0f);
          },
          10.0 },
        { "default patch, voices coming in", -1, 128, voicesIn },
        { "default patch, voices coming in, block 48", -1, 48, voicesIn },
    };
    for (const auto& session : sessions)
    {
        SCOPED_TRACE (session.name);
        const auto plain = renderSession (session, false);
        const auto stretched = renderSession (session, true);

        ASSERT_EQ (plain.size(), stretched.size());
        size_t first = 0;
        while (first < plain.size() && plain[first] == stretched[first])
            ++first;
        EXPECT_EQ (first, plain.size()) << "first difference at sample " << first / 2;
    }
}
